#include "engine/dsp/ThirdOctaveBank.h"
#include "engine/dsp/CpuLevels.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ch
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kQ = 4.32;
constexpr float kAbsent = kUnmeasuredDb;
constexpr int kLanes = ThirdOctaveBank::lanes;

inline bool bandMeasured (double centre, double rate) noexcept { return centre < 0.45 * rate; }

/** The band-pass recursion of eq::Section::process, every lane per sample, rewritten as a
    state-space update on scaled states u1 = s1 / (2 a2), u2 = s2 / (2 a3):
        u1' = (2 a1 - 1) u1 - 2 a3 u2 + x,   u2' = 2 a1 u1 + (1 - 2 a3) u2 + x,
    and the band-pass output bp = (s1 + s1') / 2 = a2 (u1 + u1'). That is the same filter with
    four multiply-adds per lane and sample instead of seven operations: the lanes run side by
    side in vector registers, and their number of operations, not their chains, set the pace.
    The energies gather (u1 + u1')^2; the caller applies a2^2 and the output gain per slice.
    The lane loop has a fixed trip count and no branches. The channel count is a template
    parameter: a test inside the sample loop keeps gcc from vectorising the lane loop at all. */
template <bool stereo>
ZARNHOLT_ALWAYS_INLINE void runLanesOf (const double* __restrict c11, const double* __restrict c12,
                                                        const double* __restrict c21, const double* __restrict c22,
                                                        double* __restrict u1, double* __restrict u2,
                                                        double* __restrict e, const float* left,
                                                        const float* right, int numSamples) noexcept
{
    alignas (64) double t1[kLanes], t2[kLanes], sum[kLanes];
    for (int j = 0; j < kLanes; ++j)
    {
        t1[j] = u1[j];
        t2[j] = u2[j];
        sum[j] = 0.0;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        const double x = stereo ? ((double) left[n] + (double) right[n]) * 0.5 : (double) left[n];
        for (int j = 0; j < kLanes; ++j)
        {
            const double next1 = c11[j] * t1[j] + (c12[j] * t2[j] + x);
            const double next2 = c21[j] * t1[j] + (c22[j] * t2[j] + x);
            const double s = t1[j] + next1;
            sum[j] += s * s;
            t1[j] = next1;
            t2[j] = next2;
        }
    }

    for (int j = 0; j < kLanes; ++j)
    {
        u1[j] = t1[j];
        u2[j] = t2[j];
        e[j] = sum[j];
    }
}

/** Built three times where the target allows it: with AVX-512 (eight doubles a vector, and
    registers enough to keep every lane's states and coefficients), with FMA (which brings
    256-bit AVX) and for the baseline. */
ZARNHOLT_ALWAYS_INLINE void runLanesBody (const double* c11, const double* c12, const double* c21, const double* c22,
                                          double* u1, double* u2, double* e, const float* left, const float* right,
                                          int numSamples) noexcept
{
    if (right != nullptr)
        runLanesOf<true> (c11, c12, c21, c22, u1, u2, e, left, right, numSamples);
    else
        runLanesOf<false> (c11, c12, c21, c22, u1, u2, e, left, right, numSamples);
}

ZARNHOLT_BUILDS (runLanes, , "avx512f", "fma", runLanesBody)
} // namespace

double ThirdOctaveBank::centreHz (int band) noexcept
{
    return 1000.0 * std::exp2 ((band - 17) / 3.0);
}

void ThirdOctaveBank::prepare (double rate) noexcept
{
    sampleRate = rate;

    for (int i = 0; i < numBands; ++i)
    {
        // Bands too close to Nyquist are still run (at 0.45 of the rate) but never reported.
        const double f = std::max (std::min (centreHz (i), 0.45 * rate), 5.0);
        eq::Section s;
        s.onePole = 0;
        s.g = std::tan (kPi * f / rate);
        s.k = 1.0 / kQ;
        s.m0 = 0.0;
        s.m1 = s.k; // k times the band-pass output peaks at unity gain
        s.m2 = 0.0;
        s.updateSvf();

        a2[i] = s.a2;
        a3[i] = s.a3;

        c11[i] = 2.0 * s.a1 - 1.0;
        c12[i] = -2.0 * s.a3;
        c21[i] = 2.0 * s.a1;
        c22[i] = 1.0 - 2.0 * s.a3;
        toScaled[0][i] = 0.5 / s.a2;
        toScaled[1][i] = 0.5 / s.a3;
        energyGain[i] = (s.m1 * s.m1) * s.a2 * s.a2;
    }
    // The padding lane runs on its input alone; its scale factors of 0 keep it out of the
    // states and energies.
    for (int i = numBands; i < lanes; ++i)
    {
        a2[i] = a3[i] = 0.0;
        c11[i] = c12[i] = c21[i] = c22[i] = 0.0;
        toScaled[0][i] = toScaled[1][i] = energyGain[i] = 0.0;
    }

    clear();
}

void ThirdOctaveBank::clear() noexcept
{
    std::fill (std::begin (state[0]), std::end (state[0]), 0.0);
    std::fill (std::begin (state[1]), std::end (state[1]), 0.0);
    std::fill (std::begin (energy), std::end (energy), 0.0);
    sampleCount = 0;
}

void ThirdOctaveBank::accumulate (const float* left, const float* right, int numSamples) noexcept
{
    alignas (64) double u1[lanes], u2[lanes], slice[lanes];
    for (int j = 0; j < lanes; ++j)
    {
        u1[j] = state[0][j] * toScaled[0][j];
        u2[j] = state[1][j] * toScaled[1][j];
    }
    runLanes (c11, c12, c21, c22, u1, u2, slice, left, right, numSamples);
    for (int j = 0; j < lanes; ++j)
    {
        state[0][j] = u1[j] * (2.0 * a2[j]);
        state[1][j] = u2[j] * (2.0 * a3[j]);
        energy[j] += energyGain[j] * slice[j];
    }

    sampleCount += numSamples;
}

void ThirdOctaveBank::getLevels (float* out31) const noexcept
{
    for (int i = 0; i < numBands; ++i)
    {
        if (sampleCount <= 0 || ! bandMeasured (centreHz (i), sampleRate))
            out31[i] = kAbsent;
        else
            out31[i] = (float) (10.0 * std::log10 (std::max (energy[i] / (double) sampleCount, 1e-14)));
    }
}
} // namespace ch
