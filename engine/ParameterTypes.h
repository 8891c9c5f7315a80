#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The parameter objects the layout makes: JUCE's float, switch and choice parameters, except
    that a value written to them is made sound first. A host writes the normalised value through
    setValue, at any time and from any thread (its automation, a controller script, a preset, a
    recall), and JUCE 7.0.5 keeps what it gets: a switch keeps a stray 0.3 (heard as off, read back
    as 0.3, and never rewritten by a later recall of "off"), and a NaN passes every range into the
    audio. Here a value goes in as

    - NaN: the parameter's default;
    - anything else: clamped to 0..1, so +inf and -inf are the range's ends;
    - and a switch takes exactly 0 or 1 (on from 0.5 up, as it is read).

    Floats and choices then snap to their steps as before. Reads, texts, ranges, defaults and
    attributes are JUCE's own, so attachments, the parameter tree and both wrappers see the same
    parameters as before. setValue stays free of locks and allocation: it runs on audio threads.
*/
namespace param
{
/** The value JUCE's typed parameters keep and read back (get, getIndex), which JUCE 7.0.5 declares
    private. The setters below write it; tests put there what no write path lets through, as a
    fault would leave it, to show that the views cope. */
std::atomic<float>& heldValue (juce::AudioParameterFloat& p) noexcept;
std::atomic<float>& heldValue (juce::AudioParameterBool& p) noexcept;
std::atomic<float>& heldValue (juce::AudioParameterChoice& p) noexcept;

class Float final : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

private:
    void setValue (float newValue) override;
};

class Bool final : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    void setValue (float newValue) override;
};

class Choice final : public juce::AudioParameterChoice
{
public:
    Choice (const juce::ParameterID& parameterID, const juce::String& parameterName, const juce::StringArray& choices,
            int defaultItemIndex, const juce::AudioParameterChoiceAttributes& attributes = {});

    /** JUCE's range of the indices, except that a NaN index snaps to the default one. A host that
        sends plain values (LV2) has its value converted through this range before setValue sees
        it, and JUCE's own snapping would make a NaN the first choice. */
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return indices; }

private:
    void setValue (float newValue) override;

    const juce::NormalisableRange<float> indices;
};
} // namespace param
