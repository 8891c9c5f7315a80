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

void ThirdOctaveBank::accumulate (const float* left, const float* right, int numSamples) noexcept
{
    // Band by band over the whole slice: each section's coefficients and states stay in registers.
    for (int b = 0; b < numBands; ++b)
    {
        const auto& sec = sections[b];
        double s1 = state[b][0], s2 = state[b][1];
        double e = 0.0;

        if (right != nullptr)
        {
            for (int n = 0; n < numSamples; ++n)
            {
                const double y = sec.process (((double) left[n] + (double) right[n]) * 0.5, s1, s2);
                e += y * y;
            }
        }
        else
        {
            for (int n = 0; n < numSamples; ++n)
            {
                const double y = sec.process ((double) left[n], s1, s2);
                e += y * y;
            }
        }

        state[b][0] = s1;
        state[b][1] = s2;
        energy[b] += e;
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
