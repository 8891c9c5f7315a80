#pragma once

#include <juce_core/juce_core.h>

namespace text
{
/** A text from a UTF-8 literal: the toolkit reads a plain char pointer as ASCII and asserts on
    anything else, and the German names and texts carry umlauts, dashes and middle dots. */
inline juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }
} // namespace text
