// The analyser's share of every editor tick works in place: draining the rings into the windows,
// the transforms and the smoothing allocate nothing, and neither does switching a spectrum off
// and on again.

#include "engine/VelkProcessor.h"
#include "tests/support/Prepared.h"
#include "tests/rt/AllocationCounter.h"
#include "ui/Analyzer.h"

#include <gtest/gtest.h>

TEST (AnalyserAllocation, DrainingComputingAndSwitchingSpectraAllocateNothing)
{
    VelkProcessor p;
    rig::prepare (p, 48000.0, 512);
    ui::AnalyzerData a (p);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    juce::Random rng (5);

    rt::resetCounts();
    for (int tick = 0; tick < 6; ++tick)
    {
        for (int b = 0; b < 3; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    block.setSample (c, i, 0.3f * (rng.nextFloat() * 2.0f - 1.0f));
            p.processBlock (block, midi);
        }

        rt::Watch watch;
        p.inputScope.pull (a.inputWindow);
        p.outputScope.pull (a.outputWindow);
        a.compute (a.inputWindow, a.inputSpectrum);
        if (tick % 2 == 0)
            a.compute (a.outputWindow, a.outputSpectrum);
        else
            a.outputSpectrum.clear(); // off, then on again at the next tick
    }
    const auto c = rt::counts();
    EXPECT_TRUE (c.clean()) << c.describe();
    EXPECT_EQ (a.inputSpectrum.size(), 2048u);
}
