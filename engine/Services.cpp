/*
 * Stores the unmask target id before the registry resolves targets and bumps its version, so that
 * both steps follow the change.
 */
#include "engine/VelkProcessor.h"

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
