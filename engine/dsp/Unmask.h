#pragma once

#include "engine/Constants.h"
#include "engine/dsp/EqDesign.h"

namespace ch
{
/** The coefficients of the sixteen measuring band-passes, one array per coefficient, so that one
    sample runs through all bands in a few vector operations. */
struct BandPassBank
{
    static constexpr int numBands = kUnmaskBands;
    alignas (64) double a1[numBands] {};
    alignas (64) double a2[numBands] {};
    alignas (64) double a3[numBands] {};
    alignas (64) double m1[numBands] {};

    /** The sixteen half-octave band-passes at this rate. */
    void set (double sampleRate) noexcept;
};

/** Power envelopes of sixteen half-octave bands (62.5 Hz to 11.3 kHz) of a mono sum. */
class BandEnvelopes
{
public:
    static constexpr int numBands = kUnmaskBands;

    /** Nominal centre of band i: 62.5 Hz times 2^(i / 2). */
    static double bandFreq (int band) noexcept;

    void prepare (double sampleRate) noexcept;
    void clear() noexcept;
    void process (const float* left, const float* right, int numSamples) noexcept;

    /** Band level in dB (+3 dB, so a sine reads its peak level). */
    float levelDb (int band) const noexcept;

    double state[numBands][2] {};
    double env[numBands] {};
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;
    BandPassBank bank;
    /** The envelopes ran in the last slice: their owner's levels were wanted. */
    bool active = false;
};
} // namespace ch

namespace um
{
struct Settings
{
    float amount = 6.0f;      // dB
    float sensitivity = 0.5f; // 0..1
    float speed = 60.0f;      // ms
    float low = 100.0f;       // Hz
    float high = 12000.0f;    // Hz
    float outGain = 0.0f;     // dB
};

/** Lowers this track band by band where it comes too close to a target track. */
class Ducker
{
public:
    static constexpr int numBands = kUnmaskBands;
    /** Wanted cuts and bells are renewed once per this many samples of audio. */
    static constexpr int subBlock = 32;
    /** Sub-blocks whose bell gains are solved together. */
    static constexpr int batch = 16;

    /** Designs the measurement and builds the interaction matrix (not real-time). */
    void prepare (double sampleRate) noexcept;

    /** No target: states, envelopes and cuts cleared. */
    void clear() noexcept;

    /** targetDb: 16 levels in dB, or null without a live target; the audio changes only when enabled. */
    void process (float* left, float* right, int numSamples, const float* targetDb,
                  const Settings& settings, bool enabled) noexcept;

    double sampleRate = 48000.0;
    double state[numBands][2] {};
    double env[numBands] {};
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;
    float interaction[numBands][numBands] {};
    float wantDb[numBands] {};
    float ownDb[numBands] {};
    /** Per band the bell's two states, each as a {left, right} pair (mono uses the left). */
    alignas (32) double bellState[numBands][2][2] {};
    ch::BandPassBank bank;

    /** Per band the coefficients of its bell as the bell runner reads them, each twice (one per
        channel): 2 a1, 2 a2, 2 a3 and m1 / 2. */
    struct BellCoefficients
    {
        alignas (32) double b1[2], b2[2], b3[2], h1[2];
    };

private:
    void updateCuts (const float* targetDb, const Settings& settings, double attackSmooth,
                     double releaseSmooth) noexcept;
    /** Puts the bell gains of lane `lane` of solvedDb in force. */
    void applyCuts (int lane) noexcept;

    // The bells in force for the current sub-block; bellOn marks the bands that cut.
    BellCoefficients bells[numBands];
    bool bellOn[numBands] {};
    // The bands whose bell cuts, in band order.
    int bellBands[numBands] {};
    int bellCount = 0;
    // Per band the bell's frequency term (fixed by the band) and the gain it was last designed
    // for: a bell is redesigned only when its gain moves.
    double bellG[numBands] {};
    float bellGainDb[numBands] {};
    // Wanted cuts of the sub-blocks of a segment and the bell gains solved from them, [band][lane].
    alignas (64) float pendingDb[numBands][batch] {};
    alignas (64) float solvedDb[numBands][batch] {};
    // Samples of the current sub-block already processed: the cadence is carried across calls,
    // so it does not depend on how the host cuts its blocks.
    int subPos = 0;
};
} // namespace um
