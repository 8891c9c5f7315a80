#pragma once

#include "engine/Constants.h"
#include "engine/dsp/EqDesign.h"

namespace ch
{
/** Feed-forward, stereo-linked compressor with side-chain high-pass, soft knee and parallel mix. */
class Compressor
{
public:
    struct Params
    {
        float thresh = -18.0f, ratio = 3.0f, attack = 10.0f, release = 120.0f, knee = 6.0f,
              makeup = 0.0f, mix = 100.0f /* percent */, sidechainHz = 20.0f;
    };

    struct Meters
    {
        float inPeakDb = kFloorDb; // peak at the input of the slice
        float grDb = 0.0f;        // deepest smoothed reduction of the slice
    };

    void prepare (double sampleRate) noexcept;

    /** Switched off: no reduction, cleared detector. */
    void reset() noexcept;

    Meters process (float* left, float* right, int numSamples, const Params& p) noexcept;

    // Parameters as copied at the start of the last slice.
    float thresh = -18.0f, ratio = 3.0f, attack = 10.0f, release = 120.0f, knee = 6.0f, makeup = 0.0f;
    float mixAmount = 1.0f;
    float sidechainHz = 20.0f;

    double sampleRate = 48000.0;
    double meanSquare = 0.0;
    double detectorCoeff = 0.0; // the 5 ms mean-square detector
    float gainDb = 0.0f;        // smoothed reduction, 0 or below
    float attackCoeff = 0.0f;   // while the reduction deepens
    float releaseCoeff = 0.0f;  // while it shrinks
    bool scOn = false;
    eq::Section scSection;
    double scState[2][2] {};

    /** Longer calls run in pieces of this length through the block arrays below. */
    static constexpr int kBlock = 512;

private:
    // Per-sample values between the passes of one piece: the serial recursions write them, the
    // vector passes read them.
    alignas (64) double msBlock[kBlock] {};   // detector mean square
    alignas (64) float curveBlock[kBlock] {}; // static reduction, then the smoothed one
    alignas (64) float attackPartBlock[kBlock] {};  // (1 - attackCoeff) · static reduction
    alignas (64) float releasePartBlock[kBlock] {}; // (1 - releaseCoeff) · static reduction
};
} // namespace ch
