/*
 * Runs the mix page: a header with choices, actions and a status line above either a list of
 * tracks or a stage view. The mix state lives in mix::Registry, which the page shares with other
 * editors, so the button handlers call into it and the page reads the outcome back. That happens
 * in refresh, the page's poll: a new registry version rebuilds the rows and updates the buttons,
 * while row figures and status text follow at a slower pace. A notice takes the place of the usual
 * status text until another action clears it or the registry no longer matches the mark taken with
 * it.
 */
#include "ui/assistants/MixPanel.h"

#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/Theme.h"
#include "ui/assistants/MixPanelRows.h"

#include <cmath>

namespace
{
using ui::utf8;
namespace mixList = layout::mixList;

// A null tooltip leaves the button without one for now; the listen button uses this because
// updateButtons gives it a tooltip that depends on whether listening runs.
void setUp (juce::TextButton& button, const char* text, const char* tooltip)
{
    button.setButtonText (utf8 (text));
    if (tooltip != nullptr)
        button.setTooltip (utf8 (tooltip));
}
} // namespace

// The clock is held as a function returning milliseconds. buildStatus subtracts the registry's
// listening start from it, so both have to count on the same clock.
MixPanel::MixPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : ModulePanel (processorToUse, analyzerDataToUse),
      genreChoice ("Genre", utf8 ("Musikstil: verschiebt die Gewichte (z. B. Kick und Bass bei Elektronisch lauter)")),
      sumChoice ("Summe", utf8 ("Fokus-Spur bleibt: alles richtet sich nach ihrem jetzigen Pegel. Sonst wird die Summe "
                                "auf diese Lautheit gebracht (Headroom f\u00fcr den Master)")),
      stage (processorToUse),
      now ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    auto& registry = mix::Registry::get();

    genreChoice.labelWidth = 60;
    // Item IDs start at 1, but the registry stores the item's index from 0. The order of the
    // entries is therefore part of the shared value: "Rock" is stored as 1.
    genreChoice.box.addItemList ({ "Pop", "Rock", "Elektronisch", "Hip-Hop/R&B", "Akustik" }, 1);
    sumChoice.labelWidth = 60;
    sumChoice.box.addItemList ({ "Fokus-Spur bleibt", "Summe -20 LUFS", "Summe -18 LUFS", "Summe -16 LUFS" }, 1);

    listenButton.setColour (juce::TextButton::buttonColourId, oskel::orange);
    listenButton.setColour (juce::TextButton::textColourOffId, oskel::strongText);
    setUp (listenButton, "Zuh\u00f6ren", nullptr);
    setUp (recomputeButton, "Neu berechnen",
           "Vorschlag mit den aktuellen Rollen, Fokus und Genre neu berechnen (ohne neu zuzuh\u00f6ren)");
    setUp (applyButton, "\u00dcbernehmen", "Ausgangspegel aller Spuren auf den Vorschlag setzen");
    applyButton.setColour (juce::TextButton::buttonColourId, oskel::softBlue.withAlpha ((juce::uint8) 0x99));
    setUp (undoButton, "R\u00fcckg\u00e4ngig", "Pegel von vor dem \u00dcbernehmen wiederherstellen");
    setUp (stripsButton, "Kanalz\u00fcge einstellen",
           "Spur-Assistent f\u00fcr alle Spuren auf einmal: Gate, EQ, Kompressor, Transienten und S\u00e4ttigung aus dem "
           "letzten Zuh\u00f6ren. Danach noch einmal zuh\u00f6ren, damit die Pegel stimmen");
    setUp (listButton, "Liste", "Alle Spuren als Liste mit Rolle, Messung und Vorschlag");
    listButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    setUp (stageButton, "B\u00fchne", "Grafischer Mixer: Panorama, Pegel und Breite aller Spuren auf einer B\u00fchne");
    stageButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    addAndMakeVisible (listButton);
    addAndMakeVisible (stageButton);
    // Added hidden; the showStage call at the end of the constructor decides which of the two
    // views appears.
    addChildComponent (stage);
    addAndMakeVisible (genreChoice);
    addAndMakeVisible (sumChoice);

    // The boxes start from the registry's values, so a newly opened editor shows choices made
    // elsewhere. The onChange handlers are set further down, after this first selection.
    shownGenre = registry.genre.load();
    shownSumMode = registry.sumMode.load();
    genreChoice.box.setSelectedItemIndex (shownGenre, juce::dontSendNotification);
    sumChoice.box.setSelectedItemIndex (shownSumMode, juce::dontSendNotification);

    addAndMakeVisible (listenButton);
    addAndMakeVisible (recomputeButton);
    addAndMakeVisible (applyButton);
    addAndMakeVisible (undoButton);
    addAndMakeVisible (stripsButton);

    rowList = std::make_unique<RowList>();
    viewport.setViewedComponent (rowList.get(), false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    genreChoice.box.onChange = [this] { choiceChanged (true); };
    sumChoice.box.onChange = [this] { choiceChanged (false); };

    // One button both starts and ends a period. The registry's flag decides which, not the
    // caption, so a period started in another editor can be ended here even before this page has
    // updated its text.
    listenButton.onClick = [this]
    {
        clearNotice();
        auto& reg = mix::Registry::get();
        if (reg.listening.load())
            reg.stopListening(); // ends the period, then computes the proposal
        else
            reg.startListening();
    };
    recomputeButton.onClick = [this]
    {
        clearNotice();
        auto& reg = mix::Registry::get();
        // Takes genre and sum mode from the registry rather than the boxes, which may lag behind a
        // change made in another editor until the next refresh.
        reg.computeProposal (reg.genre.load(), reg.sumMode.load());
    };
    applyButton.onClick = [this]
    {
        clearNotice();
        mix::Registry::get().applyLevels();
    };
    undoButton.onClick = [this]
    {
        clearNotice();
        mix::Registry::get().undoLast();
    };
    stripsButton.onClick = [this]
    {
        // The call comes before setNotice because the notice is marked with the registry's state
        // at that moment. A mark taken earlier would count this action's own changes as new ones,
        // and the next refresh could remove the notice at once.
        const int n = mix::Registry::get().applyTrackSuggestionsToAll();
        setNotice (juce::String (n)
                   + utf8 (" Kanalz\u00fcge eingestellt. Jetzt noch einmal \u00bbZuh\u00f6ren\u00ab, damit die Pegel zur "
                           "neuen Bearbeitung passen."));
    };
    listButton.onClick = [this] { showStage (false); };
    stageButton.onClick = [this] { showStage (true); };

    rebuildRows();
    updateButtons();
    // The processor keeps the chosen view, 1 for the stage and 0 for the list, so a reopened page
    // returns to it.
    showStage (processor.mixView.load() == 1);
}

