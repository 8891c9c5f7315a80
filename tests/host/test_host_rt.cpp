// The built VST3 and LV2 on a host's audio thread, as a DAW runs them: every allocation, free
// and lock made inside the plugin's binary while it processes, wrapper included, with every
// module on, a live Unmask target and both assistants listening (started in the editor, as a
// user does). Runs under xvfb-run (ctest HostPlugin.RealTime).

#include "tests/host/HostedParameters.h"
#include "tests/host/PluginCalls.h"
#include "tests/host/PluginHost.h"
#include "tests/host/ShownEditor.h"
#include "tests/host/XScreen.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace hosttest;

namespace
{
bool noDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty(); }

void* volatile sink = nullptr;

/** Seeded noise with a 110 Hz tone, loud enough for every stage to act. */
void fill (juce::AudioBuffer<float>& buffer, juce::Random& rng, int numSamples)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, 0.3f * (rng.nextFloat() * 2.0f - 1.0f) + 0.3f * (float) std::sin (0.0144 * i));
}

/** The host's parameters of one instance, written as plain values by the plugin's IDs. */
struct PlainWriter
{
    PlainWriter (Format f, juce::AudioPluginInstance& instance) : format (f), byId (parametersById (f, instance))
    {
        for (const auto& e : expectedParameters())
            expected[e.id] = e;
    }

    void operator() (const std::string& id, float value)
    {
        byId.at (id)->setValue (normalised (expected.at (id), value, format == Format::lv2));
    }

    Format format;
    std::map<std::string, juce::AudioProcessorParameter*> byId;
    std::map<std::string, ExpectedParameter> expected;
};

/** Every module on with settings that make each stage work: all eight bands, several of them
    dynamic, the compressor's side-chain filter, saturation at high drive. */
void everyModuleOn (Format f, juce::AudioPluginInstance& instance)
{
    PlainWriter set (f, instance);
    for (const char* sw : { "gate_on", "eq_on", "comp_on", "trans_on", "sat_on", "unmask_on" })
        set (sw, 1.0f);
    const float types[] = { 3, 0, 1, 0, 0, 0, 2, 4 }; // low cut, bells, shelves, high cut
    for (int band = 1; band <= 8; ++band)
    {
        const auto id = [band] (const char* suffix) { return "eq_b" + std::to_string (band) + "_" + suffix; };
        set (id ("used"), 1.0f);
        set (id ("type"), types[band - 1]);
        set (id ("gain"), band % 2 == 0 ? 3.0f : -3.0f);
        set (id ("range"), band % 3 == 0 ? -6.0f : 0.0f);
        set (id ("place"), (float) (band % 5));
        set (id ("slope"), 5.0f);
    }
    set ("gate_thresh", -45.0f);
    set ("comp_thresh", -30.0f);
    set ("comp_sc", 150.0f);
    set ("trans_attack", 60.0f);
    set ("sat_drive", 24.0f);
    set ("sat_mode", 3.0f);
    set ("unmask_amount", 12.0f);
}

/** Points the instance's Unmask at another through its saved state, as a reloaded project does. */
void linkUnmask (Format f, juce::AudioPluginInstance& instance, juce::AudioPluginInstance& target)
{
    auto targetXml = pluginXml (f, target);
    ASSERT_NE (targetXml, nullptr);
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    auto xml = pluginXml (f, instance);
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("unmask_target", targetXml->getStringAttribute ("instance_id"));
    const auto state = replacePluginState (f, hostState, *xml);
    ASSERT_GT (state.getSize(), 0u);
    instance.setStateInformation (state.getData(), (int) state.getSize());
}

/** Clicks a button of the editor and waits until its face changed (its caption does when it
    starts listening); the pointer is moved away before each picture, so hovering does not count. */
bool clickChangesFace (XScreen& screen, const ScreenMapping& map, layout::Box button)
{
    const auto area = map.toScreen (button, 2);
    const auto away = screen.screenSize().getBottomRight() - juce::Point<int> (2, 2);
    screen.moveTo (away);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    const auto before = screen.grab (area);
    screen.click (map.toScreen (design::centreOf (button)));
    screen.moveTo (away);
    return pumpUntil ([&] { return screen.grab (area).differenceTo (before) > 0.05; }, 5000);
}

class PluginRealTime : public testing::TestWithParam<Format>
{
protected:
    Format format() const { return GetParam(); }
};
} // namespace

