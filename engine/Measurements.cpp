#include "engine/VelkProcessor.h"
#include "engine/dsp/Clones.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int kHistBins = 240;

inline float peakDb (double peak) noexcept
{
    return peak > 0.0 ? (float) std::max (20.0 * std::log10 (peak), -120.0) : -120.0f;
}

inline float meanDb (double sumSquares, juce::int64 count) noexcept
{
    return count > 0 ? (float) (10.0 * std::log10 (std::max (sumSquares / (double) count, 1e-14))) : -120.0f;
}

/** Half-dB bin of a 10 ms block level from -110 dB; clamped as a double, since an infinite
    level (an overflowing input stage) must not reach the integer conversion. */
inline int levelBin (double levelDb) noexcept
{
    const double b = (levelDb + 110.0) * 2.0;
    if (! (b > 0.0))
        return 0;
    return b < (double) (kHistBins - 1) ? (int) b : kHistBins - 1;
}

/** Eight running sums side by side: one chain of double additions per sample was the whole
    cost of these loops; eight lanes turn them into a few vector adds. */
constexpr int kLanes = 8;

/** The magnitude of a float as the bits of its absolute value, which order like the values
    themselves; a NaN gives 0, so it never becomes the peak. Integers, unlike floats, let the
    compiler take the maximum in vector registers. */
inline std::uint32_t magnitudeBits (float x) noexcept
{
    std::uint32_t u;
    std::memcpy (&u, &x, sizeof u);
    u &= 0x7fffffffu;
    return u > 0x7f800000u ? 0u : u;
}

/** The louder magnitude of a stereo sample; a NaN on the left hides the sample, as
    std::max (|l|, |r|) does. */
inline std::uint32_t louderBits (float l, float r) noexcept
{
    std::uint32_t u;
    std::memcpy (&u, &l, sizeof u);
    u &= 0x7fffffffu;
    return u > 0x7f800000u ? 0u : std::max (u, magnitudeBits (r));
}

/** Peak and the sum of the mean of the two channels' squares (the left one's alone for mono).
    A NaN on the left hides its sample from the peak, as std::max (|l|, |r|) does. */
ZARNHOLT_ALWAYS_INLINE void sumLevelBody (const float* left, const float* right, int numSamples, float& peak,
                                          double& sum) noexcept
{
    std::uint32_t pk[kLanes] {};
    double sm[kLanes] {};
    // Two passes: with the peak in the same loop the compiler kept the sums scalar.
    int i = 0;
    if (right != nullptr)
    {
        for (; i + kLanes <= numSamples; i += kLanes)
            for (int k = 0; k < kLanes; ++k)
            {
                const double dl = (double) left[i + k], dr = (double) right[i + k];
                sm[k] += (dl * dl + dr * dr) * 0.5;
            }
        for (int j = 0; j < i; j += kLanes)
            for (int k = 0; k < kLanes; ++k)
            {
                pk[k] = std::max (pk[k], louderBits (left[j + k], right[j + k]));
            }
        for (; i < numSamples; ++i)
        {
            const double dl = (double) left[i], dr = (double) right[i];
            sm[0] += (dl * dl + dr * dr) * 0.5;
            pk[0] = std::max (pk[0], louderBits (left[i], right[i]));
        }
    }
    else
    {
        for (; i + kLanes <= numSamples; i += kLanes)
            for (int k = 0; k < kLanes; ++k)
                sm[k] += (double) left[i + k] * (double) left[i + k];
        for (int j = 0; j < i; j += kLanes)
            for (int k = 0; k < kLanes; ++k)
                pk[k] = std::max (pk[k], magnitudeBits (left[j + k]));
        for (; i < numSamples; ++i)
        {
            sm[0] += (double) left[i] * (double) left[i];
            pk[0] = std::max (pk[0], magnitudeBits (left[i]));
        }
    }
    std::uint32_t p = 0;
    double s = 0.0;
    for (int k = 0; k < kLanes; ++k)
    {
        p = std::max (p, pk[k]);
        s += sm[k];
    }
    std::memcpy (&peak, &p, sizeof peak);
    sum = s;
}

/** Sum of the louder channel's square (the left one's alone for mono). */
ZARNHOLT_ALWAYS_INLINE double sumLouderBody (const float* left, const float* right, int numSamples) noexcept
{
    double sm[kLanes] {};
    int i = 0;
    if (right != nullptr)
    {
        for (; i + kLanes <= numSamples; i += kLanes)
            for (int k = 0; k < kLanes; ++k)
            {
                const double l = (double) left[i + k], r = (double) right[i + k];
                sm[k] += std::max (l * l, r * r);
            }
        for (; i < numSamples; ++i)
        {
            const double l = (double) left[i], r = (double) right[i];
            sm[0] += std::max (l * l, r * r);
        }
    }
    else
    {
        for (; i + kLanes <= numSamples; i += kLanes)
            for (int k = 0; k < kLanes; ++k)
                sm[k] += (double) left[i + k] * (double) left[i + k];
        for (; i < numSamples; ++i)
            sm[0] += (double) left[i] * (double) left[i];
    }
    double s = 0.0;
    for (int k = 0; k < kLanes; ++k)
        s += sm[k];
    return s;
}

