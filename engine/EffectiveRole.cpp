#include "engine/VelkProcessor.h"
#include "engine/assist/Roles.h"

#include <algorithm>

int VelkProcessor::getEffectiveRole() const
{
    // Clamped all the same: a host that sends a NaN position leaves an index from its bits.
    const int stored = typedParams.role->getIndex();
    if (stored >= mix::kick)
        return std::min (stored, (int) mix::other);
    return getRecognisedRole();
}

int VelkProcessor::getRecognisedRole() const
{
    juce::String name;
    {
        const juce::ScopedLock sl (nameLock);
        name = trackName;
    }
    return mix::recogniseRole (name, mixMeasurement.getAnalysis().load());
}
