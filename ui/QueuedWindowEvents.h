#pragma once

namespace ui
{
/** Hands the windows the X events that Xlib has already read from the server but nobody has
    taken yet, now rather than when the next event arrives.

    JUCE takes X events only when the connection's socket has bytes to read. A call that waits for
    a reply from the server (where the pointer is, which window has the focus, whether a picture
    has been shown; the tooltip window, an open list and the repaint make such calls many times a
    second) reads whatever events came in before the reply into Xlib's queue, and leaves the socket
    empty. A click that arrives in that moment then waits in the queue until some other event
    comes: with the mouse held still over a quiet window, that is the next click. Hosts that drive
    the plugin's messages from their idle loop (Ardour) make the moment long enough to hit: the
    first click after picking from a list was lost there. The editor's timer calls this. */
void deliverQueuedWindowEvents();
} // namespace ui
