#pragma once

#include <juce_core/juce_core.h>

#include <iterator>

/** The module index: the order of the chain's modules, of the strip's tiles and of the editor's
    pages. The interfaces that take an index keep taking an int; these name its values. */
namespace modules
{
enum Index : int
{
    gate = 0,
    eq,
    comp,
    trans,
    sat,
    unmask, // the last one with a switch
    out,
    mix,
    count
};
} // namespace modules

// Module keys by module index; modules gate to unmask have a switch "<key>_on".
inline constexpr const char* kModuleKeys[] = { "gate", "eq", "comp", "trans", "sat", "unmask", "out", "mix", nullptr };
static_assert (std::size (kModuleKeys) == modules::count + 1);

inline juce::String moduleName (int index)
{
    static const char* const names[] = { "Gate", "Equalizer", "Kompressor", "Transienten",
                                         "S\u00e4ttigung", "Unmask", "Ausgang", "Mix" };
    return juce::String::fromUTF8 (names[index]);
}

namespace mix
{
/** A track's role: the index of the `role` choice and of the role names. `automatic` means
    "recognise the role"; a recognised or effective role is always kick .. other. */
enum Role : int
{
    automatic = 0,
    kick,
    snare,
    hiHat,
    toms,
    overheads,
    room,
    percussion,
    drumBus,
    bass,
    electricGuitar,
    acousticGuitar,
    keys,
    pad,
    synthLead,
    stringsBrass,
    leadVocal,
    backingVocal,
    effects,
    other, // 19
    numRoles
};

/** The 20 role names in index order. */
juce::StringArray roleNames();

/** The name of a role index, clamped to the table. */
juce::String roleName (int index);
} // namespace mix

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
