// The built plugin's editor in real top-level windows, driven through the X server: clicks aimed
// from the editor's design rectangles and the window's scale, what the hosted parameters report
// afterwards, and what the screen shows. Runs under xvfb-run (ctest HostPlugin.Editors).

#include "engine/Modules.h"
#include "tests/host/HostedParameters.h"
#include "tests/host/PluginHost.h"
#include "tests/host/ShownEditor.h"
#include "tests/host/AudioThread.h"
#include "tests/host/StillShot.h"
#include "tests/host/XScreen.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <cmath>
#include <thread>
#include <tuple>

using namespace hosttest;

namespace
{
bool noDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty(); }

/** The plain value of a hosted parameter, by its plugin ID. */
struct Values
{
    Values (Format f, juce::AudioPluginInstance& instance) : format (f), byId (parametersById (f, instance)) {}

    juce::AudioProcessorParameter& operator[] (const std::string& id) { return *byId.at (id); }

    float plainValue (const std::string& id)
    {
        for (const auto& e : expectedParameters())
            if (e.id == id)
                return plain (e, byId.at (id)->getValue(), format == Format::lv2);
        ADD_FAILURE() << "no parameter " << id;
        return 0.0f;
    }

    /** The first equaliser band marked used, 1 ... 8, or 0. */
    int firstUsedBand()
    {
        for (int band = 1; band <= 8; ++band)
            if (byId.at ("eq_b" + std::to_string (band) + "_used")->getValue() > 0.5f)
                return band;
        return 0;
    }

    Format format;
    std::map<std::string, juce::AudioProcessorParameter*> byId;
};

} // namespace

namespace hosttest
{
/** Shots to compare are taken with the pointer away from the editors: no hover marks, no tooltips. */
void rest (XScreen& screen)
{
    screen.moveTo (screen.screenSize().getBottomRight() - juce::Point<int> (2, 2));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

/** A shot of a place once it has stopped changing: the same pixels through a quiet spell while
    the message loop runs. The editors paint on their timers, and on a loaded machine a repaint
    can land long after what caused it; a shot taken at a fixed time after a click may show a
    picture on its way out, and a later comparison with it fail for a change that was finished. */
Shot stillShot (XScreen& screen, juce::Rectangle<int> area, int quietMs, int timeoutMs)
{
    auto last = screen.grab (area);
    auto since = juce::Time::getMillisecondCounter();
    const bool still = pumpUntil (
        [&]
        {
            auto next = screen.grab (area);
            const auto now = juce::Time::getMillisecondCounter();
            if (next.pixels != last.pixels)
            {
                last = std::move (next);
                since = now;
                return false;
            }
            return now - since >= (juce::uint32) quietMs;
        },
        timeoutMs);
    if (! still)
        ADD_FAILURE() << "the screen at " << area.toString() << " did not come to rest";
    return last;
}

void saveShot (const Shot& shot, const std::string& name)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("screen");
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (shot.toImage(), out);
}
} // namespace hosttest

namespace
{


class EditorsOnScreen : public testing::TestWithParam<std::tuple<Format, int>>
{
protected:
    Format format() const { return std::get<0> (GetParam()); }
    int width() const { return std::get<1> (GetParam()); }
    std::string label() const { return std::string (formatName (format())) + "_" + std::to_string (width()); }
};
} // namespace

