#pragma once

#include "ui/FiniteOr.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ui
{
/** A float parameter's plain value exactly as the audio path reads it, or its default where a
    host or a faulty input left no number there. */
inline float plainValue (const juce::AudioParameterFloat& p) noexcept
{
    const float value = p.get();
    if (! std::isfinite (value))
        return p.convertFrom0to1 (static_cast<const juce::AudioProcessorParameter&> (p).getDefaultValue());
    return p.range.getRange().clipValue (value);
}

/** How a view reads one parameter while it paints, without a lock: the value the parameter holds,
    exactly as the audio path reads it, or the parameter's default where a host or a faulty input
    left no number there. Nothing a view draws or prints can then come out of it undefined. */
class ParamReader
{
public:
    ParamReader (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
        : floatParameter (dynamic_cast<juce::AudioParameterFloat*> (state.getParameter (parameterId))),
          choiceParameter (dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (parameterId)))
    {
        jassert (floatParameter != nullptr || choiceParameter != nullptr);
        if (auto* parameter = state.getParameter (parameterId))
        {
            highest = parameter->getNormalisableRange().end;
            fallback = parameter->convertFrom0to1 (parameter->getDefaultValue());
        }
    }

    /** A float parameter's plain value. */
    float get() const noexcept
    {
        return floatParameter != nullptr ? plainValue (*floatParameter) : fallback;
    }

    /** A choice parameter's index. A choice rounds its value to an index, which of no number is
        no index at all: it is read as the default's. */
    int index() const noexcept
    {
        const auto* choice = static_cast<const juce::AudioProcessorParameter*> (choiceParameter);
        if (choice == nullptr || ! std::isfinite (choice->getValue()))
            return juce::roundToInt (fallback);
        return juce::jlimit (0, juce::jmax (0, juce::roundToInt (highest)), choiceParameter->getIndex());
    }

private:
    juce::AudioParameterFloat* floatParameter = nullptr;
    juce::AudioParameterChoice* choiceParameter = nullptr;
    float fallback = 0.0f, highest = 0.0f;
};
} // namespace ui
