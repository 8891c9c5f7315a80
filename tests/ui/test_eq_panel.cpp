// The equaliser page's band controls on a real processor: binding to the selected band, enabling
// by type and slope, following host automation within one refresh, host gestures of every
// control, and no gesture left open when a knob's binding goes in the middle of a drag.

#include "tests/support/Parameters.h"
#include "ui/EditorLayout.h"
#include "tests/support/EditorRig.h"
#include "tests/support/EqBands.h"
#include "tests/support/Gestures.h"
#include "tests/support/Mouse.h"
#include "tests/support/Pixels.h"

#include "ui/Analyzer.h"
#include "ui/EqPanel.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

#include <functional>

using namespace eqtest;

namespace
{
struct PanelRig
{
    explicit PanelRig (std::function<void (VelkProcessor&)> before = nullptr)
    {
        if (before)
            before (processor);
        panel = std::make_unique<EqPanel> (processor, analyzer);
        panel->setSize (layout::page.w, layout::page.h);
    }

    juce::Component* control (int index)
    {
        juce::Component* list[] = { &panel->onButton, &panel->deleteButton, &panel->typeChoice, &panel->slopeChoice,
                                    &panel->placeChoice };
        return index < 5 ? list[index] : panel->knobs[(size_t) index - 5].get();
    }

    bool enabled (int index)
    {
        auto* c = control (index);
        // Enabled states and their alpha go together.
        EXPECT_NEAR (c->getAlpha(), c->isEnabled() ? 1.0f : 0.35f, 0.5f / 255.0f) << index; // kept in 8 bits
        return c->isEnabled();
    }

    juce::String knobText (int i)
    {
        auto& s = panel->knobs[(size_t) i]->slider;
        return s.getTextFromValue (s.getValue());
    }

    VelkProcessor processor;
    ui::AnalyzerData analyzer { processor };
    std::unique_ptr<EqPanel> panel;
    std::unique_ptr<gesture::Ledger> ledger; // when a case needs it beside the rig
};

// Control indices: 0 Aktiv, 1 Löschen, 2 Typ, 3 Steilheit, 4 Kanal, 5.. knobs Frequenz, Gain, Q,
// Dynamik, Schwelle, Attack, Release.
constexpr int numControls = 12;

using mouse::click;

/** Drags a knob's slider upwards by dy pixels; the release only when asked. */
void pressAndDrag (ui::Knob& knob, float dy)
{
    auto& s = knob.slider;
    const auto centre = s.getLocalBounds().toFloat().getCentre();
    static_cast<juce::Component&> (s).mouseDown (mouse::event (s, centre, centre));
    static_cast<juce::Component&> (s).mouseDrag (mouse::event (s, centre.translated (0.0f, -dy * 0.5f), centre));
    static_cast<juce::Component&> (s).mouseDrag (mouse::event (s, centre.translated (0.0f, -dy), centre));
}

void release (ui::Knob& knob, float dy)
{
    auto& s = knob.slider;
    const auto centre = s.getLocalBounds().toFloat().getCentre();
    static_cast<juce::Component&> (s).mouseDrag (mouse::event (s, centre.translated (0.0f, -dy - 10.0f), centre));
    static_cast<juce::Component&> (s).mouseUp (mouse::event (s, centre.translated (0.0f, -dy - 10.0f), centre, {}));
}
} // namespace

TEST (EqPanel, NewInstanceHasEverythingGreyedAndTheHint)
{
    PanelRig rig;
    auto& panel = *rig.panel;
    EXPECT_EQ (panel.selectedBand, -1);
    EXPECT_EQ (panel.display.selected, -1);
    for (int i = 0; i < numControls; ++i)
        EXPECT_FALSE (rig.enabled (i)) << i;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (rig.knobText (i), juce::String::fromUTF8 ("\u2013"));
    for (auto& b : panel.bandButtons)
    {
        EXPECT_EQ (b.findColour (juce::TextButton::buttonColourId), juce::Colour (0x14ffffff));
        EXPECT_EQ (b.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffa9bbd6));
        EXPECT_FALSE (b.getToggleState());
    }
    EXPECT_EQ (panel.accent, juce::Colour (0xff1d3b66));
    EXPECT_TRUE (panel.status.isEmpty());
    EXPECT_EQ (panel.typeChoice.box.getNumItems(), 7);
    EXPECT_EQ (panel.slopeChoice.box.getNumItems(), 6);
    EXPECT_EQ (panel.placeChoice.box.getNumItems(), 5);

    // The hint is painted in the status line, and the accent bar in the faint line colour.
    const auto image = pixels::snapshot (panel);
    int text = 0;
    for (int y = panel.knobArea.getBottom() - 24; y < panel.knobArea.getBottom() - 4; ++y)
        for (int x = panel.knobArea.getX() + 12; x < panel.knobArea.getRight() - 12; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                ++text;
    EXPECT_GT (text, 200);
    EXPECT_EQ (image.getPixelAt (panel.bandArea.getCentreX(), panel.bandArea.getY() + 2).withAlpha (1.0f),
               juce::Colour (0xff1d3b66));
}

