#pragma once

#include "engine/Constants.h"
#include "engine/dsp/CpuLevels.h"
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

    /** The slope of the reduction above the knee for a ratio (x:1): 1 / ratio - 1, none up to 1:1. */
    static float slopeFor (float ratio) noexcept { return ratio > 1.0f ? 1.0f / ratio - 1.0f : 0.0f; }

    /** The static curve: the wanted reduction in dB (0 or below) for a detector level `over` dB
        above the threshold. Nothing below the knee, the slope above it, a quadratic inside it;
        a hard knee below 0.01 dB (also for a NaN width). Written as selects, so that the
        per-sample pass runs it in vectors. */
    ZARNHOLT_ALWAYS_INLINE static float reductionDb (float over, float slope, float knee) noexcept
    {
        const bool hard = ! (knee >= 0.01f);
        const float hardCurve = over > 0.0f ? slope * over : 0.0f;
        const float d = over + 0.5f * knee;
        const float inKnee = slope * d * d / (2.0f * knee);
        const float above = 2.0f * over > knee ? slope * over : inKnee;
        const float softCurve = 2.0f * over < -knee ? 0.0f : above;
        return hard ? hardCurve : softCurve;
    }

    /** Where a steady detector level (dB; a full-scale sine reads 0) settles at full mix: the
        static reduction plus make-up. The transfer curve the compressor's page draws. */
    static float staticOutputDb (float levelDb, const Params& p) noexcept
    {
        return levelDb + reductionDb (levelDb - p.thresh, slopeFor (p.ratio), p.knee) + p.makeup;
    }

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
