#pragma once

#include "engine/dsp/EqDesign.h"
#include <cstdint>

namespace ch
{
/** 31 third-octave band-passes (Q 4.32) whose output energies are summed since the last clear. */
class ThirdOctaveBank
{
public:
    static constexpr int numBands = 31;

    /** Nominal centre of band i: 1 kHz at band 17, a third of an octave apart. */
    static double centreHz (int band) noexcept;

    void prepare (double sampleRate) noexcept;
    void clear() noexcept;

    /** Sums the band energies of the mono signal (the left channel, or the mean of both). */
    void accumulate (const float* left, const float* right, int numSamples) noexcept;

    /** Band levels in dB: -140 above 0.45 of the rate and when nothing was summed. */
    void getLevels (float* out31) const noexcept;

    double sampleRate = 48000.0;
    eq::Section sections[numBands];
    double state[numBands][2] {};
    double energy[numBands] {};
    int64_t sampleCount = 0;
};
} // namespace ch
