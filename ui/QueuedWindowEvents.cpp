// The X headers and JUCE's own X declarations are wanted in this file alone: their macros
// (None, Bool, Status) would clash with names elsewhere in the editor.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/QueuedWindowEvents.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace ui
{
void deliverQueuedWindowEvents()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    auto& x = *juce::X11Symbols::getInstance();
    bool waiting = false;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // QueuedAlready only looks at what Xlib holds: no request, no read, no flush.
        waiting = x.xEventsQueued (display, QueuedAlready) > 0;
    }
    // The same callback that JUCE runs when the socket is readable: it takes every queued event.
    if (waiting)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x.xConnectionNumber (display));
#endif
}
} // namespace ui
