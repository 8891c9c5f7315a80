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

// Module keys by module index; modules gate to unmask have a switch "<key>_on" (pid::kModuleSwitches).
inline constexpr const char* kModuleKeys[] = { "gate", "eq", "comp", "trans", "sat", "unmask", "out", "mix", nullptr };
static_assert (std::size (kModuleKeys) == modules::count + 1);

inline juce::String moduleName (int index)
{
    static const char* const names[] = { "Gate", "Equalizer", "Kompressor", "Transienten",
                                         "S\u00e4ttigung", "Unmask", "Ausgang", "Mix" };
    return juce::String::fromUTF8 (names[index]);
}
