#pragma once

#include "engine/dsp/EqDesign.h"

namespace ch
{
/** Power envelopes of sixteen half-octave bands (62.5 Hz to 11.3 kHz) of a mono sum. */
class BandEnvelopes
{
public:
    static constexpr int numBands = 16;

    /** Nominal centre of band i: 62.5 Hz times 2^(i / 2). */
    static double bandFreq (int band) noexcept;

    void prepare (double sampleRate) noexcept;
    void clear() noexcept;
    void process (const float* left, const float* right, int numSamples) noexcept;

    /** Band level in dB (+3 dB, so a sine reads its peak level). */
    float levelDb (int band) const noexcept;

    eq::Section sections[numBands];
    double state[numBands][2] {};
    double env[numBands] {};
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;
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
    static constexpr int numBands = 16;
    /** Wanted cuts and bells are renewed once per this many samples of audio. */
    static constexpr int subBlock = 32;

    /** Designs the measurement and builds the interaction matrix (not real-time). */
    void prepare (double sampleRate) noexcept;

    /** No target: states, envelopes and cuts cleared. */
    void clear() noexcept;

    /** targetDb: 16 levels in dB, or null without a live target; the audio changes only when enabled. */
    void process (float* left, float* right, int numSamples, const float* targetDb,
                  const Settings& settings, bool enabled) noexcept;

    double sampleRate = 48000.0;
    eq::Section sections[numBands];
    double state[numBands][2] {};
    double env[numBands] {};
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;
    float interaction[numBands][numBands] {};
    float wantDb[numBands] {};
    float ownDb[numBands] {};
    double bellState[2][numBands][2] {};

private:
    void updateCuts (const float* targetDb, const Settings& settings, double attackSmooth,
                     double releaseSmooth) noexcept;
    void designBells() noexcept;

    // The bells in force for the current sub-block; bellOn marks the bands that cut.
    eq::Section bells[numBands];
    bool bellOn[numBands] {};
    bool anyBell = false;
    // Samples of the current sub-block already processed: the cadence is carried across calls,
    // so it does not depend on how the host cuts its blocks.
    int subPos = 0;
};
} // namespace um
