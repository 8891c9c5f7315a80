/*
 * Asks the X server for the root's direct child under a point, then unmaps and remaps it with a
 * message loop run between.
 */
#include "tests/host/XRemap.h"

#include <X11/Xlib.h>

namespace hosttest
{
bool unmapAndMapWindowAt (juce::Point<int> p)
{
    Display* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return false;
    const Window root = DefaultRootWindow (d);
    Window topLevel = None;
    int x = 0, y = 0;
    const bool found = XTranslateCoordinates (d, root, root, p.x, p.y, &x, &y, &topLevel) && topLevel != None;
    if (found)
    {
        XUnmapWindow (d, topLevel);
        // Xlib buffers requests; without this the unmap could still be unsent while the loop below
        // runs.
        XSync (d, False);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        XMapWindow (d, topLevel);
        XSync (d, False);
    }
    XCloseDisplay (d);
    return found;
}
} // namespace hosttest
