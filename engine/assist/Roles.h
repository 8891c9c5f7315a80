#pragma once

#include "engine/MixAnalysis.h"
#include "engine/Role.h"

#include <juce_core/juce_core.h>

namespace mix
{
/** The role recognised from a track name, or automatic (0) when no keyword matches. */
int roleFromName (const juce::String& name);

/** The role from the mix measurement (spectral centroid and crest); other when undecided. */
int roleFromAnalysis (const MixAnalysis::Values& measured);

/** The role recognised without a chosen role: from the name, else from the measured sound, else
    other. Always kick .. other. */
int recogniseRole (const juce::String& name, const MixAnalysis::Values& measured);
} // namespace mix
