#include "engine/VelkProcessor.h"
#include "engine/assist/Roles.h"

#include <cmath>

namespace
{
/** The stored role index, clamped to the role table. A damaged saved state can leave any float in
    the raw value; a NaN or anything below 1 means "recognise", anything above the table the last role. */
int storedRole (const std::atomic<float>* raw)
{
    if (raw == nullptr)
        return 0;

    const float v = raw->load();

    if (! (v >= 1.0f)) // also NaN
        return 0;

    return v >= 19.0f ? 19 : (int) v;
}
} // namespace

int VelkProcessor::getEffectiveRole() const
{
    if (const int r = storedRole (parameters.getRawParameterValue ("role")); r != 0)
        return r;
    return getRecognisedRole();
}

int VelkProcessor::getRecognisedRole() const
{
    juce::String name;
    {
        const juce::ScopedLock sl (nameLock);
        name = trackName;
    }

    if (const int r = mix::roleFromName (name); r != 0)
        return r;

    float values[MixAnalysis::size];
    mixAnalysis.copyTo (values);
    return juce::jlimit (1, 19, mix::roleFromAnalysis (values));
}
