// The points the hosted test clicks through the X server, checked here against a real editor at
// its design size: each must land on the control it is meant for, and do what that control does.
// A layout change that moves a control breaks this test by name, not the hosted one by a click
// into nothing.

#include "engine/VelkProcessor.h"
#include "tests/support/EditorRig.h"
#include "tests/support/Mouse.h"
#include "tests/host/DesignPoints.h"
#include "ui/EqPanel.h"
#include "ui/OutputAndUnmaskPanels.h"
#include "ui/VelkEditor.h"
#include "ui/assistants/MixPanel.h"
#include "ui/assistants/MixPanelRows.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
juce::Point<float> at (design::Point p) { return { (float) p.x, (float) p.y }; }

/** The editor's content at its design size: its coordinates are design units. */
struct DesignEditor : rig::EditorRig
{
    DesignEditor() { editor().setSize (layout::designWidth, layout::designHeight); }

    juce::Component& content() { return editor().getContent(); }
    juce::Component* hit (design::Point p) { return content().getComponentAt (at (p)); }

    /** A press and release at a design point, delivered to the component found there. */
    void click (design::Point p)
    {
        auto* target = hit (p);
        ASSERT_NE (target, nullptr);
        const auto local = target->getLocalPoint (&content(), at (p));
        target->mouseDown (mouse::event (*target, local, local));
        target->mouseUp (mouse::event (*target, local, local));
    }
};
} // namespace

TEST (DesignPoints, LevelScaleButtonsSetTheEqualisersScale)
{
    DesignEditor d;
    d.editor().selectModule (modules::eq);
    auto& buttons = dynamic_cast<EqPanel&> (d.editor().getPanel (modules::eq)).scaleSelector->buttons;
    ASSERT_EQ (buttons.size(), 4u);
    for (int i : { 3, 0, 2, 1 })
    {
        SCOPED_TRACE (i);
        const auto box = design::eqScaleButton (i);
        EXPECT_EQ (d.hit (design::centreOf (box)), buttons[(size_t) i].get());
        EXPECT_EQ (d.content().getLocalArea (buttons[(size_t) i].get(), buttons[(size_t) i]->getLocalBounds()),
                   juce::Rectangle<int> (box.x, box.y, box.w, box.h));
    }
}

TEST (DesignPoints, TilesSelectTheirPagesAndSwitchesTurnTheirModules)
{
    DesignEditor d;
    ASSERT_EQ (d.editor().getWidth(), layout::designWidth);

    for (int i = 0; i < layout::tiles::count; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (d.hit (design::tileBody (i)), &d.editor().getStrip());
        EXPECT_EQ (d.hit (design::tileTop (i)), &d.editor().getStrip());

        const bool wasOn = d.processor.isModuleOn (i);
        d.click (design::tileBody (i));
        EXPECT_EQ (d.editor().getCurrentModule(), i);
        EXPECT_EQ (d.processor.isModuleOn (i), wasOn) << "a click beside the switch must leave the module as it was";
    }

    for (int i = 0; i < layout::tiles::switchable; ++i)
    {
        SCOPED_TRACE (i);
        d.editor().selectModule (modules::mix);
        const bool wasOn = d.processor.isModuleOn (i);
        d.click (design::tileSwitch (i));
        EXPECT_EQ (d.processor.isModuleOn (i), ! wasOn);
        EXPECT_EQ (d.editor().getCurrentModule(), modules::mix) << "the switch must not select the page";
    }
}

TEST (DesignPoints, HeaderButtonsSitWhereTheLayoutSays)
{
    DesignEditor d;
    EXPECT_EQ (d.hit (design::centreOf (layout::trackButton)), &d.editor().getTrackButton());
    EXPECT_EQ (d.hit (design::centreOf (layout::mixButton)), &d.editor().getMixButton());

    d.click (design::centreOf (layout::trackButton));
    EXPECT_TRUE (d.editor().getOverlay().isVisible());
}

