#pragma once

// A window taken off the screen and put back through the X server, as a window manager does when
// a window is minimised and restored: the server then asks every window in it to paint itself
// whole. What the window shows after must be what it showed before.

#include <juce_gui_basics/juce_gui_basics.h>

namespace hosttest
{
/** Unmaps the top-level window under a point of the screen, lets its owner see that, and maps it
    again, through a connection of its own; false where no window lies there. */
bool unmapAndMapWindowAt (juce::Point<int> p);
} // namespace hosttest
