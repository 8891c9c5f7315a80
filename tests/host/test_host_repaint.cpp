// What the built plugin's editor shows after a click, through the X server: it must be what the
// same editor shows when it paints itself whole, whatever pieces the toolkit painted first. No
// audio runs and the analyser is off, so nothing else moves and nothing repaints the editor
// whole by chance. Runs under xvfb-run (ctest HostPlugin.EditorsRepaintOnScreen).

#include "engine/Modules.h"
#include "tests/host/HostedParameters.h"
#include "tests/host/PluginHost.h"
#include "tests/host/ShownEditor.h"
#include "tests/host/StillShot.h"
#include "tests/host/XRemap.h"
#include "tests/host/XScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace hosttest;

namespace
{
/** How many pixels of two shots of one place differ at all, outside an area of the screen. A
    clicked button keeps the keyboard focus, which the toolkit draws more saturated, until the
    window loses it (as an unmapped window does) or another control takes it: the level scale's
    buttons are left out of the comparisons for that. */
size_t differing (const Shot& a, const Shot& b, juce::Rectangle<int> leftOut = {})
{
    if (a.pixels.size() != b.pixels.size() || a.x != b.x || a.y != b.y)
        return std::max (a.pixels.size(), b.pixels.size()) + 1;
    size_t n = 0;
    for (int j = 0; j < a.height; ++j)
        for (int i = 0; i < a.width; ++i)
        {
            const auto k = (size_t) (j * a.width + i);
            n += a.pixels[k] != b.pixels[k] && ! leftOut.contains (a.x + i, a.y + j) ? 1 : 0;
        }
    return n;
}

/** The level scale's four buttons on the screen. */
juce::Rectangle<int> scaleButtons (const ScreenMapping& map)
{
    const auto first = design::eqScaleButton (0), last = design::eqScaleButton (3);
    return map.toScreen (layout::Box { first.x, first.y, last.right() - first.x, first.h });
}

/** A hosted instance with no audio running, the analyser off, its editor shown at the design's
    size. JUCE's LV2 host hands a value to the plugin with the next block: a few silent blocks
    carry it, then nothing plays. */
struct QuietEditor
{
    explicit QuietEditor (Format f) : format (f), instance (PluginHost::get().create (f))
    {
        if (instance == nullptr)
            return;
        prepare (*instance);
        auto byId = parametersById (f, *instance);
        byId.at ("analyzer")->setValueNotifyingHost (0.0f); // "Aus", the first choice
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
        }
        shown = std::make_unique<ShownEditor> (f, *instance, juce::Point<int> { 10, 10 }, layout::designWidth);
    }

    ~QuietEditor()
    {
        shown.reset();
        if (instance != nullptr)
            instance->releaseResources();
    }

    Format format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<ShownEditor> shown;
};


/** The screen and an editor with no audio running and the analyser off, for each test. */
class EditorsRepaintOnScreen : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty()) << "ctest runs this under xvfb-run";
        screen = std::make_unique<XScreen>();
        ASSERT_TRUE (screen->isUsable()) << "no XTest on this display";
        quiet = std::make_unique<QuietEditor> (GetParam());
        ASSERT_NE (quiet->shown, nullptr);
        ASSERT_NE (quiet->shown->editor, nullptr);
    }

    std::unique_ptr<XScreen> screen;
    std::unique_ptr<QuietEditor> quiet;
};
} // namespace

TEST_P (EditorsRepaintOnScreen, LevelScaleButtonsRedrawTheWholeDisplay)
{
    auto& screen = *this->screen;
    const auto map = quiet->shown->mapping();
    const auto display = map.toScreen (layout::Box { layout::page.x, layout::page.y, layout::page.w, 340 });
    ASSERT_TRUE (pumpUntil ([&] { return screen.grab (display).isPainted(); })) << "the equaliser's display was not painted";

    // The page shown anew: another page, then the equaliser's again, which paints it whole.
    const auto shownAnew = [&]
    {
        screen.click (map.toScreen (design::tileBody (modules::gate)));
        stillShot (screen, display);
        screen.click (map.toScreen (design::tileBody (modules::eq)));
        rest (screen);
        return stillShot (screen, display);
    };

    for (const int button : { 0, 2, 3, 1 }) // 6, 24, 30 and back to 12 dB
    {
        SCOPED_TRACE ("scale button " + std::to_string (button));
        const auto before = stillShot (screen, display);
        screen.click (map.toScreen (design::centreOf (design::eqScaleButton (button))));
        rest (screen);
        const auto clicked = stillShot (screen, display);
        EXPECT_GT (differing (clicked, before), 0u) << "the click changed nothing on the screen";
        const auto anew = shownAnew();
        EXPECT_EQ (differing (clicked, anew, scaleButtons (map)), 0u) << "the display still shows pieces of the previous scale";
        if (differing (clicked, anew, scaleButtons (map)) != 0)
        {
            const auto name = std::string (formatName (GetParam())) + "_scale_" + std::to_string (button);
            saveShot (clicked, name + "_clicked");
            saveShot (anew, name + "_shown_anew");
        }
    }
}

TEST_P (EditorsRepaintOnScreen, AWindowMappedAgainShowsWhatItShowed)
{
    // The X server asks a window that was unmapped and mapped again to paint itself whole: after
    // each action, that must change nothing.
    auto& screen = *this->screen;
    const auto map = quiet->shown->mapping();
    const auto whole = map.toScreen (layout::Box { 0, 0, layout::designWidth, layout::designHeight });
    ASSERT_TRUE (pumpUntil ([&] { return screen.grab (map.toScreen (layout::meters, 2)).isPainted(); }));

    struct Action
    {
        const char* name;
        std::function<void()> act;
    };
    const Action actions[] = {
        { "level scale 24 dB", [&] { screen.click (map.toScreen (design::centreOf (design::eqScaleButton (2)))); } },
        { "a band made by a double-click", [&] { screen.doubleClick (map.toScreen (design::Point { design::eqX (1000.0), design::eqPlot.centreY() })); } },
        { "level scale 6 dB", [&] { screen.click (map.toScreen (design::centreOf (design::eqScaleButton (0)))); } },
        { "the equaliser switched off", [&] { screen.click (map.toScreen (design::tileSwitch (modules::eq))); } },
        { "the compressor's page", [&] { screen.click (map.toScreen (design::tileBody (modules::comp))); } },
        { "the track assistant", [&] { screen.click (map.toScreen (design::centreOf (layout::trackButton))); } },
    };
    for (const auto& a : actions)
    {
        SCOPED_TRACE (a.name);
        a.act();
        rest (screen);
        const auto after = stillShot (screen, whole);
        ASSERT_TRUE (unmapAndMapWindowAt (whole.getCentre()));
        ASSERT_TRUE (pumpUntil ([&] { return screen.grab (map.toScreen (layout::meters, 2)).isPainted(); }))
            << "the window did not come back";
        const auto again = stillShot (screen, whole);
        EXPECT_EQ (differing (after, again, scaleButtons (map)), 0u) << "the window showed what a whole paint does not";
        if (differing (after, again, scaleButtons (map)) != 0)
        {
            const auto name = std::string (formatName (GetParam())) + "_" + juce::String (a.name).replace (" ", "_").toStdString();
            saveShot (after, name + "_after");
            saveShot (again, name + "_mapped_again");
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, EditorsRepaintOnScreen, testing::Values (Format::vst3, Format::lv2),
                          [] (const testing::TestParamInfo<Format>& cell) { return std::string (formatName (cell.param)); });
