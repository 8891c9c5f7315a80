#pragma once

#include "engine/Constants.h"
#include "engine/dsp/EqDesign.h"
#include <cstdint>

namespace ch
{
/** 31 third-octave band-passes (Q 4.32) whose output energies are summed since the last clear.

    The sections are designed as eq::Section, but run from one array per coefficient and per
    state across the bands (padded to 32 lanes), so each sample updates every band with a few
    vector operations instead of 31 separate recursions. */
class ThirdOctaveBank
{
public:
    static constexpr int numBands = kThirdOctaveBands;
    static constexpr int lanes = 32; // numBands padded to whole vectors; lane 31 is silent

    /** Nominal centre of band i: 1 kHz at band 17, a third of an octave apart. */
    static double centreHz (int band) noexcept;

    void prepare (double sampleRate) noexcept;
    void clear() noexcept;

    /** Sums the band energies of the mono signal (the left channel, or the mean of both). */
    void accumulate (const float* left, const float* right, int numSamples) noexcept;

    /** Band levels in dB: -140 above 0.45 of the rate and when nothing was summed. */
    void getLevels (float* out31) const noexcept;

    double sampleRate = 48000.0;

    // The sections' SVF coefficients by lane that turn the scaled states back into theirs; the
    // padding lane has all zero and never moves.
    alignas (64) double a2[lanes] {};
    alignas (64) double a3[lanes] {};

    // The same sections as a state-space update on scaled states (see accumulate).
    alignas (64) double c11[lanes] {};
    alignas (64) double c12[lanes] {};
    alignas (64) double c21[lanes] {};
    alignas (64) double c22[lanes] {};
    alignas (64) double toScaled[2][lanes] {}; // 1 / (2 a2), 1 / (2 a3)
    alignas (64) double energyGain[lanes] {};  // m1^2 · a2^2: the band-pass mix and the scaling

    alignas (64) double state[2][lanes] {}; // the two integrator states of each band
    alignas (64) double energy[lanes] {};   // sum of squared band outputs since the clear
    int64_t sampleCount = 0;
};
} // namespace ch
