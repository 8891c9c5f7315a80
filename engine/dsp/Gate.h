#pragma once

namespace ch
{
/** Noise gate with 3 dB hysteresis, hold and attack/release ramps; both channels get one gain. */
class Gate
{
public:
    struct Params
    {
        float thresh = -50.0f, range = 40.0f, attack = 0.5f, hold = 40.0f, release = 120.0f;
    };

    void prepare (double sampleRate) noexcept;

    /** Switched off: unity gain, closed, no hold. */
    void reset() noexcept;

    /** Processes one slice in place and returns the meter value: the lowest gain in dB, floor -80. */
    float process (float* left, float* right, int numSamples, const Params& p) noexcept;

    double sampleRate = 48000.0;
    double gain = 1.0;
};
} // namespace ch
