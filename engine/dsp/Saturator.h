#pragma once

#include <juce_dsp/juce_dsp.h>
#include <memory>

namespace ch
{
/** Four waveshaping curves at twice the rate, DC blocker and automatic gain. */
class Saturator
{
public:
    Saturator();
    ~Saturator();

    /** Builds the oversampler for 1 or 2 channels and slices of up to 512 samples (allocates). */
    void prepare (double sampleRate, int numChannels);

    /** Switched off: oversampler and DC blocker cleared, automatic gain back to 1. */
    void reset() noexcept;

    bool isPrepared() const noexcept { return oversampler != nullptr; }

    /** Drive in dB, mode 0..3, mix in percent. */
    void process (float* left, float* right, int numSamples, float driveDb, float mode, float mixPct) noexcept;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    int channels = 2;
    float autoGain = 1.0f;
};
} // namespace ch
