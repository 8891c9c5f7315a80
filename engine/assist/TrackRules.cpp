#include "engine/assist/Track.h"

namespace track
{
Suggestion suggest (const Analysis&, int role, int)
{
    Suggestion s;
    s.role = juce::jlimit (1, 19, role == 0 ? 1 : role);
    return s;
}
} // namespace track
