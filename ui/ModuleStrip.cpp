/*
 * Draws the row of module tiles and turns a click into either a parameter change or a page
 * selection. paint takes one snapshot through status(), which asks the processor whether each
 * module is on and activity() for its text, and hands that snapshot to shownStatus before drawing
 * from it. The hit tests and paint take tile positions from the same layout::tiles functions, so
 * both agree on where a tile lies. Module indices double as tile indices, and the modules with a
 * switch come first.
 */
#include "ui/ModuleStrip.h"

#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/EditorLayout.h"
#include "ui/Theme.h"

#include <algorithm>

namespace ui
{
// paint decides by pid::kSwitchedModules which tiles get a knob, inSwitchBox by
// layout::tiles::switchable which ones react to it. If the two differed, a knob would be drawn
// that cannot be clicked, or the reverse.
static_assert (layout::tiles::count == modules::count && layout::tiles::switchable == pid::kSwitchedModules,
               "one tile per module, a switch on each module that can be switched off");

ModuleStrip::ModuleStrip (VelkProcessor& processorToUse)
    : processor (&processorToUse),
      drive (processorToUse.parameters, pid::satDrive),
      outGain (processorToUse.parameters, pid::outGain)
{
}
ModuleStrip::~ModuleStrip() = default;

juce::String ModuleStrip::activity (int module) const
{
    // The range is tested first, so isModuleOn is not asked about an index outside the modules.
    // Past this line the default case below can only be the mix tile.
    if (module < 0 || module >= modules::count || ! processor->isModuleOn (module))
        return {};

    const auto& p = *processor;
    const auto& meters = p.meters;
    switch (module)
    {
        // A meter that holds no number reads as no change (0 dB).
        case modules::gate:
            // The gate counts as closed from more than 1 dB of reduction: -3 dB reads "zu", while
            // -0.5 dB and exactly -1 dB read "offen".
            return finiteOr (meters.gateGrDb.load(), 0.0f) < -1.0f ? "zu" : "offen";
        case modules::eq:
        {
            int used = 0;
            for (const auto& band : p.params().bands)
                used += band.used->get() ? 1 : 0;
            return juce::String (used) + (used == 1 ? " Band" : utf8 (" B\u00e4nder"));
        }
        case modules::comp:
            return db (finiteOr (meters.compGrDb.load(), 0.0f), 1);
        case modules::trans:
            return db (finiteOr (meters.transGainDb.load(), 0.0f), 1);
        case modules::sat:
            return db (drive.get(), 0);
        case modules::unmask:
        {
            if (p.getTargetSlot() < 0)
                return "kein Ziel";
            // Starting at 0 keeps a positive gain out of the result: gains of 1, -2 and -5.5 dB
            // give -5.5, and no cut at all gives 0.
            float deepest = 0.0f;
            for (const auto& gain : meters.unmaskGainDb)
                deepest = std::min (deepest, finiteOr (gain.load(), 0.0f));
            return db (deepest, 1);
        }
        case modules::out:
            return db (outGain.get(), 1);
        default: // modules::mix
        {
            const int n = mix::Registry::get().instanceCount();
            return juce::String (n) + (n == 1 ? " Spur" : " Spuren");
        }
    }
}

ModuleStrip::Status ModuleStrip::status() const
{
    Status s;
    for (int k = 0; k < modules::count; ++k)
    {
        s.on[(size_t) k] = processor->isModuleOn (k);
        s.activity[(size_t) k] = activity (k);
    }
    return s;
}

// Folds the whole snapshot into one string. A gate that is on and open followed by an EQ that is
// off begins "1offen|0|"; the bars keep one tile's text from running into the next.
juce::String ModuleStrip::Status::line() const
{
    juce::String text;
    for (size_t k = 0; k < on.size(); ++k)
        text << (on[k] ? "1" : "0") << activity[k] << "|";
    return text;
}

float ModuleStrip::tileWidth() const noexcept { return (float) layout::tiles::width (getWidth()); }

float ModuleStrip::tileX (int index) const noexcept { return (float) layout::tiles::left (index, getWidth()); }

int ModuleStrip::tileAt (juce::Point<float> p) const noexcept
{
    const float h = (float) getHeight(), w = tileWidth();
    // The negated form also turns away a y that is not a number, since both comparisons are then
    // false. The lower bound belongs to the tile and the upper one does not, here and in x below.
    if (! (p.y >= 0.0f && p.y < h))
        return -1;
    for (int i = 0; i < modules::count; ++i)
    {
        const float x = tileX (i);
        if (p.x >= x && p.x < x + w)
            return i;
    }
    return -1;
}

bool ModuleStrip::inSwitchBox (int index, juce::Point<float> p) const noexcept
{
    using namespace layout::tiles;
    // Switches exist on the first tiles only, so any index from switchable on has no box, and -1
    // from tileAt is turned away too.
    if (index < 0 || index >= switchable)
        return false;
    const float x = tileX (index), mid = (float) getHeight() * 0.5f;
    return p.x >= x + (float) switchLeft && p.x < x + (float) switchRight && p.y >= mid - (float) switchHalfHeight
        && p.y < mid + (float) switchHalfHeight;
}

void ModuleStrip::mouseMove (const juce::MouseEvent& e)
{
    const int i = tileAt (e.position);
    if (i == modules::mix)
        setTooltip ("Alle Zarnholt im Projekt und der Mix-Assistent");
    else if (i < 0)
        setTooltip ({});
    else if (inSwitchBox (i, e.position))
        setTooltip (moduleName (i) + " ein- oder ausschalten");
    else
        setTooltip (moduleName (i) + " zeigen");
}

void ModuleStrip::mouseDown (const juce::MouseEvent& e)
{
    // The switch box reaches over the tile's left edge area: there the switch wins.
    for (int i = 0; i < modules::count; ++i)
    {
        if (inSwitchBox (i, e.position))
        {
            // Writes the opposite of the module's present state as 0 or 1, then returns before the
            // tile test, so using a switch leaves the selected page alone.
            processor->setParam (moduleSwitchId (i), processor->isModuleOn (i) ? 0.0f : 1.0f);
            repaint();
            return;
        }
        if (tileAt (e.position) == i)
        {
            // Set before the callback runs, so that onSelect already finds the new tile in
            // selected.
            selected = i;
            repaint();
            if (onSelect)
                onSelect (i);
            return;
        }
    }
}

void ModuleStrip::paint (juce::Graphics& g)
{
    const float h = (float) getHeight(), tileW = tileWidth();
    const auto shown = status();
    // A piece painted newer than the editor's timer last repainted the strip is owed whole.
    shownStatus.painted (shown);

    for (int i = 0; i < modules::count; ++i)
    {
        const bool on = shown.on[(size_t) i];
        const bool sel = i == selected;
        const float x = tileX (i);

        g.setGradientFill (juce::ColourGradient (sel ? juce::Colour (0xff395986) : oskel::bodyTop, 0.0f, 0.0f,
                                                 oskel::darkest, 0.0f, h, false));
        g.fillRoundedRectangle (x, 0.0f, tileW, h, 9.0f);

        g.setColour (sel ? oskel::softBlue : (i == modules::mix ? oskel::orange.withAlpha ((juce::uint8) 0xb2) : oskel::darkLine));
        g.drawRoundedRectangle (x + 0.5f, 0.5f, std::max (tileW - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 9.0f,
                                sel ? 1.6f : 1.0f);

        if (sel)
        {
            g.setGradientFill (juce::ColourGradient (oskel::amber, x, 0.0f, oskel::orange, x + tileW, 0.0f, false));
            g.fillRoundedRectangle (x + 10.0f, h - 3.5f, tileW - 20.0f, 2.5f, 1.25f);
        }

        float textX = x + 12.0f;
        // Tiles without a switch start their text at 12 px from the left edge, the others at 31
        // px, clear of the glow ring, which spans 9 to 25 px.
        if (i < pid::kSwitchedModules)
        {
            const juce::Rectangle<float> knob (x + 11.0f, h * 0.5f - 6.0f, 12.0f, 12.0f);
            g.setColour (on ? oskel::amber : oskel::darkest);
            g.fillEllipse (knob);
            g.setColour (on ? oskel::orange : oskel::cardLine2);
            g.drawEllipse (knob, 1.2f);
            if (on)
            {
                g.setColour (oskel::amber.withAlpha ((juce::uint8) 0x40));
                g.drawEllipse (x + 9.0f, h * 0.5f - 8.0f, 16.0f, 16.0f, 2.0f);
            }
            textX = x + 31.0f;
        }

        const float textW = x + tileW - textX - 6.0f;
        g.setColour (on ? oskel::strongText : oskel::cardText);
        g.setFont (oskel::font (13.0f, 1));
        g.drawText (moduleName (i), juce::Rectangle<float> (textX, 7.0f, textW, 18.0f), juce::Justification::centredLeft, true);

        g.setColour (i == modules::mix ? oskel::amber : oskel::headingText.withAlpha ((juce::uint8) 0xd9));
        g.setFont (oskel::font (11.0f, 0));
        // The snapshot's text is empty for a module that is off, so the tile says "aus" instead.
        g.drawText (on ? shown.activity[(size_t) i] : "aus", juce::Rectangle<float> (textX, 24.0f, textW, 18.0f),
                    juce::Justification::centredLeft, true);
    }
}
} // namespace ui