MixPanel::~MixPanel()
{
    // The viewport does not own the list; it lets go of it before the rows go.
    viewport.setViewedComponent (nullptr, false);
    rowList.reset();
}

//==============================================================================
void MixPanel::showStage (bool stageView)
{
    // Stored as well as shown, because refresh compares the visible view with this value and would
    // otherwise switch straight back.
    processor.mixView.store (stageView ? 1 : 0);
    stage.setVisible (stageView);
    viewport.setVisible (! stageView);
    listButton.setToggleState (! stageView, juce::dontSendNotification);
    stageButton.setToggleState (stageView, juce::dontSendNotification);
    if (stageView)
        stage.refresh();
    // The column headings are painted by the page itself and only for the list, so a switch of
    // view has to redraw them.
    repaint();
}

void MixPanel::choiceChanged (bool isGenre)
{
    auto& reg = mix::Registry::get();
    const int index = (isGenre ? genreChoice : sumChoice).box.getSelectedItemIndex();
    // The index is -1 when no item is selected, which must not reach the registry as a choice.
    if (index < 0)
        return;
    (isGenre ? reg.genre : reg.sumMode).store (index);

    // A proposal follows the choice only when there is one and the measurements are complete.
    if (reg.hasProposal() && ! reg.listening.load())
        reg.computeProposal (reg.genre.load(), reg.sumMode.load());
    else
        reg.bumpVersion(); // every other editor shows the new choice
}

