#include "engine/ParameterTypes.h"

#include <atomic>
#include <cmath>

namespace
{
/*  JUCE 7.0.5 declares each of these parameters' value and its setter private, and a setter
    overridden here can no longer reach the one it replaces. The overrides below therefore do the
    base's work themselves (store the value, call valueChanged) on the base's own value member, so
    that the typed reads the whole program uses (get, getIndex) read what was stored. The member
    is named through an explicit instantiation, the one place where the language does not check
    access; nothing else of the base is touched. */
template <typename Tag, typename Tag::Member member>
struct Reach
{
    friend typename Tag::Member memberOf (Tag) { return member; }
};

struct FloatValue
{
    using Member = std::atomic<float> juce::AudioParameterFloat::*;
    friend Member memberOf (FloatValue);
};
struct BoolValue
{
    using Member = std::atomic<float> juce::AudioParameterBool::*;
    friend Member memberOf (BoolValue);
};
struct ChoiceValue
{
    using Member = std::atomic<float> juce::AudioParameterChoice::*;
    friend Member memberOf (ChoiceValue);
};

template struct Reach<FloatValue, &juce::AudioParameterFloat::value>;
template struct Reach<BoolValue, &juce::AudioParameterBool::value>;
template struct Reach<ChoiceValue, &juce::AudioParameterChoice::value>;

/** The default as a host sees it (the typed classes keep the getter private; it is public above them). */
float hostDefault (const juce::AudioProcessorParameter& p) { return p.getDefaultValue(); }

/** A normalised value as a host wrote it, made usable: NaN gives the default, the rest is clamped to 0..1. */
float fromHost (float normalised, float normalisedDefault) noexcept
{
    if (std::isnan (normalised))
        return normalisedDefault;
    return juce::jlimit (0.0f, 1.0f, normalised);
}

/** A switch's normalised value from a host's: exactly 0 or 1, on from 0.5 up as it is read (NaN gives the default). */
float switchFromHost (float normalised, bool defaultOn) noexcept
{
    if (std::isnan (normalised))
        return defaultOn ? 1.0f : 0.0f;
    return normalised >= 0.5f ? 1.0f : 0.0f;
}
} // namespace

namespace param
{
std::atomic<float>& heldValue (juce::AudioParameterFloat& p) noexcept { return p.*memberOf (FloatValue {}); }
std::atomic<float>& heldValue (juce::AudioParameterBool& p) noexcept { return p.*memberOf (BoolValue {}); }
std::atomic<float>& heldValue (juce::AudioParameterChoice& p) noexcept { return p.*memberOf (ChoiceValue {}); }

void Float::setValue (float newValue)
{
    heldValue (*this) = convertFrom0to1 (fromHost (newValue, hostDefault (*this)));
    valueChanged (get());
}

void Bool::setValue (float newValue)
{
    heldValue (*this) = switchFromHost (newValue, hostDefault (*this) >= 0.5f);
    valueChanged (get());
}

Choice::Choice (const juce::ParameterID& parameterID, const juce::String& parameterName, const juce::StringArray& choiceTexts,
                int defaultItemIndex, const juce::AudioParameterChoiceAttributes& attributes)
    : juce::AudioParameterChoice (parameterID, parameterName, choiceTexts, defaultItemIndex, attributes),
      indices ([defaultItemIndex, last = (float) choiceTexts.size() - 1.0f]
               {
                   // As JUCE's choice range, with the one difference in the snapping.
                   juce::NormalisableRange<float> r { 0.0f, last,
                                                      [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
                                                      [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
                                                      [defaultItemIndex] (float start, float end, float v)
                                                      {
                                                          if (std::isnan (v))
                                                              return (float) defaultItemIndex;
                                                          return (float) juce::roundToInt (juce::jlimit (start, end, v));
                                                      } };
                   r.interval = 1.0f;
                   return r;
               }())
{
}

void Choice::setValue (float newValue)
{
    heldValue (*this) = convertFrom0to1 (fromHost (newValue, hostDefault (*this)));
    valueChanged (getIndex());
}
} // namespace param
