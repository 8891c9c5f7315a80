#pragma once

#include <juce_core/juce_core.h>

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