MixPanel::RegistryMark MixPanel::markRegistry()
{
    // Gathers what a notice depends on: the listening period, the proposal with its notes, and the
    // result for each instance that has one. The version number, genre and sum mode are left out,
    // so a choice that merely bumps the version does not remove a notice.
    auto& reg = mix::Registry::get();
    RegistryMark mark;
    mark.listenGeneration = reg.listenGeneration.load();
    mark.listening = reg.listening.load();
    mark.hasProposal = reg.hasProposal();
    mark.applied = reg.isProposalApplied();
    mark.notes = reg.getNotes();
    reg.forEach ([&] (VelkProcessor& p)
    {
        // The instance ID is stored beside the result, so equal figures that now belong to another
        // instance still count as a difference.
        RegistryMark::Result r { p.getInstanceId(), {} };
        if (reg.getProposalFor (&p, r.result))
            mark.results.push_back (std::move (r));
    });
    return mark;
}

void MixPanel::setNotice (const juce::String& text)
{
    // The mark is taken afresh with the text, so later comparisons measure what has changed since
    // this notice appeared.
    notice = text;
    noticeMark.forget();
    noticeMark.update (markRegistry());
}

// Only the text goes; the old mark can stay, since refresh compares it only while there is a
// notice. The status line changes with the next buildStatus.
void MixPanel::clearNotice() { notice.clear(); }

//==============================================================================
void MixPanel::updateButtons()
{
    auto& reg = mix::Registry::get();
    const bool listening = reg.listening.load();
    const bool proposal = reg.hasProposal();

    listenButton.setButtonText (listening ? utf8 ("Fertig \u2013 Vorschlag") : utf8 ("Zuh\u00f6ren"));
    listenButton.setTooltip (listening ? utf8 ("Zuh\u00f6ren beenden und Pegel berechnen")
                                       : utf8 ("Alle Zarnholt messen gleichzeitig, w\u00e4hrend der Song l\u00e4uft"));

    ui::setEnabledLook (listenButton, true);
    // Recomputing and applying need a proposal and a finished period, as measurements are still
    // coming in while listening runs. Undo depends on canUndo alone and so can stay available
    // during a period.
    ui::setEnabledLook (recomputeButton, ! listening && proposal);
    ui::setEnabledLook (applyButton, ! listening && proposal);
    ui::setEnabledLook (undoButton, reg.canUndo());
    updateStripsButton();

    // Follows a choice made in another editor. The box is set without notification, because
    // choiceChanged would otherwise store the same value again and recompute or announce it a
    // second time.
    if (const int genre = reg.genre.load(); genre != shownGenre)
    {
        shownGenre = genre;
        genreChoice.box.setSelectedItemIndex (genre, juce::dontSendNotification);
    }
    if (const int sumMode = reg.sumMode.load(); sumMode != shownSumMode)
    {
        shownSumMode = sumMode;
        sumChoice.box.setSelectedItemIndex (sumMode, juce::dontSendNotification);
    }
}

void MixPanel::updateStripsButton()
{
    auto& reg = mix::Registry::get();
    // A single instance with enough signal is enough to enable the button, and exactly the minimum
    // counts. During a listening period it stays disabled whatever has been heard.
    bool heardEnough = false;
    if (! reg.listening.load())
        reg.forEach ([&] (VelkProcessor& p) { heardEnough = heardEnough || p.getTrackActiveSeconds() >= track::kMinActiveSeconds; });
    ui::setEnabledLook (stripsButton, heardEnough);
}

void MixPanel::visibilityChanged()
{
    // Makes the next refresh update figures and status at once instead of waiting for its sixth
    // call.
    if (isVisible())
        justShown = true;
}

void MixPanel::refresh()
{
    // Nothing advances while the page is hidden, lastVersion included, so changes made in the
    // meantime are picked up by the first refresh after it is shown.
    if (! isVisible())
        return;

    auto& reg = mix::Registry::get();
    // The processor's value decides: when it no longer matches the visible view, the page switches
    // to it.
    const bool stageWanted = processor.mixView.load() == 1;
    if (stage.isVisible() != stageWanted)
        showStage (stageWanted);

    if (const int version = reg.version.load(); version != lastVersion)
    {
        // Remembered before the rebuild, so a version bump that arrives during it differs again at
        // the next refresh and is not lost.
        lastVersion = version;
        if (notice.isNotEmpty() && noticeMark.differs (markRegistry()))
            clearNotice();
        rebuildRows();
        updateButtons();
    }
    else
    {
        // The seconds with signal are checked even without a new version, so the button does not
        // depend on a bump to become available.
        updateStripsButton();
    }

    // The stage is renewed on every second call, ahead of the slower pace below. With the editor
    // polling 30 times a second that makes 15 updates a second.
    if (stage.isVisible() && tick % 2 == 0)
        stage.refresh();

    ++tick;
    // Row figures and status are renewed on every sixth call, about 5 times a second, but on each
    // call while listening runs and once right after the page is shown.
    if (tick % 6 != 0 && ! reg.listening.load() && ! justShown)
        return;
    justShown = false;

    // Each row holds a pointer and an instance ID, and the processor is reached here through the
    // registry with both, not through the row's pointer directly.
    if (viewport.isVisible())
        for (auto& row : rowList->rows)
            reg.withInstance (row->processor, row->instanceId, [&] (VelkProcessor& p) { updateRow (*row, p); });

    buildStatus();
}

