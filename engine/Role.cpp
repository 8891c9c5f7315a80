/*
 * Supplies the role names in the order of the Role values, either as a new list or singly by
 * index.
 */
#include "engine/Role.h"

namespace mix
{
juce::StringArray roleNames()
{
    static const char* const names[numRoles] = {
        "Automatisch", "Kick", "Snare", "Hi-Hat", "Toms", "Overheads", "Raum", "Percussion",
        "Drums (Summe/Loop)", "Bass", "E-Gitarre", "Akustikgitarre", "Klavier/Keys", "Pad/Fl\u00e4che",
        "Synth-Lead", "Streicher/Bl\u00e4ser", "Lead-Gesang", "Backing-Gesang", "Effekte", "Sonstiges"
    };
    juce::StringArray a;
    for (auto* n : names)
        a.add (juce::String::fromUTF8 (n));
    return a;
}

juce::String roleName (int index)
{
    // Built once, on the first call. Index -3 gives the first name, 25 the last.
    static const juce::StringArray names = roleNames();
    return names[juce::jlimit ((int) automatic, (int) other, index)];
}
} // namespace mix
