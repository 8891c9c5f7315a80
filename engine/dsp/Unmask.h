#pragma once

#include "engine/dsp/EqDesign.h"

namespace ch
{
/** Power envelopes of sixteen half-octave bands (62.5 Hz to 11.3 kHz) of a mono sum. */
class BandEnvelopes
{
public:
    static constexpr int numBands = 16;

    void prepare (double sampleRate) noexcept;
    void clear() noexcept;
    void process (const float* left, const float* right, int numSamples) noexcept;

    /** Band level in dB (+3 dB, so a sine reads its peak level). */
    float levelDb (int band) const noexcept;

    double env[numBands] {};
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

    /** Designs the measurement and builds the interaction matrix (not real-time). */
    void prepare (double sampleRate) noexcept;

    /** No target: states, envelopes and cuts cleared. */
    void clear() noexcept;

    /** targetDb: 16 levels in dB, or null without a live target; the audio changes only when enabled. */
    void process (float* left, float* right, int numSamples, const float* targetDb,
                  const Settings& settings, bool enabled) noexcept;

    float wantDb[numBands] {};
    float ownDb[numBands] {};
};
} // namespace um
