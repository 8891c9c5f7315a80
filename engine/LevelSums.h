#pragma once

#include "engine/Constants.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

/** Level sums shared by the track and the mix measurement; audio thread, no allocation. */
namespace levels
{
/** Peak and the sum of the mean of the two channels' squares (the left one's alone for mono).
    A NaN on the left hides its sample from the peak, as std::max (|l|, |r|) does. */
void sumLevel (const float* left, const float* right, int numSamples, float& peak, double& sum) noexcept;

/** Sum of the louder channel's square (the left one's alone for mono). */
double sumLouder (const float* left, const float* right, int numSamples) noexcept;

/** Adds a slice to a running peak, sum of squares and sample count. */
inline void accumulate (const float* left, const float* right, int numSamples, double& peak, double& sumSquares,
                        juce::int64& count) noexcept
{
    float p = 0.0f;
    double sum = 0.0;
    sumLevel (left, right, numSamples, p, sum);
    peak = std::max (peak, (double) p);
    sumSquares += sum;
    count += numSamples;
}

inline float peakDb (double peak) noexcept
{
    return peak > 0.0 ? (float) std::max (20.0 * std::log10 (peak), (double) kFloorDb) : kFloorDb;
}

inline float meanDb (double sumSquares, juce::int64 count) noexcept
{
    return count > 0 ? (float) (10.0 * std::log10 (std::max (sumSquares / (double) count, 1e-14))) : kFloorDb;
}

/** Both measurements publish every quarter second. */
inline int publishInterval (double rate) noexcept { return std::max (1, (int) (0.25 * rate)); }
} // namespace levels
