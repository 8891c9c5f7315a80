#include "engine/dsp/LoudnessMeter.h"
#include "engine/dsp/CpuLevels.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace ch
{
namespace
{
// Shelf and high-pass of the K-weighting, as analog prototypes; the bilinear transform with
// prewarping at these frequencies gives the tabled 48 kHz coefficients at that rate.
constexpr double kPiShelf = 5284.078578647628;   // pi * 1681.974450955533 Hz
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfVh = 1.5848647011308556;
constexpr double kShelfVb = 1.2587209302325617;
constexpr double kPiRlb = 119.8061151453059;     // pi * 38.13547087602444 Hz
constexpr double kRlbQ = 0.5003270373238773;
constexpr double kOffset = 0.691;

inline double toLufs (double meanSquare) noexcept { return 10.0 * std::log10 (meanSquare) - kOffset; }

/** Two doubles, one per channel: the stereo loop runs both channels through the same filters
    in the two lanes of one vector register. */
typedef double Pair __attribute__ ((vector_size (16)));

/** Both filters in direct form I; h holds x[n-1], x[n-2], u[n-1], u[n-2], y[n-1], y[n-2] (u the
    shelf's output, y the high-pass's). Every term but the last of each recursion is summed before
    the previous output is known, so only one multiply and one subtraction (one fused step where
    the target has FMA) lie between one output and the next; the two recursions overlap. The
    high-pass's numerator is 1, -2, 1 and is written out. */
template <typename T>
struct Weigh
{
    static inline T step (const double* pre, const double* rlb, T x, T h[6]) noexcept
    {
        const T tu = ((pre[0] * x + pre[1] * h[0]) + pre[2] * h[1]) - pre[4] * h[3];
        const T u = tu - pre[3] * h[2];
        const T ty = ((u - 2.0 * h[2]) + h[3]) - rlb[4] * h[5];
        const T y = ty - rlb[3] * h[4];
        h[1] = h[0]; h[0] = x;
        h[3] = h[2]; h[2] = u;
        h[5] = h[4]; h[4] = y;
        return y;
    }
};

/** Weighted energy of a stretch of both channels; s and t are the two channels' histories. */
ZARNHOLT_ALWAYS_INLINE double weighStereoBody (const double* pre, const double* rlb, double* s, double* t,
                                               const float* left, const float* right, int numSamples) noexcept
{
    Pair h[6];
    for (int k = 0; k < 6; ++k)
        h[k] = Pair { s[k], t[k] };
    Pair sum {};
    for (int n = 0; n < numSamples; ++n)
    {
        const Pair x { (double) left[n], (double) right[n] };
        const Pair y = Weigh<Pair>::step (pre, rlb, x, h);
        sum += y * y;
    }
    for (int k = 0; k < 6; ++k)
    {
        s[k] = h[k][0];
        t[k] = h[k][1];
    }
    return sum[0] + sum[1];
}

ZARNHOLT_ALWAYS_INLINE double weighMonoBody (const double* pre, const double* rlb, double* s, const float* left,
                                             int numSamples) noexcept
{
    double h[6];
    std::copy (s, s + 6, h);
    double sum = 0.0;
    for (int n = 0; n < numSamples; ++n)
    {
        const double y = Weigh<double>::step (pre, rlb, (double) left[n], h);
        sum += y * y;
    }
    std::copy (h, h + 6, s);
    return sum;
}

// With FMA; AVX-512 processors run that build too.
ZARNHOLT_BUILDS_UP_TO_AVX2 (weighStereo, , "fma", weighStereoBody)
ZARNHOLT_BUILDS_UP_TO_AVX2 (weighMono, , "fma", weighMonoBody)
} // namespace

void LoudnessMeter::prepare (double sampleRate) noexcept
{
    {
        const double K = std::tan (kPiShelf / sampleRate);
        const double a0 = 1.0 + K / kShelfQ + K * K;
        pre[0] = (kShelfVh + kShelfVb * K / kShelfQ + K * K) / a0;
        pre[1] = 2.0 * (K * K - kShelfVh) / a0;
        pre[2] = (kShelfVh - kShelfVb * K / kShelfQ + K * K) / a0;
        pre[3] = 2.0 * (K * K - 1.0) / a0;
        pre[4] = (1.0 - K / kShelfQ + K * K) / a0;
    }
    {
        const double K = std::tan (kPiRlb / sampleRate);
        const double a0 = 1.0 + K / kRlbQ + K * K;
        rlb[0] = 1.0;
        rlb[1] = -2.0;
        rlb[2] = 1.0;
        rlb[3] = 2.0 * (K * K - 1.0) / a0;
        rlb[4] = (1.0 - K / kRlbQ + K * K) / a0;
    }

    hopLength = std::max (1, (int) std::lround (0.1 * sampleRate));
    reset();
}

void LoudnessMeter::reset() noexcept
{
    for (auto& ch : biquadState)
        std::fill (std::begin (ch), std::end (ch), 0.0);
    hopPos = 0;
    hopCount = 0;
    gatedBlocks = 0;
    hopSum = 0.0;
    std::fill (std::begin (hops), std::end (hops), 0.0);
    std::fill (std::begin (gateHist), std::end (gateHist), 0);
    momentary = shortTerm = integrated = floorLufs;
}

int LoudnessMeter::gateBin (double lufs) noexcept
{
    // Clamp while still floating point: converting an infinite (or huge) value to int is
    // undefined, and an overflowing output stage can hand the meter an infinite hop.
    const double b = std::floor ((lufs + 70.0) * 10.0);
    if (! (b > 0.0))
        return 0;
    return b < (double) (histBins - 1) ? (int) b : histBins - 1;
}

void LoudnessMeter::process (const float* left, const float* right, int numSamples) noexcept
{
    int i = 0;
    while (i < numSamples)
    {
        const int end = i + std::min (numSamples - i, hopLength - hopPos);
        const double sum = right != nullptr
                               ? weighStereo (pre, rlb, biquadState[0], biquadState[1], left + i, right + i, end - i)
                               : weighMono (pre, rlb, biquadState[0], left + i, end - i);
        hopSum += sum;
        hopPos += end - i;
        i = end;

        if (hopPos >= hopLength)
            finishHop();
    }
}

void LoudnessMeter::finishHop() noexcept
{
    const int h = hopCount;
    hops[h % ringHops] = hopSum / hopLength;
    hopCount = h + 1;
    hopSum = 0.0;
    hopPos = 0;

    // The windows are always divided by their full length, so both read low while they fill.
    double m = 0.0;
    for (int j = 0, n = std::min (h + 1, 4); j < n; ++j)
        m += hops[(h - j) % ringHops];
    m *= 0.25;
    momentary = m > 0.0 ? (float) toLufs (m) : floorLufs;

    double st = 0.0;
    for (int j = 0, n = std::min (h + 1, ringHops); j < n; ++j)
        st += hops[(h - j) % ringHops];
    st /= ringHops;
    shortTerm = st > 0.0 ? (float) toLufs (st) : floorLufs;

    if (h >= 3 && momentary > -70.0f)
    {
        ++gateHist[gateBin ((double) momentary)];
        ++gatedBlocks;
        if (gatedBlocks % 5 == 1)
            updateIntegrated();
    }
}

void LoudnessMeter::updateIntegrated() noexcept
{
    // Bin energies at the bin middles; a power of ten per occupied bin, at most 2 × 760.
    auto pass = [this] (int first, double& sum, long long& count) {
        sum = 0.0;
        count = 0;
        for (int b = first; b < histBins; ++b)
        {
            const int c = gateHist[b];
            if (c <= 0)
                continue;
            const double level = (b + 0.5) * 0.1 - 70.0;
            sum += c * std::pow (10.0, (level + kOffset) * 0.1);
            count += c;
        }
    };

    double sum = 0.0;
    long long n = 0;
    pass (0, sum, n);
    const double mean = sum / (double) std::max (n, 1LL);
    const int first = mean > 0.0 ? gateBin (toLufs (mean) - 10.0) : 0;

    pass (first, sum, n);
    integrated = (n > 0 && mean > 0.0) ? (float) toLufs (sum / (double) n) : floorLufs;
}
} // namespace ch