TEST (EqPanel, OpensOnTheLowestBandInUseBound)
{
    PanelRig rig ([] (VelkProcessor& p)
    {
        setBand (p, 5, { highShelf, 7000.0f, -2.0f });
        setBand (p, 2, { lowCut, 90.0f, 0.0f, 1.0f, 2 });
    });
    auto& panel = *rig.panel;
    EXPECT_EQ (panel.selectedBand, 2);
    EXPECT_EQ (panel.display.selected, 2);
    EXPECT_EQ (rig.knobText (0), "90 Hz");
    EXPECT_EQ (panel.typeChoice.box.getSelectedId(), lowCut + 1);
    EXPECT_EQ (panel.slopeChoice.box.getSelectedId(), 3);
    EXPECT_TRUE (panel.onButton.getToggleState());
    EXPECT_TRUE (panel.bandButtons[2].getToggleState());
    EXPECT_EQ (panel.accent, EqDisplay::bandColour (2));
    const auto& look = panel.cardLook.shown();
    EXPECT_EQ (look.band, 2);
    EXPECT_EQ (look.type, 3);
    EXPECT_TRUE (look.active);
    EXPECT_EQ (look.slope, 2);
    EXPECT_EQ (look.used, (std::array<bool, kEqBands> { false, false, true, false, false, true, false, false }));
    EXPECT_EQ (panel.bandButtons[5].findColour (juce::TextButton::buttonColourId), EqDisplay::bandColour (5).withAlpha ((juce::uint8) 0x59));
    EXPECT_EQ (panel.bandButtons[5].findColour (juce::TextButton::textColourOffId), juce::Colours::white);
    EXPECT_EQ (panel.status, juce::String::fromUTF8 ("Band 3 \u00b7 Ziehen im Bild: Frequenz/Gain \u00b7 Mausrad: Q \u00b7 \u2325 ziehen: Dynamik"));
}

TEST (EqPanel, BandButtonsAndDelete)
{
    PanelRig rig;
    auto& panel = *rig.panel;
    gesture::Ledger ledger (rig.processor);

    // "Löschen" with nothing selected does nothing.
    click (panel.deleteButton);
    EXPECT_EQ (ledger.totalChanges(), 0);

    // A band not in use is switched on, selected and bound.
    click (panel.bandButtons[4]);
    EXPECT_EQ (raw (rig.processor, 4, "used"), 1.0f);
    EXPECT_EQ (panel.display.selected, 4);
    EXPECT_EQ (panel.selectedBand, 4);
    EXPECT_EQ (rig.knobText (0), "2.50 kHz"); // its stored frequency
    for (int i = 0; i < numControls; ++i)
        EXPECT_EQ (rig.enabled (i), i != 3) << i; // a bell: no slope
    EXPECT_EQ (ledger.totalChanges(), 1);

    // The selected band's own button changes nothing.
    ledger.reset();
    click (panel.bandButtons[4]);
    EXPECT_EQ (ledger.totalChanges(), 0);
    EXPECT_EQ (panel.selectedBand, 4);

    // Another band in use: selected, nothing written.
    setBand (rig.processor, 1, { bell, 300.0f });
    ledger.reset();
    click (panel.bandButtons[1]);
    EXPECT_EQ (ledger.totalChanges(), 0);
    EXPECT_EQ (panel.selectedBand, 1);

    // "Löschen" removes the selected band and leaves every control greyed.
    click (panel.deleteButton);
    EXPECT_EQ (raw (rig.processor, 1, "used"), 0.0f);
    EXPECT_EQ (panel.display.selected, -1);
    EXPECT_EQ (panel.selectedBand, -1);
    for (int i = 0; i < numControls; ++i)
        EXPECT_FALSE (rig.enabled (i)) << i;
    EXPECT_TRUE (ledger.balanced()) << ledger.report();
}

