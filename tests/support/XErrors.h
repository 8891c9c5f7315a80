#pragma once

// The virtual screen runs no window manager, so atoms that JUCE reads only when they exist
// (WM_STATE) are missing and reading them is an X error, which Xlib's default handler answers by
// ending the process. JUCE's own applications install a handler that lets such errors pass; the
// tests that show the editor in a window of this process do the same, through the library JUCE
// has loaded.

#include <dlfcn.h>

namespace xerrors
{
inline void letPass()
{
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW))
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
    }
}
} // namespace xerrors
