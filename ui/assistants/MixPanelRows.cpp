/*
 * Lays out, fills and paints the mix list, one row per registered instance. rebuildRows compares
 * the instances the registry lists now with those shown; on a difference it replaces the rows,
 * sizes the list and runs updateRow for the new ones. updateRow copies an instance's values into
 * the row's fields and controls, and paint draws from those fields without touching the instance.
 * Edits go the other way: a control's callback writes under withInstance, and the painted texts
 * follow at a later updateRow. A row holds a bare address with an id, so the address is
 * dereferenced only inside a registry callback.
 */
#include "ui/assistants/MixPanelRows.h"

#include "engine/Role.h"
#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/Theme.h"
#include "ui/assistants/MixReadings.h"

#include <cmath>

namespace
{
using ui::utf8;
namespace mixList = layout::mixList;

/** A column's cell in a row of a height. */
juce::Rectangle<int> cell (mixList::Id id, int rowHeight)
{
    const auto& c = mixList::columns[id];
    return { c.cellX, c.cellY(), c.cellWidth, c.cellHeight (rowHeight) };
}

/** Where a column's text stands in a row whose painted height is rh. */
juce::Rectangle<float> textCell (mixList::Id id, float rh)
{
    const auto& c = mixList::columns[id];
    return { (float) c.cellX, (float) c.cellY(), (float) c.cellWidth, rh };
}
} // namespace

//==============================================================================
MixPanel::Row::Row (const VelkProcessor* processorToShow, juce::int64 id, bool own)
    : processor (processorToShow), instanceId (id), isOwn (own)
{
    const auto names = mix::roleNames();
    // Item ids are the role index plus one, because JUCE reserves id 0 for "nothing selected":
    // role 0 has id 1, role 3 has id 4. updateRow relies on id 1 being the automatic role.
    for (int i = 0; i < names.size(); ++i)
        roleBox.addItem (names[i], i + 1);
    roleBox.setTooltip (utf8 ("Rolle dieser Spur. Automatisch: aus Spurname und Klang erkannt"));

    focusButton.setButtonText ("Fokus");
    focusButton.setTooltip (utf8 ("Mittelpunkt des Mixes: alle anderen Spuren richten sich nach dieser"));
    focusButton.setColour (juce::TextButton::buttonOnColourId, oskel::orange);

    includeToggle.setTooltip (utf8 ("Spur im Mix-Assistenten ber\u00fccksichtigen"));

    addAndMakeVisible (roleBox);
    addAndMakeVisible (focusButton);
    addAndMakeVisible (includeToggle);

    // Each control acts on the instance this row was built for, looked up again at the moment it
    // acts: the instance may be gone, or another one may have its address by then.
    roleBox.onChange = [this]
    {
        const int picked = roleBox.getSelectedItemIndex();
        // The index is -1 while no item is selected, which is no role to store.
        if (picked < 0)
            return;
        mix::Registry::get().withInstance (processor, instanceId, [picked] (VelkProcessor& p)
        {
            if (mixview::role (p) != picked)
                p.setParam (pid::role, (float) picked);
        });
    };

    focusButton.onClick = [this]
    {
        // The field from the last updateRow decides, not the button's toggle state, which a click
        // on this TextButton does not flip. A click on the focused row therefore clears the focus,
        // and on any other row moves it there.
        const bool wasFocus = focus;
        auto& registry = mix::Registry::get();
        registry.withInstance (processor, instanceId, [&] (VelkProcessor& p) { registry.setFocus (wasFocus ? nullptr : &p); });
    };

    includeToggle.onClick = [this]
    {
        // A ToggleButton has already flipped when onClick runs, so this is the new state.
        const bool on = includeToggle.getToggleState();
        mix::Registry::get().withInstance (processor, instanceId,
                                           [on] (VelkProcessor& p) { p.setParam (pid::mixInclude, on ? 1.0f : 0.0f); });
    };
}

