#pragma once

#include "engine/assist/Track.h"
#include "engine/dsp/ThirdOctaveBank.h"

#include <juce_core/juce_core.h>

/** The track assistant's measurement of one track: third-octave levels, a histogram of 10 ms
    block levels, peak and mean level, seconds of signal. The audio thread restarts and runs it
    and publishes a snapshot every quarter second; other threads copy the snapshot. */
class TrackMeasurement
{
public:
    // Audio thread (and prepareToPlay, before it runs).
    void prepare (double sampleRate) noexcept;

    /** A new listening period: everything back to zero, the snapshot emptied. Waits for the
        snapshot's lock, so that a stale snapshot is never shown as the new period's. */
    void restart() noexcept;

    /** Accumulates one slice; publishes when a quarter second has passed, unless a reader holds
        the lock just then (the next publication a quarter second later carries it all). */
    void run (const float* left, const float* right, int numSamples) noexcept;

    // Any thread but the audio thread: each takes the lock for the copy only.
    track::Analysis getAnalysis() const;
    float getActiveSeconds() const;

    /** Guards the snapshot. A reader holds it only for a copy. */
    mutable juce::SpinLock analysisLock;

private:
    double sampleRate = 48000.0;
    ch::ThirdOctaveBank bank;
    int levelHist[kLevelBins] {};
    double blockSum = 0.0;          // power of the 10 ms block in progress
    int blockLength = 480, blockPos = 0;
    juce::int64 activeBlocks = 0;   // blocks above -60 dB
    double peak = 0.0, sumSquares = 0.0;
    juce::int64 sumCount = 0;
    int countdown = 0;              // samples to the next publication
    track::Analysis analysis;       // under analysisLock
};