TEST (EqPanel, ControlsFollowTypeAndSlopeAtTheNextRefresh)
{
    PanelRig rig ([] (VelkProcessor& p) { setBand (p, 0, { bell, 1000.0f, 2.0f }); });
    auto& panel = *rig.panel;

    struct Case
    {
        int type, slope;
        bool slopeBox, gain, q, dynamics;
    };
    const Case cases[] = {
        { bell, 3, false, true, true, true },       { lowShelf, 0, false, true, true, true },
        { highShelf, 3, false, true, true, true },  { notch, 3, false, false, true, false },
        { bandPass, 0, false, false, true, false }, { lowCut, 0, true, false, false, false },
        { lowCut, 1, true, false, true, false },    { highCut, 0, true, false, false, false },
        { highCut, 5, true, false, true, false },
    };
    for (auto& c : cases)
    {
        rig.processor.setParam (VelkProcessor::bandId (0, "type"), (float) c.type);
        rig.processor.setParam (VelkProcessor::bandId (0, "slope"), (float) c.slope);
        panel.refresh();
        SCOPED_TRACE (juce::String ("type ") + juce::String (c.type) + " slope " + juce::String (c.slope));
        EXPECT_TRUE (rig.enabled (0));
        EXPECT_TRUE (rig.enabled (1));
        EXPECT_TRUE (rig.enabled (2));
        EXPECT_EQ (rig.enabled (3), c.slopeBox);
        EXPECT_TRUE (rig.enabled (4));
        EXPECT_TRUE (rig.enabled (5));
        EXPECT_EQ (rig.enabled (6), c.gain);
        EXPECT_EQ (rig.enabled (7), c.q);
        for (int k = 8; k < numControls; ++k)
            EXPECT_EQ (rig.enabled (k), c.dynamics) << k;
    }

    // Switched off with "Aktiv": noted in the status line, the controls stay usable.
    click (panel.onButton);
    EXPECT_EQ (raw (rig.processor, 0, "on"), 0.0f);
    panel.refresh();
    EXPECT_TRUE (panel.status.startsWith (juce::String::fromUTF8 ("Band 1 \u00b7 ausgeschaltet \u00b7 Ziehen im Bild")));
    EXPECT_TRUE (rig.enabled (0));
    EXPECT_TRUE (rig.enabled (5));
    click (panel.onButton);
    panel.refresh();
    EXPECT_FALSE (panel.status.contains ("ausgeschaltet"));
}

TEST (EqPanel, HostClearingTheSelectedBandUnbindsWithinOneRefresh)
{
    PanelRig rig ([] (VelkProcessor& p) { setBand (p, 3, { bell, 1000.0f, 2.0f }); });
    auto& panel = *rig.panel;
    ASSERT_EQ (panel.selectedBand, 3);
    ASSERT_NE (panel.knobs[0]->attachment, nullptr);

    // As a host automates it: a plain value change.
    auto* used = rig.processor.parameters.getParameter (VelkProcessor::bandId (3, "used"));
    used->setValueNotifyingHost (0.0f);
    panel.refresh();
    EXPECT_EQ (panel.selectedBand, -1);
    EXPECT_EQ (panel.display.selected, 3) << "the display keeps its selection";
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (panel.knobs[(size_t) i]->attachment, nullptr);
        EXPECT_EQ (rig.knobText (i), juce::String::fromUTF8 ("\u2013"));
    }
    for (int i = 0; i < numControls; ++i)
        EXPECT_FALSE (rig.enabled (i)) << i;

    // And back.
    used->setValueNotifyingHost (1.0f);
    panel.refresh();
    EXPECT_EQ (panel.selectedBand, 3);
    EXPECT_EQ (rig.knobText (1), "+2.0 dB");
}

