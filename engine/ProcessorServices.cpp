#include "engine/VelkProcessor.h"

#include <map>

namespace
{
// The normalised value a parameter ends up with when set to a plain value: the plain value is
// snapped and stored, and reported back normalised again, so compare after the same round trip.
float normalisedAfterSetting (const juce::RangedAudioParameter& p, float plain)
{
    return p.convertTo0to1 (p.convertFrom0to1 (p.convertTo0to1 (plain)));
}
} // namespace

void VelkProcessor::setUnmaskTarget (juce::int64 id)
{
    unmaskLink.setTargetId (id);
    // Travels with the saved state; the tree only notifies when the text really changed.
    parameters.state.setProperty ("unmask_target", juce::String (id), nullptr);
    mix::Registry::get().resolveUnmaskTargets();
    mix::Registry::get().bumpVersion();
}

track::Suggestion VelkProcessor::makeTrackSuggestion() const
{
    const auto copy = trackMeasurement.getAnalysis();
    const int role = getEffectiveRole();
    const int intensity = typedParams.taIntensity->getIndex();
    return track::suggest (copy, role, intensity);
}

void VelkProcessor::applyTrackSuggestion (const track::Suggestion& s)
{
    // Would the settings, applied in order, leave any parameter elsewhere than it is now?
    // An apply that changes nothing (the same suggestion pressed twice, or the mix assistant's
    // batch after the overlay's apply) must keep the undo list, or undo would "restore" the
    // suggestion's own values and the user's settings would be lost.
    std::map<juce::String, float> pending; // parameter ID -> normalised value after the settings so far
    for (const auto& setting : s.settings)
        if (auto* p = parameters.getParameter (setting.id))
            pending[setting.id] = normalisedAfterSetting (*p, setting.value);

    bool changes = false;
    for (const auto& [id, normalised] : pending)
        changes = changes || parameters.getParameter (id)->getValue() != normalised;

    if (! changes)
        return;

    suggestionUndo.clear();
    for (const auto& setting : s.settings)
    {
        auto* raw = parameters.getRawParameterValue (setting.id);
        if (raw == nullptr)
            continue;
        suggestionUndo.push_back ({ setting.id, raw->load() });
        setParam (setting.id, setting.value);
    }
    mix::Registry::get().bumpVersion();
}

void VelkProcessor::undoTrackSuggestion()
{
    // Last-first, so a parameter set twice ends where it was before the first setting.
    for (auto it = suggestionUndo.rbegin(); it != suggestionUndo.rend(); ++it)
        setParam (it->id, it->value);
    suggestionUndo.clear();
    mix::Registry::get().bumpVersion();
}

void VelkProcessor::updateTrackProperties (const TrackProperties& properties)
{
    {
        const juce::ScopedLock sl (nameLock);
        // An empty name means the host gave none; once named, the track never falls back to "Kanal n".
        const auto name = properties.name.trim();
        if (name.isNotEmpty())
            trackName = name;
        // Transparent black means the host gave no colour.
        if (properties.colour != juce::Colour())
            trackColour = properties.colour.getARGB();
    }
    mix::Registry::get().bumpVersion();
}
