#pragma once

// A processor's parameter values as the audio path reads them, for tests that compare them.

#include "engine/VelkProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace params
{
/** The plain value the audio path reads; a missing parameter fails the test and reads as NaN. */
inline float raw (const VelkProcessor& p, const juce::String& id)
{
    auto* v = p.parameters.getRawParameterValue (id);
    EXPECT_NE (v, nullptr) << id;
    return v != nullptr ? v->load() : std::nanf ("");
}

/** The plain value of one field (the id's suffix, "freq", "gain" ...) of equaliser band 0 ... 7. */
inline float raw (const VelkProcessor& p, int band, const char* suffix) { return raw (p, VelkProcessor::bandId (band, suffix)); }

/** Every parameter's plain value, by its id. */
inline std::map<juce::String, float> snapshot (const VelkProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values[ranged->paramID] = raw (p, ranged->paramID);
    return values;
}
} // namespace params
