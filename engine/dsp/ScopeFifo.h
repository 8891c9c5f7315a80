#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** Single-producer, single-consumer ring of mono samples from the audio thread to the analyser. */
class ScopeFifo
{
public:
    static constexpr int capacity = 32768;

    /** Audio thread: stores the mono sum of the slice; what does not fit is dropped. */
    void push (const float* left, const float* right, int numSamples) noexcept;

    /** Message thread: slides everything that arrived into the window, newest last. */
    void pull (std::vector<float>& window);

    int getNumReady() const noexcept { return fifo.getNumReady(); }

    juce::AbstractFifo fifo { capacity };
    float data[capacity] {};
};