MixPanel::Row::~Row() = default;

void MixPanel::Row::resized()
{
    const int h = getHeight();
    roleBox.setBounds (cell (mixList::role, h));
    focusButton.setBounds (cell (mixList::focus, h));
    includeToggle.setBounds (cell (mixList::include, h));
}

void MixPanel::Row::paint (juce::Graphics& g)
{
    // Four pixels less than the row, painted from y = 2, leave a gap of four between neighbouring
    // rows.
    const float rw = (float) juce::jmax (getWidth(), 0), rh = (float) juce::jmax (getHeight() - 4, 0);

    g.setColour (isOwn ? oskel::softBlue.withAlpha ((juce::uint8) 0x29) : oskel::strongText.withAlpha ((juce::uint8) 0x0a));
    g.fillRoundedRectangle ({ 0.0f, 2.0f, rw, rh }, 6.0f);

    g.setColour (juce::Colour (colour));
    g.fillRoundedRectangle ({ 4.0f, 7.0f, 5.0f, juce::jmax (rh - 10.0f, 0.0f) }, 2.5f);

    g.setColour (oskel::strongText);
    g.setFont (oskel::font (13.5f, 1));
    g.drawText (isOwn ? name + "  (diese)" : name, textCell (mixList::track, rh),
                justification (mixList::columns[mixList::track].align), true);

    g.setColour (oskel::mainText);
    g.setFont (oskel::font (12.5f, 0));
    g.drawText (heardText, textCell (mixList::heard, rh), justification (mixList::columns[mixList::heard].align), true);
    g.drawText (levelText, textCell (mixList::level, rh), justification (mixList::columns[mixList::level].align), true);

    g.setColour (changed ? oskel::amber : oskel::cardText);
    g.setFont (oskel::font (12.5f, changed ? 1 : 0));
    const auto proposalCell = textCell (mixList::proposal, rh);
    g.drawText (proposalText, proposalCell, justification (mixList::columns[mixList::proposal].align), true);

    // The balance's own warning that a limit kept the track away from its target.
    if (note.contains ("Grenze"))
    {
        g.setColour (juce::Colour (0xffff6b5a));
        // The dot's centre lies at rh / 2 + 2, the middle of the whole row: at a height of 40, rh
        // is 36, the top 17 and the centre 20.
        g.fillEllipse (proposalCell.getX() + 4.0f, rh * 0.5f - 1.0f, 6.0f, 6.0f);
    }
}

//==============================================================================
MixPanel::RowList::RowList() = default;

MixPanel::RowList::~RowList()
{
    while (! rows.empty())
        rows.pop_back();
}

void MixPanel::RowList::resized()
{
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, Row::height * (int) i, getWidth(), Row::height);
}

//==============================================================================
void MixPanel::rebuildRows()
{
    auto& registry = mix::Registry::get();
    std::vector<Shown> found;
    // Room for one newcomer, so that the usual single addition needs no reallocation inside
    // forEach, where the registry's lock is held.
    found.reserve (shown.size() + 1);
    registry.forEach ([&] (VelkProcessor& p) { found.push_back ({ &p, p.getInstanceId() }); });

    // An unchanged set keeps its rows, and with them what they remember, such as shownRole and the
    // last painted picture.
    if (ui::drawn::same (found, shown))
        return;

    shown = std::move (found);
    repaint(); // the panel's own count of instances and its hint for a single one
    while (! rowList->rows.empty())
        rowList->rows.pop_back();
    for (const auto& s : shown)
    {
        auto row = std::make_unique<Row> (s.processor, s.instanceId, s.processor == &processor);
        rowList->addAndMakeVisible (*row);
        rowList->rows.push_back (std::move (row));
    }

    int w = viewport.getMaximumVisibleWidth();
    // Before the viewport has a width, the list area less its margin on both sides stands in for
    // it.
    if (w < 1)
        w = listArea.getWidth() - 2 * mixList::rowsLeft;
    rowList->setSize (juce::jmax (w, 0), juce::jmax (Row::height * (int) shown.size(), 1));
    // JUCE's setSize calls resized() only on a change. If one instance left and another came, the
    // height is the same and the new rows would stay without bounds.
    rowList->resized(); // also when the size stayed as it was

    // Fills the new rows at once. Where the instance has gone since forEach, the callback does not
    // run and the row keeps its defaults.
    for (auto& row : rowList->rows)
        registry.withInstance (row->processor, row->instanceId, [&] (VelkProcessor& p) { updateRow (*row, p); });
}

