// Coverage-guided fuzzing of the saved-state loader: whatever the bytes, loading must not crash,
// must leave every parameter finite and inside its range, must keep the ids valid, and a state
// saved afterwards must load back to the same values (to a few float steps of the normalised
// position: the parameter tree stores a plain value by way of that position, which on a skewed
// range can move an arbitrary value by a float step or two).
#include "engine/VelkProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <algorithm>
#include <vector>

namespace
{
juce::ScopedJuceInitialiser_GUI* juceRuntime = nullptr;
VelkProcessor* processor = nullptr;

[[noreturn]] void fail (const char* what, const juce::String& detail)
{
    std::fprintf (stderr, "state fuzz: %s %s\n", what, detail.toRawUTF8());
    std::abort();
}

std::vector<float> checkedValues (VelkProcessor& p)
{
    std::vector<float> values;
    for (auto* ap : p.getParameters())
    {
        auto* r = dynamic_cast<juce::RangedAudioParameter*> (ap);
        if (r == nullptr)
            fail ("parameter without range", {});
        auto* raw = p.parameters.getRawParameterValue (r->paramID);
        if (raw == nullptr)
            fail ("parameter without raw value", r->paramID);
        const float v = raw->load();
        const auto range = r->getNormalisableRange();
        if (! std::isfinite (v) || v < range.start || v > range.end)
            fail ("parameter out of range:", r->paramID + " = " + juce::String (v));
        values.push_back (v);
    }

    auto& registry = mix::Registry::get();
    if (p.getInstanceId() <= 0)
        fail ("instance id not positive:", juce::String (p.getInstanceId()));
    if (p.getUnmaskTargetId() < 0)
        fail ("negative target id:", juce::String (p.getUnmaskTargetId()));
    if (registry.genre.load() < 0 || registry.genre.load() > 4 || registry.sumMode.load() < 0
        || registry.sumMode.load() > 3)
        fail ("genre or sum mode out of range", {});
    return values;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    processor = new VelkProcessor(); // lives for the whole run, like an instance in a host
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = *processor;
    p.setStateInformation (data, (int) std::min (size, (size_t) INT_MAX));
    const auto loaded = checkedValues (p);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto reloaded = checkedValues (p);
    // Compared where the tree keeps them, as normalised positions: near the start of a strongly
    // skewed range one float step of the position is several float steps of the plain value.
    for (size_t i = 0; i < loaded.size(); ++i)
    {
        const auto& range = dynamic_cast<juce::RangedAudioParameter&> (*p.getParameters()[(int) i]).getNormalisableRange();
        if (std::abs (range.convertTo0to1 (loaded[i]) - range.convertTo0to1 (reloaded[i]))
            > 4.0f * std::numeric_limits<float>::epsilon())
            fail ("a saved state did not load back to the same values:",
                  p.getParameters()[(int) i]->getName (64) + " " + juce::String (loaded[i], 9) + " then "
                      + juce::String (reloaded[i], 9));
    }
    return 0;
}