void MixPanel::buildStatus()
{
    auto& reg = mix::Registry::get();
    juce::String text;
    // The first case that holds gives the text: a running period, then a notice, then the
    // instructions while there is no proposal, and last the proposal's notes.
    if (reg.listening.load())
    {
        const double elapsed = (now() - reg.getListenStartMs()) / 1000.0;
        // Whole seconds, cut rather than rounded: at 9.9 s the text still asks for at least 10
        // seconds. A start that lies ahead of the clock counts as 0.
        const int s = elapsed > 0.0 ? (int) elapsed : 0;
        text = utf8 ("H\u00f6rt zu \u2026 ") + juce::String (s)
               + " s. Spiel den Song ab, am besten den vollsten Teil (Refrain). "
               + (s < 10 ? utf8 ("Mindestens 10 Sekunden.") : utf8 ("Zum Beenden auf \u00bbFertig \u2013 Vorschlag\u00ab klicken."));
    }
    else if (notice.isNotEmpty())
    {
        text = notice;
    }
    else if (! reg.hasProposal())
    {
        text = utf8 ("So geht's: 1. Auf jede Spur einen Zarnholt legen (Kanal-Fader des Hosts auf 0 dB). "
                     "2. \u00bbZuh\u00f6ren\u00ab klicken und den Song abspielen. 3. Nach 15\u201330 Sekunden \u00bbFertig\u00ab "
                     "klicken. 4. Vorschlag pr\u00fcfen und \u00fcbernehmen.");
    }
    else
    {
        text = reg.getNotes().joinIntoString (utf8 (" \u00b7 "))
               + (reg.isProposalApplied() ? utf8 (" \u00b7 \u00fcbernommen")
                                          : utf8 (" \u00b7 gelb = \u00c4nderung, mit \u00bb\u00dcbernehmen\u00ab setzen"));
    }

    // Repaints only when the text differs, so a running period costs one header repaint a second.
    // The text also changes whenever listening starts or stops, which brings the status colour in
    // paint up to date.
    if (text != status)
    {
        status = text;
        repaint (headerArea.getIntersection (getLocalBounds()));
    }
}