TEST (EqPanel, InTheEditorHostAutomationShowsWithinOneTick)
{
    rig::EditorRig r ([] (VelkProcessor& p) { setBand (p, 3, { bell, 1000.0f, 2.0f }); });
    auto& processor = r.processor;
    auto& editor = r.editor();
    // A new editor opens on the equaliser page, bound to the band in use.
    ASSERT_EQ (editor.getCurrentModule(), modules::eq);
    auto& page = dynamic_cast<EqPanel&> (editor.getPanel (modules::eq));
    ASSERT_TRUE (page.isVisible());
    auto knobText = [&] (int i) { return page.knobs[(size_t) i]->slider.getTextFromValue (page.knobs[(size_t) i]->slider.getValue()); };
    EXPECT_EQ (knobText (1), "+2.0 dB");

    auto* used = processor.parameters.getParameter (VelkProcessor::bandId (3, "used"));
    used->setValueNotifyingHost (0.0f);
    editor.tick();
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (knobText (i), juce::String::fromUTF8 ("\u2013")) << i;
        EXPECT_FALSE (page.knobs[(size_t) i]->isEnabled()) << i;
    }
    EXPECT_FALSE (page.typeChoice.isEnabled());

    used->setValueNotifyingHost (1.0f);
    editor.tick();
    EXPECT_EQ (knobText (1), "+2.0 dB");
    EXPECT_TRUE (page.knobs[1]->isEnabled());
}

