#include "engine/TrackMeasurement.h"
#include "engine/LevelSums.h"

#include <algorithm>
#include <cmath>
#include <iterator>

void TrackMeasurement::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    bank.prepare (sampleRate);
    blockLength = std::max (1, (int) std::lround (0.01 * sampleRate));
    blockPos = 0;
    blockSum = 0.0;
    activeBlocks = 0;
    std::fill (std::begin (levelHist), std::end (levelHist), 0);
}

void TrackMeasurement::restart() noexcept
{
    bank.clear();
    std::fill (std::begin (levelHist), std::end (levelHist), 0);
    blockSum = 0.0;
    blockPos = 0;
    activeBlocks = 0;
    peak = 0.0;
    sumSquares = 0.0;
    sumCount = 0;
    countdown = 0;

    // The one place where the audio thread waits for the lock: a stale snapshot from the
    // previous period must never be shown as the new one.
    const juce::SpinLock::ScopedLockType sl (analysisLock);
    std::fill (std::begin (analysis.bandDb), std::end (analysis.bandDb), 0.0f);
    std::fill (std::begin (analysis.hist), std::end (analysis.hist), 0);
    analysis.peakDb = kFloorDb;
    analysis.meanDb = kFloorDb;
    analysis.activeSeconds = 0.0f;
    analysis.sampleRate = sampleRate;
}

void TrackMeasurement::run (const float* left, const float* right, int numSamples) noexcept
{
    bank.accumulate (left, right, numSamples);

    // 10 ms blocks of the louder channel's power; +3 dB puts a full-scale sine at 0 dB.
    // Summed in runs up to the next block end, so the sample loop carries no test.
    for (int i = 0; i < numSamples;)
    {
        const int end = i + std::min (numSamples - i, blockLength - blockPos);
        const double sum = levels::sumLouder (left + i, right != nullptr ? right + i : nullptr, end - i);
        blockSum += sum;
        blockPos += end - i;
        i = end;

        if (blockPos >= blockLength)
        {
            const double v = 10.0 * std::log10 (std::max (blockSum / blockLength, 1e-14)) + 3.0;
            if (v > -100.0)
                ++levelHist[levelBin (v)];
            if (v > -60.0)
                ++activeBlocks;
            blockSum = 0.0;
            blockPos = 0;
        }
    }

    levels::accumulate (left, right, numSamples, peak, sumSquares, sumCount);

    countdown -= numSamples;
    if (countdown > 0)
        return;
    countdown = levels::publishInterval (sampleRate);

    // Built outside the lock, so the lock is held only for the copy.
    track::Analysis snapshot;
    bank.getLevels (snapshot.bandDb);
    std::copy (std::begin (levelHist), std::end (levelHist), std::begin (snapshot.hist));
    snapshot.peakDb = levels::peakDb (peak);
    snapshot.meanDb = levels::meanDb (sumSquares, sumCount);
    snapshot.activeSeconds = (float) ((double) activeBlocks * 0.01);
    snapshot.sampleRate = sampleRate;

    // Never wait here: the message thread may be copying; this snapshot is then dropped and the
    // next one, a quarter second later, carries everything accumulated meanwhile.
    if (analysisLock.tryEnter())
    {
        analysis = snapshot;
        analysisLock.exit();
    }
}

track::Analysis TrackMeasurement::getAnalysis() const
{
    const juce::SpinLock::ScopedLockType sl (analysisLock);
    return analysis;
}

float TrackMeasurement::getActiveSeconds() const
{
    const juce::SpinLock::ScopedLockType sl (analysisLock);
    return analysis.activeSeconds;
}