TEST (DesignPoints, KnobDialsOfTheKnobPagesSitWhereTheLayoutSays)
{
    DesignEditor d;
    // The pages whose knobs get their full 110 units: gate, transient shaper, saturation, output.
    for (int page : { 0, 3, 4, 6 })
    {
        d.editor().selectModule (page);
        auto& panel = dynamic_cast<KnobPanel&> (d.editor().getPanel (page));
        for (size_t i = 0; i < panel.knobs.size(); ++i)
        {
            SCOPED_TRACE (juce::String (page) + " " + juce::String ((int) i));
            auto& slider = panel.knobs[i]->slider;
            EXPECT_EQ (d.hit (design::pageKnobDial ((int) i)), &slider);
            // The middle of the dial as the look draws it: the slider's area above its value box.
            const auto dial = d.content().getLocalArea (&slider, slider.getLocalBounds().withTrimmedBottom (18)).toDouble();
            EXPECT_NEAR (dial.getCentreX(), design::pageKnobDial ((int) i).x, 0.5);
            EXPECT_NEAR (dial.getCentreY(), design::pageKnobDial ((int) i).y, 0.5);
            // The whole knob, which the hosted test watches for the value it shows.
            const auto box = design::pageKnob ((int) i);
            EXPECT_EQ (d.content().getLocalArea (panel.knobs[i].get(), panel.knobs[i]->getLocalBounds()),
                       juce::Rectangle<int> (box.x, box.y, box.w, box.h));
        }
    }
}

TEST (DesignPoints, UnmaskTargetListSitsWhereTheLayoutSays)
{
    DesignEditor d;
    d.editor().selectModule (modules::unmask);
    auto& box = dynamic_cast<UnmaskPanel&> (d.editor().getPanel (modules::unmask)).targetBox;
    const auto b = design::unmaskTargetBox;
    EXPECT_EQ (d.content().getLocalArea (&box, box.getLocalBounds()), juce::Rectangle<int> (b.x, b.y, b.w, b.h));
    auto* hit = d.hit (design::centreOf (b));
    EXPECT_TRUE (hit == &box || box.isParentOf (hit)) << "a click there does not reach the list";
}

TEST (DesignPoints, EqualiserPlotAndItsFrequencyAxis)
{
    DesignEditor d;
    d.editor().selectModule (modules::eq);
    auto& display = dynamic_cast<EqPanel&> (d.editor().getPanel (modules::eq)).display;

    // The plot as the display has it, in design units.
    const auto plot = d.content().getLocalArea (&display, display.plotArea());
    EXPECT_FLOAT_EQ (plot.getX(), (float) design::eqPlot.x);
    EXPECT_FLOAT_EQ (plot.getY(), (float) design::eqPlot.y);
    EXPECT_FLOAT_EQ (plot.getWidth(), (float) design::eqPlot.w);
    EXPECT_FLOAT_EQ (plot.getHeight(), (float) design::eqPlot.h);

    for (double hz : { 20.0, 100.0, 1000.0, 12000.0 })
    {
        SCOPED_TRACE (hz);
        const design::Point p { design::eqX (hz), design::eqPlot.centreY() };
        EXPECT_EQ (d.hit (p), &display);
        const auto local = display.getLocalPoint (&d.content(), at (p));
        EXPECT_NEAR (display.frequencyAtX (local.x) / hz, 1.0, 1e-4);
        EXPECT_NEAR (design::eqHz (p.x) / hz, 1.0, 1e-9);
    }
}

TEST (DesignPoints, MixListRowSwitchesBelongToTheirInstances)
{
    DesignEditor d;
    VelkProcessor other;
    rig::prepare (other, 48000.0, 512);

    d.editor().selectModule (modules::mix);
    auto& panel = dynamic_cast<MixPanel&> (d.editor().getPanel (modules::mix));
    panel.rebuildRows();
    ASSERT_GE (panel.rowList->rows.size(), 2u);

    for (size_t row = 0; row < panel.rowList->rows.size(); ++row)
    {
        SCOPED_TRACE (row);
        EXPECT_EQ (d.hit (design::mixIncludeSwitch ((int) row)), &panel.rowList->rows[row]->includeToggle);
    }

    EXPECT_EQ (d.hit (design::centreOf (design::mixStageButton)), &panel.stageButton);

    // The second row is the other instance: its switch acts on it alone.
    ASSERT_EQ (panel.rowList->rows[1]->processor, &other);
    d.click (design::mixIncludeSwitch (1));
    EXPECT_FALSE (other.params().mixInclude->get());
    EXPECT_TRUE (d.processor.params().mixInclude->get());
}