// AVX-512 processors run the AVX2 builds.
ZARNHOLT_BUILDS_UP_TO_AVX2 (sumLevel, , "avx2", sumLevelBody)
ZARNHOLT_BUILDS_UP_TO_AVX2 (sumLouder, , "avx2", sumLouderBody)

inline void accumulateLevel (const float* left, const float* right, int numSamples,
                             double& peak, double& sumSquares, juce::int64& count) noexcept
{
    float p = 0.0f;
    double sum = 0.0;
    sumLevel (left, right, numSamples, p, sum);
    peak = std::max (peak, (double) p);
    sumSquares += sum;
    count += numSamples;
}

inline int publishInterval (double rate) noexcept { return std::max (1, (int) (0.25 * rate)); }
} // namespace

void VelkProcessor::prepareMeasurements()
{
    trackBank.prepare (sampleRate);
    mixBank.prepare (sampleRate);
    blockLength = std::max (1, (int) std::lround (0.01 * sampleRate));
    blockPos = 0;
    blockSum = 0.0;
    activeBlocks = 0;
    std::fill (std::begin (levelHist), std::end (levelHist), 0);
}

void VelkProcessor::restartTrackMeasurement()
{
    trackBank.clear();
    std::fill (std::begin (levelHist), std::end (levelHist), 0);
    blockSum = 0.0;
    blockPos = 0;
    activeBlocks = 0;
    trackPeak = 0.0;
    trackSumSquares = 0.0;
    trackSumCount = 0;
    trackCountdown = 0;

    // The one place where the audio thread waits for the lock: a stale snapshot from the
    // previous period must never be shown as the new one.
    const juce::SpinLock::ScopedLockType sl (analysisLock);
    std::fill (std::begin (analysis.bandDb), std::end (analysis.bandDb), 0.0f);
    std::fill (std::begin (analysis.hist), std::end (analysis.hist), 0);
    analysis.peakDb = -120.0f;
    analysis.meanDb = -120.0f;
    analysis.activeSeconds = 0.0f;
    analysis.sampleRate = sampleRate;
}

void VelkProcessor::restartMixMeasurement()
{
    mixMeter.reset();
    mixBank.clear();
    mixPeak = 0.0;
    mixSumSquares = 0.0;
    mixSumCount = 0;
    mixCountdown = 0;

    mixAnalysis[0].exchange (-120.0f);
    mixAnalysis[1].exchange (0.0f);
    mixAnalysis[2].exchange (-120.0f);
    mixAnalysis[3].exchange (-120.0f);
}

void VelkProcessor::runTrackMeasurement (const float* left, const float* right, int numSamples)
{
    trackBank.accumulate (left, right, numSamples);

    // 10 ms blocks of the louder channel's power; +3 dB puts a full-scale sine at 0 dB.
    // Summed in runs up to the next block end, so the sample loop carries no test.
    for (int i = 0; i < numSamples;)
    {
        const int end = i + std::min (numSamples - i, blockLength - blockPos);
        const double sum = sumLouder (left + i, right != nullptr ? right + i : nullptr, end - i);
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

    accumulateLevel (left, right, numSamples, trackPeak, trackSumSquares, trackSumCount);

    trackCountdown -= numSamples;
    if (trackCountdown > 0)
        return;
    trackCountdown = publishInterval (sampleRate);

    // Built outside the lock, so the lock is held only for the copy.
    track::Analysis snapshot;
    trackBank.getLevels (snapshot.bandDb);
    std::copy (std::begin (levelHist), std::end (levelHist), std::begin (snapshot.hist));
    snapshot.peakDb = peakDb (trackPeak);
    snapshot.meanDb = meanDb (trackSumSquares, trackSumCount);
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

void VelkProcessor::runMixMeasurement (const float* left, const float* right, int numSamples)
{
    mixMeter.process (left, right, numSamples);
    mixBank.accumulate (left, right, numSamples);
    accumulateLevel (left, right, numSamples, mixPeak, mixSumSquares, mixSumCount);

    mixCountdown -= numSamples;
    if (mixCountdown > 0)
        return;
    mixCountdown = publishInterval (sampleRate);

    if (mixMeter.gatedBlocks > 0)
        mixMeter.updateIntegrated();

    float bands[ch::ThirdOctaveBank::numBands];
    mixBank.getLevels (bands);

    mixAnalysis[0].exchange (mixMeter.integrated);
    mixAnalysis[1].exchange ((float) (mixMeter.gatedBlocks * 0.1));
    mixAnalysis[2].exchange (peakDb (mixPeak));
    mixAnalysis[3].exchange (meanDb (mixSumSquares, mixSumCount));
    for (int i = 0; i < ch::ThirdOctaveBank::numBands; ++i)
        mixAnalysis[4 + i].exchange (bands[i]);
}
