#pragma once

#include "engine/MixAnalysis.h"
#include "engine/dsp/LoudnessMeter.h"
#include "engine/dsp/ThirdOctaveBank.h"

#include <juce_core/juce_core.h>

/** The mix assistant's measurement of one track: integrated loudness, gated seconds, peak and
    RMS level and third-octave levels, published every quarter second into a MixAnalysis. The
    audio thread restarts and runs it; any thread reads the analysis. */
class MixMeasurement
{
public:
    // Audio thread (and prepareToPlay, before it runs).
    void prepare (double sampleRate) noexcept;

    /** A new listening period: the accumulators and the published loudness, seconds, peak and
        RMS start again; the band levels stay until the first publication. */
    void restart() noexcept;

    void run (const float* left, const float* right, int numSamples) noexcept;

    // Any thread.
    const MixAnalysis& getAnalysis() const noexcept { return analysis; }

private:
    double sampleRate = 48000.0;
    ch::LoudnessMeter meter;
    ch::ThirdOctaveBank bank;
    double peak = 0.0, sumSquares = 0.0;
    juce::int64 sumCount = 0;
    int countdown = 0; // samples to the next publication
    MixAnalysis analysis;
};
