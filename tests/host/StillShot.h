#pragma once

// Shots of the screen once it is at rest (defined in test_host_screen.cpp).

#include "tests/host/XScreen.h"

namespace hosttest
{
/** Moves the pointer away from the editors: no hover marks, no tooltips. */
void rest (XScreen& screen);

/** A shot of a place once it has stopped changing: the same pixels through a quiet spell while
    the message loop runs. */
Shot stillShot (XScreen& screen, juce::Rectangle<int> area, int quietMs = 400, int timeoutMs = 10000);

/** Keeps a shot for a failure to be looked at, as <name>.png in the build folder's screen/. */
void saveShot (const Shot& shot, const std::string& name);
} // namespace hosttest
