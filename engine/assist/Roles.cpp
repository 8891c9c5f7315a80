#include "engine/assist/Roles.h"

namespace mix
{
int roleFromName (const juce::String&) { return 0; }
int roleFromAnalysis (const float*) { return 19; }
} // namespace mix
