/*
 * Builds a band's context menu, turns the chosen id into an action and carries that action out on
 * the band. build() and decode() are tied together by the id ranges of ItemId, so an answer can be
 * decoded without the menu that gave it. EqDisplay shows the menu asynchronously;
 * handleMenuResult() then decodes the answer and writes parameters through eqbands::write(), and
 * the repaint shows the result.
 */
#include "ui/eqdisplay/BandMenu.h"

#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/EqDisplay.h"
#include "ui/eqdisplay/Bands.h"

namespace ui::bandmenu
{
namespace
{
/** The choice list of a band parameter as menu items from `firstId` on, `ticked` ticked. */
void addChoices (juce::PopupMenu& menu, const juce::AudioParameterChoice& parameter, int firstId, int ticked)
{
    for (int i = 0; i < parameter.choices.size(); ++i)
        menu.addItem (firstId + i, parameter.choices[i], true, ticked == i);
}

/** The index of `result` in the list from `firstId` on with `count` entries, or -1. */
int indexIn (int result, int firstId, int count) { return result >= firstId && result < firstId + count ? result - firstId : -1; }
} // namespace

juce::PopupMenu build (const VelkProcessor& processor, int index)
{
    // Masking wraps the index into the array, which holds as a wrap for a number of bands that is
    // a power of two.
    const auto& p = processor.params().bands[index & (kEqBands - 1)];
    const auto v = eqbands::read (processor, index);
    juce::PopupMenu menu;
    menu.addSectionHeader ("Band " + juce::String (index + 1));

    addChoices (menu, *p.type, firstType, v.settings.type);

    juce::PopupMenu slopes;
    addChoices (slopes, *p.slope, firstSlope, v.settings.slope);
    menu.addSubMenu ("Steilheit", slopes, v.settings.type == eq::lowCut || v.settings.type == eq::highCut);

    juce::PopupMenu channels;
    addChoices (channels, *p.place, firstPlace, v.settings.place);
    menu.addSubMenu ("Kanal", channels, true);

    menu.addSeparator();
    menu.addItem (toggleOn, "Aktiv", true, v.on);
    menu.addItem (remove, utf8 ("Band l\u00f6schen"), true, false);
    return menu;
}

Action decode (int result)
{
    using What = Action::What;
    // The id ranges must stay apart: types have room up to 19, slopes and channels for ten entries
    // each. An id of 22 misses the types and becomes slope 2; 0, which JUCE sends for a dismissed
    // menu, matches nothing.
    if (const int t = indexIn (result, firstType, eq::numTypes); t >= 0)
        return { What::setType, t };
    if (const int s = indexIn (result, firstSlope, eq::kNumSlopes); s >= 0)
        return { What::setSlope, s };
    if (const int c = indexIn (result, firstPlace, eq::numPlaces); c >= 0)
        return { What::setPlace, c };
    if (result == toggleOn)
        return { What::toggleOn, 0 };
    if (result == remove)
        return { What::remove, 0 };
    return {};
}
} // namespace ui::bandmenu

//==============================================================================
juce::PopupMenu EqDisplay::buildBandMenu (int index) const { return ui::bandmenu::build (*processor, index); }

void EqDisplay::handleMenuResult (int index, int result)
{
    using What = ui::bandmenu::Action::What;
    const auto action = ui::bandmenu::decode (result);
    // An index out of range is turned away here, because the masked read in eqbands would quietly
    // pick another band.
    if (action.what == What::nothing || index < 0 || index >= kEqBands)
        return;

    auto write = [this, index] (const char* suffix, float value) { ui::eqbands::write (*processor, index, suffix, value); };
    switch (action.what)
    {
        case What::setType:  write (pid::band::type, (float) action.value); break;
        case What::setSlope: write (pid::band::slope, (float) action.value); break;
        case What::setPlace: write (pid::band::place, (float) action.value); break;
        // The switch is read when the answer arrives, not when the menu opened, so a change made
        // meanwhile is what gets toggled.
        case What::toggleOn: write (pid::band::on, ui::eqbands::read (*processor, index).on ? 0.0f : 1.0f); break;
        case What::remove:
            // Deleting clears the used switch alone; nothing here resets the band's other
            // parameters.
            write (pid::band::used, 0.0f);
            // Whatever is selected by now: the menu's band is gone, and the controls follow.
            if (selected >= 0)
            {
                // Cleared before the callback, so code called from onSelect already sees no
                // selection.
                selected = -1;
                if (onSelect)
                    onSelect (-1);
                repaint();
            }
            break;
        case What::nothing: break;
    }
    repaint();
}

void EqDisplay::showBandMenu (int index)
{
    // The menu outlives this call, and the display may be deleted while it is open; the
    // SafePointer then yields null and the answer is dropped.
    juce::Component::SafePointer<EqDisplay> safe (this);
    buildBandMenu (index).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                                         [safe, index] (int result)
                                         {
                                             if (auto* display = safe.getComponent())
                                                 display->handleMenuResult (index, result);
                                         });
}
