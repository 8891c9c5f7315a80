/*
 * Passes each block to the loudness meter, the third-octave bank and the peak and RMS sums, then
 * publishes their results into the shared atomics whenever the sample countdown runs out.
 */
#include "engine/MixMeasurement.h"
#include "engine/LevelSums.h"

void MixMeasurement::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    meter.prepare (sampleRate);
    bank.prepare (sampleRate);
}

void MixMeasurement::restart() noexcept
{
    meter.reset();
    bank.clear();
    peak = 0.0;
    sumSquares = 0.0;
    sumCount = 0;
    // With zero here, the first run after a restart publishes at once, whatever its block length,
    // and so replaces the old band levels.
    countdown = 0;

    analysis.integratedLufs.exchange (kFloorDb);
    analysis.gatedSeconds.exchange (0.0f);
    analysis.peakDb.exchange (kFloorDb);
    analysis.rmsDb.exchange (kFloorDb);
}

void MixMeasurement::run (const float* left, const float* right, int numSamples) noexcept
{
    meter.process (left, right, numSamples);
    bank.accumulate (left, right, numSamples);
    levels::accumulate (left, right, numSamples, peak, sumSquares, sumCount);

    countdown -= numSamples;
    if (countdown > 0)
        return;
    // Set afresh, not added to: with an interval of 12000 and blocks of 512, publication comes
    // every 24 blocks, or 12288 samples.
    countdown = levels::publishInterval (sampleRate);

    if (meter.gatedBlocks > 0)
        meter.updateIntegrated();

    float bands[kThirdOctaveBands];
    bank.getLevels (bands);

    analysis.integratedLufs.exchange (meter.integrated);
    analysis.gatedSeconds.exchange ((float) (meter.gatedBlocks * 0.1));
    analysis.peakDb.exchange (levels::peakDb (peak));
    analysis.rmsDb.exchange (levels::meanDb (sumSquares, sumCount));
    for (int i = 0; i < kThirdOctaveBands; ++i)
        analysis.bandDb[i].exchange (bands[i]);
}