namespace
{
/** A window of the test's own, of one colour, that counts what the toolkit made of the clicks
    the server sent it. */
class Probe : public juce::Component
{
public:
    Probe()
    {
        setOpaque (true);
        setBounds (100, 100, 200, 200);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseDoubleClick (const juce::MouseEvent&) override { ++doubleClicks; }

    juce::Colour colour { juce::Colours::red };
    int presses = 0, doubleClicks = 0;
};

/** The pixel at the probe's middle once its window is on the screen and painted in its colour. */
bool probeShown (XScreen& screen, Probe& probe)
{
    const auto middle = probe.getScreenBounds().getCentre();
    return pumpUntil ([&]
                      {
                          return screen.innermostWindowAt (middle) == probe.getScreenBounds()
                                 && screen.grab ({ middle.x, middle.y, 1, 1 }).at (middle.x, middle.y) == (probe.colour.getARGB() & 0xffffffu);
                      });
}
} // namespace

// The screen tests' own means, on a window of the test's own with the message loop held up the
// way a sanitized editor's repaints hold it up on a loaded machine.
TEST (EditorsOnScreenHarness, DoubleClickCountsWhileTheMessageLoopIsSlow)
{
    if (noDisplay())
        GTEST_SKIP() << "needs an X server; ctest runs this under xvfb-run";
    XScreen screen;
    ASSERT_TRUE (screen.isUsable());
    Probe probe;
    ASSERT_TRUE (probeShown (screen, probe));

    // A timer's work takes a quarter of a second each time the message loop runs: events sent
    // between two turns of the loop would be stamped that far apart.
    struct Slow : juce::Timer
    {
        void timerCallback() override { juce::Thread::sleep (250); }
    } slow;
    slow.startTimer (10);
    screen.doubleClick (probe.getScreenBounds().getCentre());
    slow.stopTimer();
    EXPECT_TRUE (pumpUntil ([&] { return probe.presses == 2; })) << probe.presses << " presses";
    EXPECT_EQ (probe.doubleClicks, 1);
}

TEST (EditorsOnScreenHarness, StillShotWaitsForALateRepaint)
{
    if (noDisplay())
        GTEST_SKIP() << "needs an X server; ctest runs this under xvfb-run";
    XScreen screen;
    ASSERT_TRUE (screen.isUsable());
    Probe probe;
    ASSERT_TRUE (probeShown (screen, probe));

    // The change reaches the screen a while after it was made, as an editor painting on its
    // timer may show it late: the shot is of the window as it ends up. (The quiet spell asked
    // for here outlasts the delay by far, so that a loaded machine's late timer still falls
    // inside it.)
    juce::Component::SafePointer<Probe> late (&probe);
    juce::Timer::callAfterDelay (300, [late]
                                 {
                                     if (late != nullptr)
                                     {
                                         late->colour = juce::Colours::lime;
                                         late->repaint();
                                     }
                                 });
    const auto area = probe.getScreenBounds().reduced (20);
    const auto shot = stillShot (screen, area, 1500);
    EXPECT_EQ (shot.at (area.getCentreX(), area.getCentreY()), 0x00ff00u);
}

TEST_P (EditorsOnScreen, ClicksReachTheControlsTheyAimAt)
{
    if (noDisplay())
        GTEST_SKIP() << "needs an X server; ctest runs this under xvfb-run";
    XScreen screen;
    ASSERT_TRUE (screen.isUsable()) << "no XTest on this display";
    ASSERT_GE (screen.screenSize().getWidth(), width() + 20) << "the virtual screen is too small for the editor";

    auto instance = PluginHost::get().create (format());
    ASSERT_NE (instance, nullptr);
    prepare (*instance);
    Values values (format(), *instance);

    AudioThread audio (*instance);
    ShownEditor shown (format(), *instance, { 10, 10 }, width());
    ASSERT_NE (shown.editor, nullptr);
    ASSERT_EQ (shown.editor->getWidth(), width());
    ASSERT_EQ (shown.editor->getHeight(), heightFor (width()));
    const auto map = shown.mapping();

    // The plugin's window fills the host's: its far corner (the meters) is painted too.
    const auto whole = map.toScreen (layout::Box { 0, 0, layout::designWidth, layout::designHeight });
    const bool covered = pumpUntil ([&] { return screen.grab (map.toScreen (layout::meters, 2)).isPainted(); });
    saveShot (screen.grab (whole), label() + "_opened");
    ASSERT_TRUE (covered) << "the plugin's window does not cover the editor at " << width();

    const auto page = map.toScreen (layout::page, 2);

    const auto rest = [&] { hosttest::rest (screen); };
    const auto brightnessAt = [&] (design::Point p)
    {
        const auto s = map.toScreen (p);
        return Shot::brightness (screen.grab ({ s.x, s.y, 1, 1 }).at (s.x, s.y));
    };
    const auto tileLit = [&] (int tile) { return brightnessAt (design::tileTop (tile)) > brightnessAt (design::tileTop (tile == modules::gate ? modules::eq : modules::gate)); };

    // The equaliser's page opens first.
    ASSERT_TRUE (pumpUntil ([&] { return tileLit (modules::eq); })) << "the equaliser's tile is not shown selected";
    rest();
    const auto eqPage = stillShot (screen, page);

    // A tile shows its page: its tile lights up and the page changes.
    screen.click (map.toScreen (design::tileBody (modules::gate)));
    EXPECT_TRUE (pumpUntil ([&] { return tileLit (modules::gate); })) << "the gate's tile did not light up";
    EXPECT_TRUE (pumpUntil ([&] { return screen.grab (page).differenceTo (eqPage) > 0.1; })) << "the gate's page did not show";
    EXPECT_GT (values.plainValue ("eq_on"), 0.5f) << "a click on a tile's name must not switch";

    screen.click (map.toScreen (design::tileBody (modules::eq)));
    EXPECT_TRUE (pumpUntil ([&] { return tileLit (modules::eq); }));
    rest();
    EXPECT_TRUE (pumpUntil ([&] { return screen.grab (page).differenceTo (eqPage) < 0.02; }))
        << "the equaliser's page did not come back";

    // A module switch turns its module off (the host sees it) and the strip shows it.
    const auto switchBrightness = [&] { return brightnessAt (design::tileSwitch (modules::eq)); };
    const int litSwitch = switchBrightness();
    screen.click (map.toScreen (design::tileSwitch (modules::eq)));
    EXPECT_TRUE (pumpUntil ([&] { return values.plainValue ("eq_on") < 0.5f; })) << "the equaliser's switch did not reach the host";
    EXPECT_TRUE (pumpUntil ([&] { return switchBrightness() < litSwitch / 2; })) << "the switch was not drawn off";
    EXPECT_TRUE (tileLit (modules::eq)) << "a click on the switch must not select another page";
    screen.click (map.toScreen (design::tileSwitch (modules::eq)));
    EXPECT_TRUE (pumpUntil ([&] { return values.plainValue ("eq_on") > 0.5f; }));

    // A double-click on the equaliser's plot makes a band where it was clicked.
    ASSERT_EQ (values.firstUsedBand(), 0);
    const auto target = map.toScreen (design::Point { design::eqX (1000.0), design::eqPlot.centreY() });
    screen.doubleClick (target);
    ASSERT_TRUE (pumpUntil ([&] { return values.firstUsedBand() > 0; })) << "the double-click made no band";
    const auto band = "eq_b" + std::to_string (values.firstUsedBand()) + "_";
    // The frequency under the clicked pixel; the toolkit takes the pixel's corner, the axis is exact.
    const double clickedHz = design::eqHz ((target.x - map.originX) / map.scale);
    EXPECT_NEAR ((double) values.plainValue (band + "freq") / clickedHz, 1.0, 0.01);
    EXPECT_NEAR ((double) values.plainValue (band + "freq") / 1000.0, 1.0, 0.02);
    EXPECT_NEAR (values.plainValue (band + "on"), 1.0f, 1e-6f);

    // The header button shows the track assistant over the page, and hides it again. The page
    // to come back is the one with the new band drawn and the pointer's marks gone from it, not
    // whatever the display had painted of them by a fixed time.
    rest();
    const auto beforeOverlay = stillShot (screen, page);
    screen.click (map.toScreen (design::centreOf (layout::trackButton)));
    EXPECT_TRUE (pumpUntil ([&] { return screen.grab (page).differenceTo (beforeOverlay) > 0.3; }))
        << "the track assistant did not show";
    saveShot (screen.grab (whole), label() + "_assistant");
    screen.click (map.toScreen (design::centreOf (layout::trackButton)));
    rest();
    EXPECT_TRUE (pumpUntil ([&] { return screen.grab (page).differenceTo (beforeOverlay) < 0.02; }))
        << "the track assistant did not go away";
    saveShot (screen.grab (whole), label() + "_assistant_closed");

    EXPECT_GT (audio.blocks(), 0);
    EXPECT_FALSE (audio.sawBadOutput());
}

INSTANTIATE_TEST_SUITE_P (FormatsAndWidths, EditorsOnScreen,
                          testing::Combine (testing::Values (Format::vst3, Format::lv2), testing::Values (825, 1100, 1650)),
                          [] (const testing::TestParamInfo<std::tuple<Format, int>>& cell)
                          { return std::string (formatName (std::get<0> (cell.param))) + "_" + std::to_string (std::get<1> (cell.param)); });

namespace
{
/** A host that gives the plugin's window a shape of its own choosing, off the design's ratio, as
    Ardour's VST3 window lets the user drag it to any. */
struct Shape
{
    int width, height;
};

void PrintTo (const Shape& shape, std::ostream* os) { *os << shape.width << " x " << shape.height; }

class EditorsOnScreenForcedShape : public testing::TestWithParam<std::tuple<Format, Shape>>
{
protected:
    Format format() const { return std::get<0> (GetParam()); }
    int width() const { return std::get<1> (GetParam()).width; }
    int height() const { return std::get<1> (GetParam()).height; }
};

/** The first component of a type among a component's descendants. */
template <typename Type>
Type* findDescendant (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* deeper = findDescendant<Type> (*child))
            return deeper;
    }
    return nullptr;
}
} // namespace