// Must run while the registry holds the instance. The controls are set without notification, so a
// refresh does not come back through their callbacks as an edit.
void MixPanel::updateRow (Row& row, VelkProcessor& p)
{
    auto& registry = mix::Registry::get();
    row.name = p.getTrackName();
    const auto trackColour = p.getTrackColour();
    // A track colour of 0 means none is set; any other is made opaque, so 0x00336699 becomes
    // 0xff336699.
    row.colour = trackColour != 0 ? (trackColour | 0xff000000u) : oskel::softBlue.getARGB();

    // "Auto" names what recognition finds, whatever role is set by hand.
    const auto autoText = "Auto: " + mix::roleName (p.getRecognisedRole());
    if (autoText != row.autoText)
    {
        // Has to be read before the item's text changes: JUCE reports id 0 as soon as the box's
        // text no longer matches its selected item.
        const bool autoShown = row.roleBox.getSelectedId() == 1;
        row.autoText = autoText;
        row.roleBox.changeItemText (1, autoText);
        if (autoShown)
            row.roleBox.setSelectedId (1, juce::dontSendNotification); // the box's text follows its item's
    }
    const int role = mixview::role (p);
    // With shownRole 0 and a fresh pick of 3 not yet delivered, the instance still says 0, so the
    // box stays on 3. When the instance says 3, shownRole catches up.
    if (role != row.shownRole)
    {
        row.shownRole = role;
        row.roleBox.setSelectedItemIndex (role, juce::dontSendNotification);
    }

    row.focus = mixview::focus (p);
    row.focusButton.setToggleState (row.focus, juce::dontSendNotification);
    row.includeToggle.setToggleState (mixview::include (p), juce::dontSendNotification);

    const float lufs = mixview::heardLufs (p), seconds = mixview::heardSeconds (p);
    // Under one second, or at -70 LUFS and below, there is no figure to show: 0.4 s gives "hört …"
    // during a listening period and a dash otherwise. With enough signal, -18.3 reads "-18.3
    // LUFS", while -69.95 still gives a dash.
    if (seconds < 1.0f || ! (lufs > -70.0f))
        row.heardText = registry.listening.load() ? utf8 ("h\u00f6rt \u2026") : utf8 ("\u2013");
    else
        row.heardText = lufs <= -69.9f ? utf8 ("\u2013") : juce::String (lufs, 1) + " LUFS";

    row.levelText = ui::db (mixview::outGain (p), 1);

    mix::TrackResult result;
    row.hasProposal = registry.getProposalFor (&p, result);
    // A gain is shown only for a track with a measured level above -119 dB and a finite result;
    // otherwise a dash stands there.
    row.proposalText = row.hasProposal && result.levelDb > -119.0f && std::isfinite (result.gainDb) ? ui::db (result.gainDb, 1)
                                                                                                  : utf8 ("\u2013");
    row.changed = row.hasProposal && result.changed;
    // Emptied without a proposal, so that an earlier one leaves neither its tooltip nor its
    // warning dot behind.
    row.note = row.hasProposal ? result.note : juce::String();

    if (row.note != row.getTooltip())
        row.setTooltip (row.note);
    // Repainted only when what the row paints changed, so a refresh of an unchanged list draws nothing.
    if (row.shownPicture.update (row))
        row.repaint();
}
