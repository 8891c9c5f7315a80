#pragma once

#include "engine/Constants.h"
#include <cstdint>

namespace ch
{
/** Loudness after ITU-R BS.1770: momentary, short-term and gated integrated loudness.

    Gating keeps a histogram of momentary values in 0.1 LU bins instead of a list of
    blocks, so a measurement of any length needs fixed memory and two passes over the bins. */
class LoudnessMeter
{
public:
    static constexpr int ringHops = 30;     // 3 s of 100 ms hops
    static constexpr int histBins = 760;    // -70 .. +6 LUFS in 0.1 LU steps
    static constexpr float floorLufs = kFloorDb;

    /** Computes the K-weighting for the rate and resets everything. */
    void prepare (double sampleRate) noexcept;

    /** Clears filters, hops and the gating histogram; keeps the hop length and coefficients. */
    void reset() noexcept;

    /** right may be null (mono). */
    void process (const float* left, const float* right, int numSamples) noexcept;

    /** Recomputes the integrated loudness from the gating histogram. */
    void updateIntegrated() noexcept;

    /** Histogram bin of a momentary value; total for any float, infinities and NaN included. */
    static int gateBin (double lufs) noexcept;

    double pre[5] { 1.0, 0.0, 0.0, 0.0, 0.0 };  // b0, b1, b2, a1, a2
    double rlb[5] { 1.0, 0.0, 0.0, 0.0, 0.0 };
    double biquadState[2][6] {};                 // per channel: x[n-1], x[n-2], shelf's and high-pass's last two outputs
    int hopLength = 4800;
    int hopPos = 0;
    int hopCount = 0;
    int gatedBlocks = 0;
    double hopSum = 0.0;
    double hops[ringHops] {};
    int gateHist[histBins] {};
    float momentary = floorLufs;
    float shortTerm = floorLufs;
    float integrated = floorLufs;

private:
    void finishHop() noexcept;
};
} // namespace ch
