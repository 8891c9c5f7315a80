// What a window shows after a piece of a view was painted before the view's timer saw a change.
// The toolkit paints pieces whenever a child, an overlapping sibling or the window system asks:
// a piece painted from new values leaves the rest of the view at the old ones, and the timer's
// next tick must still bring the whole view to what it is now. Each case changes a value the
// editor draws, has a piece painted (and, in some, the value changed back) before the editor's
// tick, lets the window paint what was asked for, and compares it with a whole paint.

#include "tests/support/EditorRig.h"
#include "tests/support/RepaintedWindow.h"

#include "engine/VelkProcessor.h"
#include "ui/EqPanel.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** A repaint's edge through a shape may leave a pixel one step away from a whole paint's. */
constexpr int kEdgeRounding = 1;

void rename (VelkProcessor& p, const juce::String& name)
{
    juce::AudioProcessor::TrackProperties properties;
    properties.name = name;
    p.updateTrackProperties (properties);
}

EqPanel& eqPage (VelkEditor& editor) { return dynamic_cast<EqPanel&> (editor.getPanel (modules::eq)); }

/** A part of a component, in the editor's coordinates. */
juce::Rectangle<int> inEditor (VelkEditor& editor, juce::Component& c, juce::Rectangle<int> part)
{
    return editor.getLocalArea (&c, part);
}
} // namespace

TEST (PartialRepaints, TheTickBringsTheWholeWindowToWhatIsNow)
{
    struct Case
    {
        const char* name;
        std::function<void (rig::EditorRig&)> open;            // the page or overlay the case looks at
        std::function<void (rig::EditorRig&)> change;          // a value the editor draws
        std::function<juce::Rectangle<int> (VelkEditor&)> piece; // painted before the tick sees the change
        std::function<void (rig::EditorRig&)> changeBack = {};   // after the piece, before the tick
    };
    const auto scaleButton = [] (int index)
    {
        return [index] (VelkEditor& e)
        {
            auto& button = *eqPage (e).scaleSelector->buttons[(size_t) index];
            return inEditor (e, button, button.getLocalBounds());
        };
    };
    const auto clickScale = [] (int index) { return [index] (rig::EditorRig& r) { eqPage (r.editor()).scaleSelector->buttons[(size_t) index]->onClick(); }; };
    const auto showPage = [] (int module) { return [module] (rig::EditorRig& r) { r.editor().selectModule (module); }; };
    const auto trackName = [] (VelkEditor& e)
    {
        auto& meters = e.getMeters();
        return inEditor (e, meters, meters.readingAreas()[0].withWidth (60));
    };
    const auto gateTile = [] (VelkEditor& e)
    {
        auto& strip = e.getStrip();
        return inEditor (e, strip, { 0, 0, 60, strip.getHeight() });
    };

    const Case cases[] = {
        // The level scale's button repaints itself, and the display paints the piece under it.
        { "level scale to 6 dB", showPage (modules::eq), clickScale (0), scaleButton (0) },
        { "level scale to 24 dB", showPage (modules::eq), clickScale (2), scaleButton (2) },
        { "level scale to 30 dB", showPage (modules::eq), clickScale (3), scaleButton (3) },
        { "a band's gain, shown in a piece and set back", showPage (modules::eq),
          [] (rig::EditorRig& r) { r.processor.setParam ("eq_b2_gain", 9.0f); },
          [] (VelkEditor& e)
          {
              auto& display = eqPage (e).display;
              return inEditor (e, display, display.getLocalBounds().withWidth (display.getWidth() / 2));
          },
          [] (rig::EditorRig& r) { r.processor.setParam ("eq_b2_gain", 0.0f); } },
        { "track name", showPage (modules::eq), [] (rig::EditorRig& r) { rename (r.processor, "Bass DI"); }, trackName },
        { "track name, shown in a piece and set back", showPage (modules::eq),
          [] (rig::EditorRig& r) { rename (r.processor, "Bass DI"); }, trackName,
          [] (rig::EditorRig& r) { rename (r.processor, "Gesang"); } },
        { "module switch, shown in a piece and set back", showPage (modules::eq),
          [] (rig::EditorRig& r) { r.processor.setParam (pid::gateOn, 1.0f); }, gateTile,
          [] (rig::EditorRig& r) { r.processor.setParam (pid::gateOn, 0.0f); } },
        // A name that keeps the role the assistant recomputes for.
        { "track assistant's track name",
          [] (rig::EditorRig& r) { r.editor().getTrackButton().onClick(); },
          [] (rig::EditorRig& r) { rename (r.processor, "Gesang Strophe"); },
          [] (VelkEditor& e)
          {
              auto& overlay = e.getOverlay();
              return inEditor (e, overlay, { overlay.getWidth() - 316, 10, 100, 16 });
          } },
        { "compressor's curve", showPage (modules::comp), [] (rig::EditorRig& r) { r.processor.setParam (pid::compThresh, -30.0f); },
          [] (VelkEditor& e)
          {
              auto& page = e.getPanel (modules::comp);
              return inEditor (e, page, { 0, 0, page.getWidth() / 3, 120 });
          } },
        { "output level in the mix list", showPage (modules::mix), [] (rig::EditorRig& r) { r.processor.setParam (pid::outGain, -6.0f); },
          [] (VelkEditor& e)
          {
              auto& page = e.getPanel (modules::mix);
              return inEditor (e, page, page.getLocalBounds().withTrimmedTop (100).withHeight (80));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::EditorRig rig ({ "Gesang", juce::Colours::orange });
        // No spectra: what the case changes is all that moves.
        rig.processor.setParam (pid::analyzer, 0.0f);
        auto& editor = rig.editor();
        pixels::RepaintedWindow window (editor);
        c.open (rig);
        // The editor's timer and the equaliser display's own.
        const auto tick = [&]
        {
            rig.tick();
            eqPage (editor).display.tick();
        };
        for (int i = 0; i < 3; ++i)
        {
            tick();
            window.paintAsked();
        }
        ASSERT_EQ (window.differingFromWholePaint (kEdgeRounding), 0) << "the window is settled before the change";
        // The whole paint above was one: let its tick pass.
        tick();
        window.paintAsked();

        c.change (rig);
        window.paintAsked(); // what the change asked for itself (a button's own repaint)
        window.paintPiece (c.piece (editor));
        if (c.changeBack)
            c.changeBack (rig);
        tick();
        window.paintAsked();
        EXPECT_EQ (window.differingFromWholePaint (kEdgeRounding), 0);
    }
}