TEST_P (EditorsOnScreenForcedShape, EveryControlStaysOnTheScreen)
{
    if (noDisplay())
        GTEST_SKIP() << "needs an X server; ctest runs this under xvfb-run";
    XScreen screen;
    ASSERT_TRUE (screen.isUsable());
    const int w = width(), h = height();
    const std::string label = std::string ("forced_") + formatName (format()) + "_" + std::to_string (w) + "x" + std::to_string (h);

    auto instance = PluginHost::get().create (format());
    ASSERT_NE (instance, nullptr);
    prepare (*instance);
    Values values (format(), *instance);
    AudioThread audio (*instance);

    // The host's window, in the design's ratio and large enough to hold the forced shape.
    const int hostWidth = juce::jmax (w, (int) std::ceil (h * (double) layout::designWidth / layout::designHeight));
    ShownEditor shown (format(), *instance, { 10, 10 }, hostWidth);
    ASSERT_NE (shown.editor, nullptr);
    auto& editor = *shown.editor;

    // Then the plugin's window is given the shape. JUCE's LV2 host hands its own size to the
    // plugin as it is; its VST3 host would ask the plugin for one in its ratio first, so there
    // the shape goes to the window it embeds the plugin's in, which resizes the plugin's.
    if (format() == Format::lv2)
    {
        editor.setSize (w, h);
    }
    else
    {
        auto* embedding = findDescendant<juce::XEmbedComponent> (editor);
        ASSERT_NE (embedding, nullptr);
        embedding->setBounds (0, 0, w, h);
    }
    const auto window = juce::Rectangle<int> (editor.getScreenX(), editor.getScreenY(), w, h);
    ASSERT_TRUE (pumpUntil ([&] { return screen.innermostWindowAt (window.getPosition() + juce::Point<int> (5, 5)) == window; }))
        << "the plugin's window did not take the shape: " << screen.innermostWindowAt (window.getPosition() + juce::Point<int> (5, 5)).toString();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    const auto map = ScreenMapping::ofWindow (editor, editor.getScreenPosition(), w, h);
    rest (screen);

    // The design's far corner, the meters' bottom, is painted inside the window.
    const auto design = map.toScreen (layout::Box { 0, 0, layout::designWidth, layout::designHeight });
    EXPECT_TRUE (window.contains (design)) << design.toString() << " in " << window.toString();
    EXPECT_TRUE (pumpUntil ([&] { return screen.grab (map.toScreen (layout::meters, 2)).isPainted(); }));

    // What the design leaves of the window is the editor's background, not black.
    const auto below = window.withTop (design.getBottom() + 1).withTrimmedBottom (20);
    const auto beside = window.withLeft (design.getRight() + 1).withTrimmedRight (20);
    for (const auto& leftover : { below, beside })
        if (leftover.getWidth() > 4 && leftover.getHeight() > 4)
            EXPECT_TRUE (pumpUntil ([&] { return screen.grab (leftover).isPainted(); })) << leftover.toString();
    saveShot (screen.grab (window), label);

    // A control along the design's bottom takes its click: the gate's threshold knob, set to
    // the end of its range by the host, goes back to its default on a double-click.
    const auto brightnessAt = [&] (design::Point at)
    {
        const auto s = map.toScreen (at);
        return Shot::brightness (screen.grab ({ s.x, s.y, 1, 1 }).at (s.x, s.y));
    };
    screen.click (map.toScreen (design::tileBody (modules::gate)));
    ASSERT_TRUE (pumpUntil ([&] { return brightnessAt (design::tileTop (modules::gate)) > brightnessAt (design::tileTop (modules::eq)); }))
        << "the gate's tile did not light up";
    const auto knob = map.toScreen (design::pageKnob (0), 2);
    const auto knobAtDefault = stillShot (screen, knob);
    values["gate_thresh"].setValueNotifyingHost (0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return values.plainValue ("gate_thresh") < -79.0f; }));
    // JUCE's LV2 host hands the value to the plugin only with the next audio block, which a
    // loaded machine may hold back past the double-click: the knob is clicked once the plugin
    // drew the value, or the value could come after the reset and undo it.
    ASSERT_TRUE (pumpUntil ([&] { return screen.grab (knob).differenceTo (knobAtDefault) > 0.01; }))
        << "the plugin's knob did not show the host's value";
    screen.doubleClick (map.toScreen (design::pageKnobDial (0)));
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (values.plainValue ("gate_thresh") + 50.0f) < 0.5f; }))
        << "the threshold knob at the page's bottom did not take the double-click: " << values.plainValue ("gate_thresh");
    saveShot (screen.grab (window), label + "_reset");

    EXPECT_GT (audio.blocks(), 0);
    EXPECT_FALSE (audio.sawBadOutput());
}