// A clean count below means something only if the detector sees what the plugin does and leaves
// out what the host does.
TEST_P (PluginRealTime, DetectorSeesAllocationsAndLocksInsideThePluginOnly)
{
    if (! pluginrt::seesAllocations())
        GTEST_SKIP() << "allocations inside the plugin are seen through the sanitizer's hooks: build with scripts/test";

    auto instance = PluginHost::get().create (format());
    ASSERT_NE (instance, nullptr);
    prepare (*instance);
    pluginrt::watchModulesNamed ("Zarnholt");
    ASSERT_GE (pluginrt::watchedModules(), 1) << "the plugin's binary is not among the loaded modules";

    static juce::CriticalSection section;
    struct Probe
    {
        const char* what;
        std::function<void()> run;
        bool pluginAllocates, pluginLocks, hostAllocates, hostLocks;
    };
    const Probe probes[] = {
        { "the host allocates and locks", [] { auto* p = new int (3); sink = p; delete p; const juce::ScopedLock l (section); },
          false, false, true, true },
        { "the host does arithmetic", [] { volatile float x = 1.0f; x = x * 2.0f; }, false, false, false, false },
        // The plugin saves its state: it allocates its text and takes its parameter tree's lock.
        { "the plugin saves its state", [&] { juce::MemoryBlock b; instance->getStateInformation (b); }, true, true, true, false },
    };

    for (const auto& probe : probes)
    {
        SCOPED_TRACE (probe.what);
        pluginrt::resetCounts();
        {
            pluginrt::Watch watch;
            probe.run();
        }
        const auto c = pluginrt::counts();
        EXPECT_EQ (c.allocations > 0, probe.pluginAllocates) << c.describe();
        EXPECT_EQ (c.frees > 0, probe.pluginAllocates) << c.describe();
        EXPECT_EQ (c.locks > 0, probe.pluginLocks) << c.describe();
        if (probe.hostAllocates)
            EXPECT_GT (c.hostAllocations, 0) << c.describe();
        else if (! probe.pluginAllocates)
            EXPECT_EQ (c.hostAllocations, 0) << c.describe();
        if (probe.hostLocks)
            EXPECT_GT (c.hostLocks, 0) << c.describe();
    }
}

TEST_P (PluginRealTime, ProcessingAllocatesNothingAndLocksOnlyTheCallbackLock)
{
    if (! pluginrt::seesAllocations())
        GTEST_SKIP() << "allocations inside the plugin are seen through the sanitizer's hooks: build with scripts/test";
    if (noDisplay())
        GTEST_SKIP() << "the assistants are started in the editor; ctest runs this under xvfb-run";
    XScreen screen;
    ASSERT_TRUE (screen.isUsable());

    struct Case
    {
        double rate;
        int prepared, block;
    };
    const Case cases[] = {
        { 44100.0, 441, 441 }, { 48000.0, 512, 512 }, { 96000.0, 1024, 1024 },
        { 48000.0, 32, 32 },   { 44100.0, 4096, 4096 }, { 48000.0, 512, 200 }, // blocks smaller than prepared
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string ((int) c.rate) + " Hz, blocks of " + std::to_string (c.block) + " prepared for "
                      + std::to_string (c.prepared));
        auto instance = PluginHost::get().create (format(), c.rate, c.prepared);
        auto target = PluginHost::get().create (format(), c.rate, c.prepared);
        ASSERT_NE (instance, nullptr);
        ASSERT_NE (target, nullptr);
        for (auto* i : { instance.get(), target.get() })
            prepare (*i, c.rate, c.prepared);
        pluginrt::watchModulesNamed ("Zarnholt");

        juce::AudioBuffer<float> buffer (2, c.block), targetBuffer (2, c.block);
        juce::MidiBuffer midi;
        juce::Random rng (17);
        const auto processBoth = [&]
        {
            fill (targetBuffer, rng, c.block);
            fill (buffer, rng, c.block);
            target->processBlock (targetBuffer, midi);
            instance->processBlock (buffer, midi);
        };

        everyModuleOn (format(), *instance);
        PlainWriter (format(), *target) ("comp_on", 1.0f);
        linkUnmask (format(), *instance, *target);
        processBoth(); // hands the host's changes to the plugins

        {
            // Both assistants listen, started as a user starts them: the mix assistant on its
            // page, then the track assistant over it. The editor stays open while audio runs.
            ShownEditor shown (format(), *instance, { 40, 40 }, layout::designWidth);
            ASSERT_NE (shown.editor, nullptr);
            const auto map = shown.mapping();
            const layout::Box pageListen { layout::page.x + 14, layout::page.y + 68, 190, 28 };
            const layout::Box overlayListen { layout::page.x + 16, layout::page.y + 78, 190, 32 };
            screen.click (map.toScreen (design::centreOf (layout::mixButton)));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
            EXPECT_TRUE (clickChangesFace (screen, map, pageListen)) << "the mix assistant did not start listening";
            screen.click (map.toScreen (design::centreOf (layout::trackButton)));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
            EXPECT_TRUE (clickChangesFace (screen, map, overlayListen)) << "the track assistant did not start listening";

            // Settle first: the equaliser's bands ramp in, the Unmask target goes live.
            for (int block = 0; block < 20; ++block)
                processBoth();

            const int blocks = std::max (50, (int) (0.5 * c.rate) / c.block);
            pluginrt::resetCounts();
            std::thread audio ([&]
            {
                pluginrt::Watch watch;
                for (int block = 0; block < blocks; ++block)
                    processBoth();
            });
            audio.join();

            const auto counts = pluginrt::counts();
            EXPECT_TRUE (counts.cleanApartFromLocks()) << counts.describe();
            // Each wrapper takes the processor's callback lock around every block (JUCE's own
            // guard against a host preparing the plugin while it processes); nothing else may lock.
            EXPECT_EQ (counts.locks, 2 * blocks) << counts.describe();
            EXPECT_EQ (counts.lockedMutexes.size(), 2u) << counts.describe();
        }
        // Deleting the last instance ends the mix assistant's listening: the next case starts it anew.
        deliverPendingMessages();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginRealTime, testing::Values (Format::vst3, Format::lv2),
                          [] (const testing::TestParamInfo<Format>& format) { return std::string (formatName (format.param)); });
