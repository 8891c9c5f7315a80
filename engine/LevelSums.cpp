#include "engine/LevelSums.h"
#include "engine/dsp/CpuLevels.h"

#include <cstdint>
#include <cstring>

namespace levels
{
namespace
{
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
ZARNHOLT_BUILDS_UP_TO_AVX2 (sumLevelBuilt, , "avx2", sumLevelBody)
ZARNHOLT_BUILDS_UP_TO_AVX2 (sumLouderBuilt, , "avx2", sumLouderBody)
} // namespace

void sumLevel (const float* left, const float* right, int numSamples, float& peak, double& sum) noexcept
{
    sumLevelBuilt (left, right, numSamples, peak, sum);
}

double sumLouder (const float* left, const float* right, int numSamples) noexcept
{
    return sumLouderBuilt (left, right, numSamples);
}
} // namespace levels