INSTANTIATE_TEST_SUITE_P (FormatsAndShapes, EditorsOnScreenForcedShape,
                          testing::Combine (testing::Values (Format::vst3, Format::lv2),
                                            testing::Values (Shape { 1500, 760 }, Shape { 1100, 900 })),
                          [] (const testing::TestParamInfo<std::tuple<Format, Shape>>& cell)
                          {
                              const auto shape = std::get<1> (cell.param);
                              return std::string (formatName (std::get<0> (cell.param))) + "_" + std::to_string (shape.width)
                                     + "x" + std::to_string (shape.height);
                          });

namespace
{
class EditorsOfTwoInstances : public testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (EditorsOfTwoInstances, MixPageOfOneShowsTheOtherAndEitherClosesCleanly)
{
    if (noDisplay())
        GTEST_SKIP() << "needs an X server; ctest runs this under xvfb-run";
    XScreen screen;
    ASSERT_TRUE (screen.isUsable());
    const auto format = GetParam();
    constexpr int width = 825;

    auto a = PluginHost::get().create (format);
    auto b = PluginHost::get().create (format);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    for (auto* i : { a.get(), b.get() })
        prepare (*i);
    Values va (format, *a), vb (format, *b);
    ASSERT_GT (va.plainValue ("mix_include"), 0.5f);
    ASSERT_GT (vb.plainValue ("mix_include"), 0.5f);