TEST (EqPanel, EveryControlWritesCompleteGestures)
{
    PanelRig rig ([] (VelkProcessor& p) { setBand (p, 2, { lowCut, 100.0f, 0.0f, 1.0f, 1 }); });
    auto& panel = *rig.panel;
    gesture::Ledger ledger (rig.processor);

    for (int i = 0; i < 7; ++i)
    {
        if (! panel.knobs[(size_t) i]->isEnabled())
        {
            rig.processor.setParam (VelkProcessor::bandId (2, "type"), (float) bell);
            panel.refresh();
        }
        pressAndDrag (*panel.knobs[(size_t) i], 30.0f);
        release (*panel.knobs[(size_t) i], 30.0f);
        static_cast<juce::Component&> (panel.knobs[(size_t) i]->slider)
            .mouseDoubleClick (mouse::event (panel.knobs[(size_t) i]->slider, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    }
    rig.processor.setParam (VelkProcessor::bandId (2, "type"), (float) lowCut);
    panel.refresh();
    panel.typeChoice.box.setSelectedId (highCut + 1, juce::sendNotificationSync);
    panel.refresh();
    panel.slopeChoice.box.setSelectedId (5, juce::sendNotificationSync);
    panel.placeChoice.box.setSelectedId (4, juce::sendNotificationSync);
    click (panel.onButton);
    click (panel.onButton);
    for (auto& segment : panel.scaleSelector->buttons)
        click (*segment);
    click (panel.bandButtons[6]);
    click (panel.deleteButton);

    EXPECT_EQ (raw (rig.processor, 2, "type"), (float) highCut);
    EXPECT_EQ (raw (rig.processor, 2, "slope"), 4.0f);
    EXPECT_EQ (raw (rig.processor, 2, "place"), 3.0f);
    EXPECT_EQ (params::raw (rig.processor, "eq_scale"), 3.0f);
    EXPECT_EQ (raw (rig.processor, 6, "used"), 0.0f); // made and deleted
    for (const char* s : { "freq", "gain", "q", "range", "thresh", "attack", "release" })
        EXPECT_GE (ledger.of (VelkProcessor::bandId (2, s)).begins, 2) << s; // the drag and the reset
    EXPECT_GT (ledger.totalChanges(), 20);
    EXPECT_TRUE (ledger.balanced()) << ledger.report();
}

TEST (EqPanelGestures, KnobDragOutlivingItsBindingClosesItsGesture)
{
    struct Ending
    {
        const char* name;
        std::function<void (PanelRig&)> rebind;
        int boundAfter; // the band the knob follows after the release, -1 for none
    };
    const Ending endings[] = {
        { "another band selected on the display", [] (PanelRig& r)
          {
              r.panel->display.selected = 5;
              r.panel->display.onSelect (5);
          }, 5 },
        { "another band's button", [] (PanelRig& r) { click (r.panel->bandButtons[5]); }, 5 },
        { "host clears the band", [] (PanelRig& r)
          {
              r.ledger->asHost ([&] { r.processor.parameters.getParameter (VelkProcessor::bandId (1, "used"))->setValueNotifyingHost (0.0f); });
              r.panel->refresh();
          }, -1 },
        { "cleared and back within the drag", [] (PanelRig& r)
          {
              auto* used = r.processor.parameters.getParameter (VelkProcessor::bandId (1, "used"));
              r.ledger->asHost ([&] { used->setValueNotifyingHost (0.0f); });
              r.panel->refresh();
              r.ledger->asHost ([&] { used->setValueNotifyingHost (1.0f); });
              r.panel->refresh();
          }, 1 },
    };

    for (auto& e : endings)
    {
        SCOPED_TRACE (e.name);
        PanelRig rig ([] (VelkProcessor& p)
        {
            setBand (p, 1, { bell, 1000.0f, 2.0f });
            setBand (p, 5, { bell, 4000.0f, -3.0f });
        });
        auto& panel = *rig.panel;
        rig.ledger = std::make_unique<gesture::Ledger> (rig.processor);
        auto& ledger = *rig.ledger;
        auto& knob = *panel.knobs[1]; // Gain

        pressAndDrag (knob, 40.0f);
        ASSERT_EQ (ledger.of (VelkProcessor::bandId (1, "gain")).open, 1);
        const float band5Gain = raw (rig.processor, 5, "gain");

        e.rebind (rig);
        EXPECT_EQ (ledger.of (VelkProcessor::bandId (1, "gain")).open, 0);

        // The rest of the drag writes nothing, and its release closes nothing it did not open.
        release (knob, 40.0f);
        EXPECT_EQ (raw (rig.processor, 5, "gain"), band5Gain);
        EXPECT_TRUE (ledger.balanced()) << ledger.report();

        // Afterwards the knob follows the band that is selected now.
        if (e.boundAfter >= 0)
        {
            ASSERT_NE (knob.attachment, nullptr);
            EXPECT_EQ (knob.slider.getValue(), raw (rig.processor, e.boundAfter, "gain"));
            const float before = raw (rig.processor, e.boundAfter, "gain");
            pressAndDrag (knob, 20.0f);
            release (knob, 20.0f);
            EXPECT_NE (raw (rig.processor, e.boundAfter, "gain"), before);
        }
        else
        {
            EXPECT_EQ (knob.attachment, nullptr);
        }
        EXPECT_TRUE (ledger.balanced()) << ledger.report();
    }
}

TEST (EqPanelGestures, PageClosedMidDragClosesEveryGesture)
{
    PanelRig rig ([] (VelkProcessor& p) { setBand (p, 0, { bell, 1000.0f, 2.0f }); });
    gesture::Ledger ledger (rig.processor);

    // A knob and the display dragged at once (two pointers), then the page goes.
    pressAndDrag (*rig.panel->knobs[0], 25.0f);
    auto& display = rig.panel->display;
    const auto node = display.nodePosition (0);
    display.mouseDown (mouse::event (display, node, node, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier)));
    display.mouseDrag (mouse::event (display, node.translated (0.0f, -20.0f), node));
    EXPECT_EQ (ledger.of (VelkProcessor::bandId (0, "freq")).open, 1);
    EXPECT_EQ (ledger.of (VelkProcessor::bandId (0, "range")).open, 1);

    rig.panel.reset();
    EXPECT_TRUE (ledger.balanced()) << ledger.report();
}

TEST (EqPanel, NodesUnderTheLevelScaleAreReachedAndSeenWhereTheyAreDrawn)
{
    // The level scale's buttons lie over the plot's top right corner. A node drawn there, at any
    // frequency and any scale, takes the press at its centre (and so the drag, wheel,
    // double-click and right-click that follow it), is seen over the buttons, and its bubble
    // stays clear of them; the buttons take the mouse wherever no node lies.
    PanelRig rig ([] (VelkProcessor& p) { setBand (p, 0, { bell, 1000.0f, 0.0f }); });
    auto& panel = *rig.panel;
    panel.setVisible (true); // as on its editor: the mouse finds only what is shown
    auto& display = panel.display;
    auto& selector = *panel.scaleSelector;
    ASSERT_EQ (selector.buttons.size(), (size_t) 4);
    const double W = display.getWidth() - 42.0, H = display.getHeight() - 22.0;
    const double scales[] = { 6.0, 12.0, 24.0, 30.0 };

    // Where the node of band 0 is drawn, worked out here.
    auto nodeCentre = [&] (double S)
    {
        const double x = 1.0 + W * std::log ((double) raw (rig.processor, 0, "freq") / 10.0) / std::log (3000.0);
        const double y = 1.0 + H / 2.0 - (double) raw (rig.processor, 0, "gain") / S * (H / 2.0 - 14.0);
        return juce::Point<float> ((float) x, (float) std::clamp (y, 10.0, H - 8.0));
    };
    auto set = [&] (const char* suffix, double value) { rig.processor.setParam (VelkProcessor::bandId (0, suffix), (float) value); };

    for (int choice = 0; choice < 4; ++choice)
    {
        const double S = scales[choice];
        SCOPED_TRACE ("+-" + juce::String (S) + " dB");
        rig.processor.setParam ("eq_scale", (float) choice);
        for (int k = 0; k <= 80; ++k)
        {
            const double hz = 10.0 * std::pow (3000.0, k / 80.0);
            // From the top edge down to below the buttons.
            for (double row : { 10.0, 16.0, 22.0, 28.0, 34.0 })
            {
                set ("freq", hz);
                set ("gain", std::min (30.0, S * (1.0 + H / 2.0 - row) / (H / 2.0 - 14.0)));
                const auto centre = nodeCentre (S);
                auto* target = panel.getComponentAt (centre);
                ASSERT_EQ (target, &display) << hz << " Hz, row " << row;

                // The press starts the node's drag there, and the release ends it.
                const auto at = display.getLocalPoint (&panel, centre);
                display.mouseDown (mouse::event (display, at, at));
                EXPECT_EQ (display.dragBand, 0);
                display.mouseUp (mouse::event (display, at, at, {}));

                // Its bubble lies in the plot, clear of the buttons.
                const auto bubble = display.bubbleBounds (0);
                EXPECT_FALSE (bubble.intersects (selector.getBounds().toFloat())) << hz << " Hz, row " << row;
                EXPECT_TRUE (juce::Rectangle<float> (1.0f, 1.0f, (float) W, (float) H).contains (bubble));
            }
        }

        // A +6 dB high shelf at 8 kHz at +-6 dB, say: seen over the buttons, its bubble where
        // its bounds say.
        set ("freq", 8000.0);
        set ("gain", S);
        const auto centre = nodeCentre (S);
        ASSERT_TRUE (selector.getBounds().toFloat().contains (centre));
        display.hover = 0;
        const auto image = pixels::snapshot (panel);
        display.hover = -1;
        EXPECT_EQ (image.getPixelAt ((int) centre.x + 4, (int) centre.y - 4), EqDisplay::bandColour (0))
            << image.getPixelAt ((int) centre.x + 4, (int) centre.y - 4).toString();
        const auto bubble = display.bubbleBounds (0);
        EXPECT_TRUE (pixels::near (image.getPixelAt ((int) bubble.getX() + 5, (int) bubble.getCentreY()), juce::Colour (0xff061430), 12))
            << image.getPixelAt ((int) bubble.getX() + 5, (int) bubble.getCentreY()).toString();

        // Every button takes a press where no node lies, with the node there and without it.
        for (bool withNode : { true, false })
        {
            set ("used", withNode ? 1.0 : 0.0);
            for (int i = 0; i < 4; ++i)
            {
                auto& button = *selector.buttons[(size_t) i];
                const auto area = panel.getLocalArea (&button, button.getLocalBounds());
                // The point of the button farthest from the node.
                juce::Point<int> far = area.getCentre();
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                        if (centre.getDistanceFrom ({ (float) x, (float) y }) > centre.getDistanceFrom (far.toFloat()))
                            far = { x, y };
                ASSERT_GT (centre.getDistanceFrom (far.toFloat()), 15.0f);
                ASSERT_EQ (panel.getComponentAt (far), &button) << i;

                rig.processor.setParam ("eq_scale", (float) ((i + 1) % 4));
                const auto p = button.getLocalPoint (&panel, far).toFloat();
                static_cast<juce::Component&> (button).mouseDown (mouse::event (button, p, p));
                static_cast<juce::Component&> (button).mouseUp (mouse::event (button, p, p, {}));
                EXPECT_EQ (rig.processor.params().eqScale->getIndex(), i);
            }
            rig.processor.setParam ("eq_scale", (float) choice);
        }
        set ("used", 1.0);
    }
}
