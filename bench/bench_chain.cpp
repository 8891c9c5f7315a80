// Seeded stereo noise at 48 kHz in blocks of 512 through the processor. The counter "x realtime"
// is seconds of audio per second of CPU time on the benchmark's one thread.

#include "bench/FullChain.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kNoiseBlocks = 94; // about a second of distinct noise, cycled

/** How a case sets up its processor; the target is the Unmask target, processed alongside. */
using Configure = std::function<void (VelkProcessor& p, VelkProcessor& target)>;

struct Case
{
    const char* name;
    Configure configure;
    bool needsTarget = false;
    bool listens = false;
};

void run (benchmark::State& state, const Case& c)
{
    VelkProcessor p, target;
    p.prepareToPlay (kRate, kBlock);
    target.prepareToPlay (kRate, kBlock);
    c.configure (p, target);
    if (c.listens)
        fullchain::listen (p);

    juce::Random rng (1234);
    juce::AudioBuffer<float> noise (2, kBlock * kNoiseBlocks);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, 0.5f * (rng.nextFloat() * 2.0f - 1.0f));

    juce::AudioBuffer<float> buffer (2, kBlock), targetBuffer (2, kBlock);
    juce::MidiBuffer midi;
    int position = 0;
    auto next = [&] (juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < 2; ++ch)
            b.copyFrom (ch, 0, noise, ch, position * kBlock, kBlock);
        position = (position + 1) % kNoiseBlocks;
    };

    // A second of warm-up: smoothers settle, measurements restart, the Unmask link goes live.
    for (int n = 0; n < kNoiseBlocks; ++n)
    {
        if (c.needsTarget)
        {
            next (targetBuffer);
            target.processBlock (targetBuffer, midi);
        }
        next (buffer);
        p.processBlock (buffer, midi);
    }

    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        // The target only has to publish more often than every quarter second to stay live;
        // its own cost is not part of this instance's.
        if (c.needsTarget && blocks % 16 == 0)
        {
            state.PauseTiming();
            next (targetBuffer);
            target.processBlock (targetBuffer, midi);
            state.ResumeTiming();
        }
        next (buffer);
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        ++blocks;
    }

    if (c.needsTarget && ! p.meters.unmaskLive.load())
        state.SkipWithError ("the Unmask target was not live");
    if (c.listens)
        fullchain::stopListening (p);

    state.counters["x realtime"] = benchmark::Counter ((double) blocks * kBlock / kRate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed (blocks * kBlock);
}

const Case kCases[] = {
    { "a/defaults", [] (VelkProcessor&, VelkProcessor&) {} },
    { "b/full_chain", [] (VelkProcessor& p, VelkProcessor& t) { fullchain::everything (p, t); }, true, true },
    { "c/gate", [] (VelkProcessor& p, VelkProcessor&) { fullchain::gate (p); } },
    { "c/equaliser_8_bands", [] (VelkProcessor& p, VelkProcessor&) { fullchain::equaliser (p); } },
    { "c/compressor_sidechain", [] (VelkProcessor& p, VelkProcessor&) { fullchain::compressor (p); } },
    { "c/transient_shaper", [] (VelkProcessor& p, VelkProcessor&) { fullchain::transientShaper (p); } },
    { "c/saturation_high_drive", [] (VelkProcessor& p, VelkProcessor&) { fullchain::saturation (p); } },
    { "c/unmask_live_target", [] (VelkProcessor& p, VelkProcessor& t) { fullchain::unmask (p, t); }, true },
    { "c/assistants_listening", [] (VelkProcessor&, VelkProcessor&) {}, false, true },
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (const auto& c : kCases)
        benchmark::RegisterBenchmark (c.name, [&c] (benchmark::State& s) { run (s, c); })->Unit (benchmark::kMicrosecond);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
