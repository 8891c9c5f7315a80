#include "engine/dsp/ThirdOctaveBank.h"

#include <algorithm>
#include <cmath>

namespace ch
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kQ = 4.32;
constexpr float kAbsent = -140.0f;

inline bool bandMeasured (double centre, double rate) noexcept { return centre < 0.45 * rate; }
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
    }

    clear();
}

void ThirdOctaveBank::clear() noexcept
{
    for (auto& s : state)
        s[0] = s[1] = 0.0;
    std::fill (std::begin (energy), std::end (energy), 0.0);
    sampleCount = 0;
}

namespace
{
/** Runs G band-pass sections side by side over the slice: each section's recursion is a chain
    of dependent operations, so running several at once keeps the pipeline busy. */
template <int G>
void accumulateGroup (const eq::Section* sec, double (*state)[2], double* energy,
                      const float* left, const float* right, int numSamples) noexcept
{
    double a1[G], a2[G], a3[G], m1[G], s1[G], s2[G], e[G];
    for (int j = 0; j < G; ++j)
    {
        a1[j] = sec[j].a1; a2[j] = sec[j].a2; a3[j] = sec[j].a3; m1[j] = sec[j].m1;
        s1[j] = state[j][0]; s2[j] = state[j][1]; e[j] = 0.0;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        const double x = right != nullptr ? ((double) left[n] + (double) right[n]) * 0.5 : (double) left[n];
        for (int j = 0; j < G; ++j)
        {
            // The band-pass output of eq::Section::process with the mix (0, m1, 0).
            const double d = x - s2[j];
            const double bp = a1[j] * s1[j] + a2[j] * d;
            const double lp = s2[j] + a2[j] * s1[j] + a3[j] * d;
            s1[j] = 2.0 * bp - s1[j];
            s2[j] = 2.0 * lp - s2[j];
            const double y = m1[j] * bp;
            e[j] += y * y;
        }
    }

    for (int j = 0; j < G; ++j)
    {
        state[j][0] = s1[j];
        state[j][1] = s2[j];
        energy[j] += e[j];
    }
}
} // namespace

void ThirdOctaveBank::accumulate (const float* left, const float* right, int numSamples) noexcept
{
    constexpr int group = 4;
    int b = 0;
    for (; b + group <= numBands; b += group)
        accumulateGroup<group> (sections + b, state + b, energy + b, left, right, numSamples);
    for (; b < numBands; ++b)
        accumulateGroup<1> (sections + b, state + b, energy + b, left, right, numSamples);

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
