#include "engine/VelkProcessor.h"
#include "engine/assist/Roles.h"

void VelkProcessor::setUnmaskTarget (juce::int64 id)
{
    unmaskTargetId.store (id);
    mix::Registry::get().resolveUnmaskTargets();
    mix::Registry::get().bumpVersion();
}

track::Suggestion VelkProcessor::makeTrackSuggestion() const { return {}; }
void VelkProcessor::applyTrackSuggestion (const track::Suggestion&) {}
void VelkProcessor::undoTrackSuggestion() {}
void VelkProcessor::updateTrackProperties (const TrackProperties&) {}

int VelkProcessor::getEffectiveRole() const
{
    auto* raw = parameters.getRawParameterValue ("role");
    const int r = raw != nullptr ? (int) raw->load() : 0;
    return r >= 1 && r <= 19 ? r : 19;
}
