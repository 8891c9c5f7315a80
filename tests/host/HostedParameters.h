#pragma once

// The hosted parameters found by the plugin's own IDs, whichever format hosts them.

#include "tests/host/ExpectedParameters.h"
#include "tests/host/PluginHost.h"

#include <map>
#include <string>
#include <vector>

namespace hosttest
{
/** The plugin's own parameter ID as a hosted parameter reports it (LV2: the end of its URI). */
inline std::string hostedId (juce::AudioProcessorParameter* p)
{
    auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
    if (hosted == nullptr)
        return {};
    const auto id = hosted->getParameterID();
    return id.substring (juce::jmax (id.lastIndexOfChar (':'), id.lastIndexOfChar ('#'), id.lastIndexOfChar ('/')) + 1)
        .toStdString();
}

/** The hosted parameters in the layout's order (null where one is missing). A VST3 host keeps the
    plugin's order and names parameters by hashes; JUCE's LV2 host gets them back from lilv sorted by
    URI, so there they are found by ID. */
inline std::vector<juce::AudioProcessorParameter*> inLayoutOrder (Format f, juce::AudioPluginInstance& instance)
{
    const auto params = pluginParameters (instance);
    const auto expected = expectedParameters();
    std::vector<juce::AudioProcessorParameter*> result (expected.size(), nullptr);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (f == Format::vst3)
            result[i] = (int) i < params.size() ? params[(int) i] : nullptr;
        else
            for (auto* p : params)
                if (hostedId (p) == expected[i].id)
                    result[i] = p;
    }
    return result;
}

inline std::map<std::string, juce::AudioProcessorParameter*> parametersById (Format f, juce::AudioPluginInstance& instance)
{
    std::map<std::string, juce::AudioProcessorParameter*> result;
    const auto ordered = inLayoutOrder (f, instance);
    const auto expected = expectedParameters();
    for (size_t i = 0; i < expected.size(); ++i)
        if (ordered[i] != nullptr)
            result[expected[i].id] = ordered[i];
    return result;
}

} // namespace hosttest
