#pragma once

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
        float inPeakDb = -120.0f; // peak at the input of the slice
        float grDb = 0.0f;        // deepest smoothed reduction of the slice
    };

    void prepare (double sampleRate) noexcept;

    /** Switched off: no reduction, cleared detector. */
    void reset() noexcept;

    Meters process (float* left, float* right, int numSamples, const Params& p) noexcept;

    double sampleRate = 48000.0;
    float gainDb = 0.0f;
};
} // namespace ch
