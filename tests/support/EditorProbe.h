#pragma once

// Audio through a real processor for the strip, meter and timer tests.

#include "engine/VelkProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace probe
{
/** One block of the given samples on both channels through the processor. */
inline void process (VelkProcessor& p, const std::function<float (int)>& sample, int numSamples = 512)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, sample (i));
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

inline juce::AudioProcessorParameter& parameter (VelkProcessor& p, const juce::String& id)
{
    auto* param = p.parameters.getParameter (id);
    jassert (param != nullptr);
    return *param;
}
} // namespace probe
