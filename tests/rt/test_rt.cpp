// processBlock must neither allocate nor take a mutex: every call of the audio callback runs under
// a Watch that counts the allocations and lock calls of its thread.

#include "bench/FullChain.h"
#include "tests/support/Prepared.h"
#include "tests/rt/AllocationCounter.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <mutex>

namespace
{
// Fills every sample with uniform noise in [-level, level): at level 0.4 a draw of 0.75 becomes
// 0.2. Level 0 gives silence but still draws from rng, so the later random values stay the same.
void fillNoise (juce::AudioBuffer<float>& b, juce::Random& rng, float level)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, level * (rng.nextFloat() * 2.0f - 1.0f));
}

// Storing a pointer in a volatile global makes it escape, so the compiler cannot drop a probe's
// paired allocation and release as unused. After a probe it holds a freed address and must not be
// dereferenced.
void* volatile sink = nullptr;
} // namespace

// The nets must catch what they are meant to catch, or a clean result below means nothing.
TEST (RealTimeSafety, CountersSeeEveryKindOfAllocationAndLock)
{
    struct Probe
    {
        const char* what;
        void (*run)();
        // Expected as yes or no, not as a number, because one allocation may be seen by several
        // nets at once.
        bool allocates, locks;
    };
    // Static, because a lambda without captures can name them only then, and only such a lambda
    // converts to the plain function pointer in Probe. They are also constructed before any Watch
    // opens.
    static std::mutex mutex;
    static juce::CriticalSection section;
    static juce::SpinLock spin;
    const Probe probes[] = {
        { "operator new", [] { auto* p = new int (3); sink = p; delete p; }, true, false },
        { "operator new[]", [] { auto* p = new float[64]; sink = p; delete[] p; }, true, false },
        { "malloc", [] { sink = std::malloc (32); std::free (sink); }, true, false },
        { "calloc", [] { sink = std::calloc (4, 8); std::free (sink); }, true, false },
        { "realloc", [] { sink = std::realloc (nullptr, 16); std::free (sink); }, true, false },
        { "vector growth", [] { std::vector<int> v; v.push_back (1); sink = v.data(); }, true, false },
        { "juce::String", [] { juce::String s ("long enough to need the heap"); sink = (void*) s.toRawUTF8(); }, true, false },
        { "std::mutex", [] { const std::lock_guard<std::mutex> g (mutex); }, false, true },
        { "juce::CriticalSection", [] { const juce::ScopedLock g (section); }, false, true },
        { "juce::SpinLock", [] { const juce::SpinLock::ScopedLockType g (spin); }, false, false },
        { "arithmetic", [] { volatile float x = 1.0f; x = x * 2.0f; }, false, false },
    };

    for (const auto& probe : probes)
    {
        SCOPED_TRACE (probe.what);
        rt::resetCounts();
        {
            // The inner scope ends the Watch before the expectations run, since building their
            // messages can allocate too.
            rt::Watch watch;
            probe.run();
        }
        const auto c = rt::counts();
        EXPECT_EQ (c.allocations() > 0, probe.allocates) << c.describe();
        EXPECT_EQ (c.locks > 0, probe.locks) << c.describe();
    }
}

