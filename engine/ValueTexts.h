#pragma once

#include <juce_core/juce_core.h>

namespace layout
{
// Value texts of the float parameters; exposed for the views and the tests.
juce::String dbText (float v, int maxLength = 0);
juce::String panText (float v, int maxLength = 0);
juce::String pctText (float v, int maxLength = 0);
juce::String msText (float v, int maxLength = 0);
juce::String hzText (float v, int maxLength = 0);
juce::String qText (float v, int maxLength = 0);
juce::String ratioText (float v, int maxLength = 0);
juce::String scText (float v, int maxLength = 0);
juce::String signedPctText (float v, int maxLength = 0);

/** Equaliser band type names by eq::FilterType. */
juce::String typeName (int type);
} // namespace layout
