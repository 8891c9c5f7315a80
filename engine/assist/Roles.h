#pragma once

#include <juce_core/juce_core.h>

namespace mix
{
/** The role recognised from a track name, or 0 when no keyword matches. */
int roleFromName (const juce::String& name);

/** The role from the mix measurement's 35 values (centroid and crest); 19 when undecided. */
int roleFromAnalysis (const float* values35);
} // namespace mix