    juce::Random noiseA (1), noiseB (2);
    const auto noise = [] (juce::Random& rng)
    {
        return [&rng] (juce::AudioBuffer<float>& buffer)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, 0.2f * (rng.nextFloat() * 2.0f - 1.0f));
        };
    };
    auto audioA = std::make_unique<AudioThread> (*a, noise (noiseA));
    auto audioB = std::make_unique<AudioThread> (*b, noise (noiseB));

    auto shownA = std::make_unique<ShownEditor> (format, *a, juce::Point<int> { 10, 10 }, width);
    auto shownB = std::make_unique<ShownEditor> (format, *b, juce::Point<int> { 20 + width, 10 }, width);
    const auto mapA = shownA->mapping(), mapB = shownB->mapping();

    // Both on their mix pages; each lists both instances, its own first... A's list has B's row.
    screen.click (mapA.toScreen (design::tileBody (modules::mix)));
    screen.click (mapB.toScreen (design::tileBody (modules::mix)));
    const int rowsX = layout::page.x + layout::mixList::rowsLeft;
    const auto secondRowA = mapA.toScreen (layout::Box { rowsX, (int) design::mixIncludeSwitch (1).y - 15, 800, 30 });
    const auto emptyRowA = mapA.toScreen (layout::Box { rowsX, (int) design::mixIncludeSwitch (2).y - 15, 800, 30 });
    EXPECT_TRUE (pumpUntil ([&] { return screen.grab (secondRowA).differenceTo (screen.grab (emptyRowA)) > 0.05; }))
        << "A's mix page shows no second row";
    saveShot (screen.grab (screen.screenSize().withHeight (620)), std::string ("two_") + formatName (format));

    // A's switch in B's row acts on B alone.
    screen.click (mapA.toScreen (design::mixIncludeSwitch (1)));
    EXPECT_TRUE (pumpUntil ([&] { return vb.plainValue ("mix_include") < 0.5f; })) << "B was not left out from A's page";
    EXPECT_GT (va.plainValue ("mix_include"), 0.5f);

    // B's editor closes while A's timer runs; A's page still acts on B.
    shownB.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (b->getActiveEditor(), nullptr);
    // A keeps running: its meters move with A's noise, and it still takes clicks.
    const auto metersA = mapA.toScreen (layout::meters, 2);
    const auto metersBefore = screen.grab (metersA);
    EXPECT_TRUE (pumpUntil ([&] { return screen.grab (metersA).differenceTo (metersBefore) > 0.0005; }))
        << "A's editor stopped when B's closed";
    screen.click (mapA.toScreen (design::mixIncludeSwitch (1)));
    EXPECT_TRUE (pumpUntil ([&] { return vb.plainValue ("mix_include") > 0.5f; })) << "A's page lost B when B's editor closed";
    saveShot (screen.grab (screen.screenSize().withHeight (620)), std::string ("two_closedB_") + formatName (format));

    // B goes away altogether: A's list drops its row and A's page counts one instance.
    rest (screen);
    const auto countA = mapA.toScreen (design::mixCountText);
    const auto rowWithB = screen.grab (secondRowA), countWithB = screen.grab (countA);
    audioB.reset();
    b.reset();
    EXPECT_TRUE (pumpUntil ([&] { return screen.grab (secondRowA).differenceTo (rowWithB) > 0.05; }))
        << "A's mix page still shows the removed instance";
    EXPECT_TRUE (pumpUntil ([&] { return screen.grab (countA).differenceTo (countWithB) > 0.003; }))
        << "A's mix page still counts the removed instance";
    saveShot (screen.grab (screen.screenSize().withHeight (620)), std::string ("two_removedB_") + formatName (format));

    shownA.reset();
    EXPECT_GT (audioA->blocks(), 0);
    EXPECT_FALSE (audioA->sawBadOutput());
    audioA.reset();
}