//==============================================================================
void MixPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    headerArea = { 0, 0, w, 144 };
    listArea = { 0, mixList::cardTop, w, h - mixList::cardTop };

    {
        int x = 14, left = juce::jmax (w - 28, 0);
        // Hands out widths from the left until none is left, so controls shrink instead of leaving
        // the card. A page 400 wide has 372 to give: the genre box gets 250, the gap 16 and the
        // sum box the remaining 106.
        const auto take = [&] (int want)
        {
            const int got = juce::jmin (want, left);
            const int at = x;
            x += got;
            left -= got;
            return std::pair<int, int> (at, got);
        };
        const auto g = take (250);
        genreChoice.setBounds (g.first, 32, g.second, 28);
        take (16);
        const auto s = take (280);
        sumChoice.setBounds (s.first, 32, s.second, 28);
    }

    {
        int x = headerArea.getX() + 14, left = juce::jmax (headerArea.getWidth() - 28, 0);
        const int y = headerArea.getY() + 68;
        bool first = true;
        const std::pair<juce::TextButton*, int> buttons[] = {
            { &listenButton, 190 }, { &recomputeButton, 140 }, { &applyButton, 140 }, { &undoButton, 120 }, { &stripsButton, 190 }
        };
        // Same principle, with gaps of up to 10 between the buttons. All five need 820 pixels; on
        // a page 600 wide there are 572, so the first three keep their width, undo shrinks to 72
        // and the last one gets 0.
        for (const auto& [button, want] : buttons)
        {
            if (! first)
            {
                const int gap = juce::jmin (10, left);
                x += gap;
                left -= gap;
            }
            first = false;
            const int got = juce::jmin (want, left);
            button->setBounds (x, y, got, 28);
            x += got;
            left -= got;
        }
    }

    // Placed from the right edge: two buttons of 90 that touch each other, with a margin of 14
    // beside them.
    listButton.setBounds (headerArea.getRight() - 194, headerArea.getY() + 32, 90, 28);
    stageButton.setBounds (headerArea.getRight() - 104, headerArea.getY() + 32, 90, 28);

    stage.setBounds (listArea.getX() + 6, listArea.getY() + 6, juce::jmax (listArea.getWidth() - 12, 0),
                     juce::jmax (listArea.getHeight() - 12, 0));
    viewport.setBounds (listArea.getX() + mixList::rowsLeft, listArea.getY() + mixList::rowsTop,
                        juce::jmax (listArea.getWidth() - 2 * mixList::rowsLeft, 0),
                        juce::jmax (listArea.getHeight() - mixList::rowsTop - 8, 0));
    // Has to follow the viewport's setBounds, because the visible width is taken from it. The
    // height stays at least 1 when there are no rows.
    rowList->setSize (viewport.getMaximumVisibleWidth(), juce::jmax (Row::height * (int) rowList->rows.size(), 1));
}

void MixPanel::paint (juce::Graphics& g)
{
    ui::card (g, headerArea.toFloat());
    ui::card (g, listArea.toFloat());

    const auto header = headerArea.toFloat();
    ui::heading (g, "MIX-ASSISTENT", { header.getX() + 14.0f, header.getY() + 8.0f, 300.0f, 16.0f },
                 juce::Justification::centredLeft);

    g.setColour (oskel::cardText);
    g.setFont (oskel::font (11.0f, 0));
    g.drawText (juce::String ((int) shown.size()) + " Zarnholt im Projekt",
                juce::Rectangle<float> (header.getRight() - 254.0f, header.getY() + 8.0f, 240.0f, 16.0f),
                juce::Justification::centredRight, true);

    const bool listening = mix::Registry::get().listening.load();
    g.setColour (listening ? oskel::amber : oskel::mainText);
    g.setFont (oskel::font (12.5f, listening ? 1 : 2));
    // Two lines at most, and the scale of 1.0 keeps the letters from being squeezed to fit.
    g.drawFittedText (status, juce::Rectangle<int> (headerArea.getX() + 14, headerArea.getY() + 104,
                                                    juce::jmax (headerArea.getWidth() - 28, 0), 34),
                      juce::Justification::topLeft, 2, 1.0f);

    // The headings belong to the page and not to the scrolled list, so they stay in place while
    // the rows move. headingX adds the viewport's left offset: the column at x 520 gets its
    // heading 530 from the card's edge, right above its cells.
    if (! stage.isVisible())
    {
        const auto list = listArea.toFloat();
        const float y = list.getY() + (float) mixList::headingTop;
        // A column keeps its place over the figures it heads; a word wider than that at the
        // headings' usual spacing ("VORSCHLAG") closes its letters up rather than lose them.
        for (const auto& column : mixList::columns)
        {
            const auto text = utf8 (column.heading);
            const auto width = (float) column.width;
            ui::heading (g, text, { list.getX() + (float) column.headingX(), y, width, (float) mixList::headingHeight },
                         justification (column.align), ui::headingTrackingToFit (text, width));
        }

        // Shown for no track or a single one. By the layout's numbers one row ends 32 + 34 = 66
        // below the card's top, so the hint at 80 stands clear of it.
        if (shown.size() <= 1)
            ui::hint (g,
                      utf8 ("Erst wenn auf mehreren Spuren ein Zarnholt liegt, kann der Assistent sie gegeneinander "
                            "ausbalancieren. Tipp: bietet der Host es an, einen Zarnholt auf alle markierten Spuren "
                            "gleichzeitig einf\u00fcgen."),
                      { list.getX() + 24.0f, list.getY() + 80.0f, juce::jmax (list.getWidth() - 48.0f, 0.0f), 60.0f });
    }
}
