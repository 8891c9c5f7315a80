#pragma once

#include <juce_dsp/juce_dsp.h>
#include <memory>

namespace ch
{
/** Four waveshaping curves at twice the rate, DC blocker and automatic gain. */
class Saturator
{
public:
    /** The longest slice one call handles (the processor's slice). */
    static constexpr int maxSlice = 512;

    Saturator();
    ~Saturator();

    /** Builds the oversampler for 1 or 2 channels and slices of up to maxSlice samples (allocates). */
    void prepare (double sampleRate, int numChannels);

    /** Switched off: oversampler and DC blocker cleared, automatic gain back to 1. */
    void reset() noexcept;

    bool isPrepared() const noexcept { return oversampler != nullptr; }

    /** Drive in dB, mode 0..3, mix in percent. */
    void process (float* left, float* right, int numSamples, float driveDb, float mode, float mixPct) noexcept;

    /** The waveshaping curve of a mode (0..3) for the driven sample q. */
    static double curve (int mode, double q) noexcept;

    /** The oversampler's delay in samples at the base rate (fractional); 0 before prepare. */
    float getLatencyInSamples() const noexcept;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    int channels = 2;
    double sampleRate = 48000.0;
    double dcCoeff = 0.0;  // DC blocker pole at the doubled rate
    double rmsCoeff = 0.0; // 300 ms mean-square smoothing
    double msIn = 1.0e-6;  // mean square of the stage's input
    double msOut = 1.0e-6; // mean square of the compensated output
    double dcIn[2] {};
    double dcOut[2] {};
    float autoGain = 1.0f;

private:
    void shapeAndBlock (int mode, float* x0, float* x1, int n, double drive, double normalise, double mix) noexcept;

    // The shaped, mixed oversampled slice of each channel, before the DC blocker.
    double shaped[2][2 * maxSlice] {};

    // rmsCoeff^k for k = 0..maxSlice: the weights of the input's mean square over a slice.
    double decayPowers[maxSlice + 1] {};

    // Per-sample power of the downsampled slice, then the automatic gain per sample.
    double scratch[maxSlice] {};

    // Set by reset, cleared by process: a stage that is already at rest skips the oversampler's reset.
    bool atRest = true;
};
} // namespace ch