TEST (RealTimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    struct Case
    {
        const char* what;
        double rate;
        // block may exceed prepareBlock: the 96 kHz case hands over 4096 samples after preparing
        // for 512, eight times as many.
        int prepareBlock, block, channels;
    };
    const Case cases[] = {
        { "48 kHz, blocks of 512", 48000.0, 512, 512, 2 },
        { "44.1 kHz, blocks of 441", 44100.0, 441, 441, 2 },
        { "96 kHz, blocks of 4096 after preparing for 512", 96000.0, 512, 4096, 2 },
        { "48 kHz, single samples", 48000.0, 1, 1, 2 },
        { "48 kHz, odd blocks of 1000", 48000.0, 1000, 1000, 2 },
        { "48 kHz, mono", 48000.0, 512, 512, 1 },
        { "48 kHz, four channels", 48000.0, 512, 512, 4 },
    };

    auto& registry = mix::Registry::get();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VelkProcessor p, target;
        for (auto* proc : { &p, &target })
        {
            // Only one channel selects mono, so the four-channel case passes four-channel buffers
            // to processors laid out as stereo.
            const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            proc->setBusesLayout ({ { set }, { set } });
            rig::prepare (*proc, c.rate, c.prepareBlock);
        }
        fullchain::everything (p, target);
        fullchain::compressor (target);
        fullchain::listen (p);

        // The fixed seed gives each case the same noise and parameter draws on every run, so a
        // failure can be repeated.
        juce::Random rng (42);
        juce::AudioBuffer<float> buffer (c.channels, c.block), targetBuffer (c.channels, c.block);
        juce::AudioBuffer<float> empty (c.channels, 0);
        juce::MidiBuffer midi;
        bool sawLiveTarget = false;

        // About 0.6 s of audio, but at least 40 blocks: 512 samples at 48 kHz give 28800 / 512 =
        // 56, while 4096 at 96 kHz would give only 14 and is raised to 40.
        const int totalBlocks = std::max (40, (int) (0.6 * c.rate) / c.block);
        rt::resetCounts();
        for (int n = 0; n < totalBlocks; ++n)
        {
            // The message thread's doings between callbacks: automation, listening periods
            // starting and ending, the Unmask target dropped and picked again.
            const int phase = n * 20 / totalBlocks;
            // Runs at blocks 3, 10, 17 and so on, outside the Watch: the cost of setting
            // parameters is not counted, but the callbacks' reaction to them is.
            if (n % 7 == 3)
            {
                p.setParam ("eq_b2_freq", 60.0f + 400.0f * rng.nextFloat());
                p.setParam ("eq_b4_type", (float) rng.nextInt (eq::numTypes));
                p.setParam ("eq_b8_slope", (float) rng.nextInt (eq::kNumSlopes));
                p.setParam ("comp_ratio", 1.0f + 19.0f * rng.nextFloat());
                p.setParam ("sat_mode", (float) rng.nextInt (4));
                p.setParam ("out_gain", -6.0f + 6.0f * rng.nextFloat());
            }
            if (n == totalBlocks / 4)
                registry.startListening();
            if (n == totalBlocks / 3)
                p.startTrackListening();
            if (n == totalBlocks / 2)
                fullchain::stopListening (p);
            // With 56 blocks, listening stops before block 28 and resumes before block 30, so two
            // blocks run in between.
            if (n == totalBlocks / 2 + 2)
                fullchain::listen (p);
            if (phase == 13 && n % 5 == 0)
                p.setUnmaskTarget (0);
            if (phase == 14 && n % 5 == 0)
                p.setUnmaskTarget (target.getInstanceId());

            fillNoise (targetBuffer, rng, 0.5f);
            // Every eleventh block, starting with the first, is silent for p while the target
            // still gets noise.
            fillNoise (buffer, rng, n % 11 == 0 ? 0.0f : 0.4f);
            {
                rt::Watch watch;
                target.processBlock (targetBuffer, midi);
                p.processBlock (buffer, midi);
                p.processBlock (empty, midi);
            }
            // Collected over the whole run, because the target's state can change between blocks
            // and a single reading at the end could miss it.
            sawLiveTarget = sawLiveTarget || p.meters.unmaskLive.load();
        }
        fullchain::stopListening (p);

        // The totals cover all blocks of the case, so one allocation or lock in any callback fails
        // it.
        const auto counts = rt::counts();
        EXPECT_TRUE (counts.clean()) << counts.describe()
                                     << " (run with ZARNHOLT_RT_TRACE=1 for a stack trace of each)";
        // Without a live target, zero counts would say nothing about the work done for it.
        EXPECT_TRUE (sawLiveTarget) << "the Unmask target must have been live during the run";
    }
}
