#include "engine/dsp/ThirdOctaveBank.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ch
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kQ = 4.32;
constexpr float kAbsent = -140.0f;
constexpr int kLanes = ThirdOctaveBank::lanes;

inline bool bandMeasured (double centre, double rate) noexcept { return centre < 0.45 * rate; }

/** The band-pass recursion of eq::Section::process, every lane per sample. The lane loop has a
    fixed trip count and no branches, so it becomes whole-vector arithmetic; each lane's chain
    of dependent operations overlaps with the other lanes'. The energies gather the squared
    band-pass outputs before the output gain, which the caller applies once per slice.
    The channel count is a template parameter: a test inside the sample loop keeps gcc from
    vectorising the lane loop at all. */
template <bool stereo>
inline __attribute__ ((always_inline)) void runLanesOf (const double* __restrict a1, const double* __restrict a2,
                                                        const double* __restrict a3, double* __restrict s1,
                                                        double* __restrict s2, double* __restrict e,
                                                        const float* left, const float* right, int numSamples) noexcept
{
    alignas (64) double t1[kLanes], t2[kLanes], sum[kLanes];
    for (int j = 0; j < kLanes; ++j)
    {
        t1[j] = s1[j];
        t2[j] = s2[j];
        sum[j] = 0.0;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        const double x = stereo ? ((double) left[n] + (double) right[n]) * 0.5 : (double) left[n];
        for (int j = 0; j < kLanes; ++j)
        {
            const double d = x - t2[j];
            const double bp = a1[j] * t1[j] + a2[j] * d;
            const double lp = t2[j] + a2[j] * t1[j] + a3[j] * d;
            t1[j] = 2.0 * bp - t1[j];
            t2[j] = 2.0 * lp - t2[j];
            sum[j] += bp * bp;
        }
    }

    for (int j = 0; j < kLanes; ++j)
    {
        s1[j] = t1[j];
        s2[j] = t2[j];
        e[j] = sum[j];
    }
}

/** Built twice where the target allows it: with FMA (which brings 256-bit AVX, four doubles
    a vector) and for the baseline; the loader picks the first the processor supports. */
#if defined(__x86_64__) && defined(__ELF__)
__attribute__ ((target_clones ("fma", "default")))
#endif
void runLanes (const double* a1, const double* a2, const double* a3, double* s1, double* s2, double* e,
               const float* left, const float* right, int numSamples) noexcept
{
    if (right != nullptr)
        runLanesOf<true> (a1, a2, a3, s1, s2, e, left, right, numSamples);
    else
        runLanesOf<false> (a1, a2, a3, s1, s2, e, left, right, numSamples);
}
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
        auto& s = sections[i];
        s = eq::Section {};
        s.onePole = 0;
        s.g = std::tan (kPi * f / rate);
        s.k = 1.0 / kQ;
        s.m0 = 0.0;
        s.m1 = s.k; // k times the band-pass output peaks at unity gain
        s.m2 = 0.0;
        s.updateSvf();

        a1[i] = s.a1;
        a2[i] = s.a2;
        a3[i] = s.a3;
        outGain2[i] = s.m1 * s.m1;
    }
    for (int i = numBands; i < lanes; ++i)
        a1[i] = a2[i] = a3[i] = outGain2[i] = 0.0;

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
    alignas (64) double slice[lanes];
    runLanes (a1, a2, a3, state[0], state[1], slice, left, right, numSamples);
    for (int j = 0; j < lanes; ++j)
        energy[j] += outGain2[j] * slice[j];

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