INSTANTIATE_TEST_SUITE_P (Formats, EditorsOfTwoInstances, testing::Values (Format::vst3, Format::lv2),
                          [] (const testing::TestParamInfo<Format>& cell) { return std::string (formatName (cell.param)); });

TEST_P (EditorsOfTwoInstances, OpenAndCloseManyTimesDuringAudio)
{
    if (noDisplay())
        GTEST_SKIP() << "needs an X server; ctest runs this under xvfb-run";
    const auto format = GetParam();
    auto instance = PluginHost::get().create (format);
    ASSERT_NE (instance, nullptr);
    prepare (*instance);
    juce::Random rng (7);
    AudioThread audio (*instance, [&rng] (juce::AudioBuffer<float>& buffer)
                       {
                           for (int c = 0; c < buffer.getNumChannels(); ++c)
                               for (int i = 0; i < buffer.getNumSamples(); ++i)
                                   buffer.setSample (c, i, 0.2f * (rng.nextFloat() * 2.0f - 1.0f));
                       });

    // 200 through the VST3 host. JUCE's LV2 host embeds the plugin's window with an
    // XEmbedComponent whose X event handler posts callbacks holding a raw pointer to it; one that
    // arrives after the host deleted it crashes the host (seen in Release, flagged by UBSan in
    // the checked build). Hosts wait before they delete a closed editor; so does this loop, and
    // it runs fewer cycles there to keep the suite's time in bounds.
    const int cycles = format == Format::vst3 ? 200 : 30;
    const auto start = juce::Time::getMillisecondCounter();
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        // Most cycles close the editor right after the host attached it; every twentieth stays
        // until it is painted and its timer ran. Before the host deletes it, the events still
        // queued for its embedding are delivered (JUCE's X11 embedding posts callbacks that
        // hold raw pointers to it; JUCE's LV2 host has more of them on their way).
        const bool long_ = cycle % 20 == 0;
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << cycle;
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (long_ ? 150 : 1);
        editor->setVisible (false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (format == Format::lv2 ? 200 : (long_ ? 60 : 5));
        deliverPendingMessages();
        editor.reset();
        ASSERT_EQ (instance->getActiveEditor(), nullptr) << cycle;
    }
    std::cout << cycles << " cycles in " << (juce::Time::getMillisecondCounter() - start) << " ms" << std::endl;
    EXPECT_GT (audio.blocks(), cycles);
    EXPECT_FALSE (audio.sawBadOutput());
}
