/*
 * Drives another program's windows over one Xlib connection, which the constructor opens and the
 * destructor closes. findTopLevel() yields the window id that the other window methods take. The
 * methods that change something or send input end in XSync, so the server has handled the
 * requests, and the errors they caused are counted, before the method returns. Apart from isOpen()
 * and errorCount(), the public methods use the connection unchecked, so isOpen() has to be true
 * before they are called.
 */
#include "tests/standalone/XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cstring>

namespace xcheck
{
namespace
{
// One count for the whole process, because Xlib's handler is a plain function with no user data.
// It is not reset between sessions, so compare values taken before and after a step.
std::atomic<int> xErrors { 0 };

// A window can go away between two requests; the default handler would end the process.
int countError (Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}
} // namespace

struct XSession::Impl
{
    Display* display = nullptr;
    Window root = 0;
};

XSession::XSession() : impl (std::make_unique<Impl>())
{
    impl->display = XOpenDisplay (nullptr);
    if (impl->display != nullptr)
    {
        // Replaces the handler for every connection in the process, and it stays in place after
        // this session ends.
        XSetErrorHandler (countError);
        impl->root = DefaultRootWindow (impl->display);
    }
}

XSession::~XSession()
{
    if (impl->display != nullptr)
        XCloseDisplay (impl->display);
}

bool XSession::isOpen() const noexcept { return impl->display != nullptr; }

int XSession::errorCount() const noexcept { return xErrors.load(); }

void XSession::createWindowManagerAtoms()
{
    for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                              "WM_CHANGE_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (impl->display, name, False);
    XSync (impl->display, False);
}

void XSession::parkPointer()
{
    XWarpPointer (impl->display, 0, impl->root, 0, 0, 0, 0, 0, 0);
    XSync (impl->display, False);
}

WindowId XSession::findTopLevel (const std::string& name)
{
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    WindowId found = 0;
    // Only direct children of the root are examined, so a window that a window manager has put
    // inside a frame is not found by its own name.
    if (XQueryTree (impl->display, impl->root, &rootReturn, &parent, &children, &count) == 0)
        return 0;
    // XQueryTree lists children from bottom to top, so of several viewable windows with the same
    // name the lowest one wins.
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        // WM_NAME as the window stores it, UTF8_STRING included (XFetchName reads STRING only).
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // The length counts 32-bit units: 256 of them are 1024 bytes, and a longer name is
        // compared by its first 1024 bytes. A window without the property still gives Success, but
        // with null data.
        if (XGetWindowProperty (impl->display, children[i], XA_WM_NAME, 0, 256, False, AnyPropertyType, &type,
                                &format, &items, &after, &data)
                == Success
            && data != nullptr)
        {
            XWindowAttributes attributes {};
            if (format == 8 && std::string (reinterpret_cast<const char*> (data), items) == name
                && XGetWindowAttributes (impl->display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable)
                found = children[i];
            XFree (data);
        }
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

Geometry XSession::geometry (WindowId window)
{
    Geometry g;
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (impl->display, window, &attributes) == 0)
        return g;
    Window child = 0;
    // The attributes hold x and y relative to the parent. Translating the window's own origin
    // gives its place on the root even inside a frame.
    XTranslateCoordinates (impl->display, window, impl->root, 0, 0, &g.x, &g.y, &child);
    g.width = attributes.width;
    g.height = attributes.height;
    g.viewable = attributes.map_state == IsViewable;
    return g;
}

bool XSession::grab (WindowId window, Shot& shot)
{
    // XGetImage fails with BadMatch on a window that is not viewable. On either false return the
    // shot is left as it was.
    const auto g = geometry (window);
    if (! g.viewable || g.width <= 0 || g.height <= 0)
        return false;
    XImage* image = XGetImage (impl->display, window, 0, 0, (unsigned int) g.width, (unsigned int) g.height,
                               AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;

    // The masks say where each channel lies in a pixel, whatever the server's depth.
    const auto channel = [] (unsigned long pixel, unsigned long mask) -> std::uint32_t
    {
        // An empty mask has no set bit, so the search for the lowest one below would not end.
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1ul) == 0)
            ++shift;
        const unsigned long top = mask >> shift;
        // Scales a channel of any width to 0..255. With a green mask of 0x07e0, shift is 5 and top
        // is 63, so a field of 32 gives 32 * 255 / 63 = 129 and a full 63 gives 255.
        return (std::uint32_t) (((pixel >> shift) & top) * 255ul / top);
    };
    shot.width = g.width;
    shot.height = g.height;
    shot.pixels.resize ((size_t) g.width * (size_t) g.height);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
        {
            const unsigned long p = XGetPixel (image, x, y);
            shot.pixels[(size_t) y * (size_t) g.width + (size_t) x] = 0xff000000u
                                                                       | channel (p, image->red_mask) << 16
                                                                       | channel (p, image->green_mask) << 8
                                                                       | channel (p, image->blue_mask);
        }
    XDestroyImage (image);
    return true;
}

void XSession::moveResize (WindowId window, int x, int y, int width, int height)
{
    XMoveResizeWindow (impl->display, window, x, y, (unsigned int) width, (unsigned int) height);
    // Waits for the server, not for the application, which may still have to redraw at the new
    // size.
    XSync (impl->display, False);
}

bool XSession::movePointer (int rootX, int rootY)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (impl->display, &eventBase, &errorBase, &major, &minor))
        return false;
    // Screen -1 means the one the pointer is on, and CurrentTime (0) as the delay means at once.
    XTestFakeMotionEvent (impl->display, -1, rootX, rootY, CurrentTime);
    XSync (impl->display, False);
    return true;
}

bool XSession::click (int rootX, int rootY)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (impl->display, &eventBase, &errorBase, &major, &minor))
        return false;
    XTestFakeMotionEvent (impl->display, -1, rootX, rootY, CurrentTime);
    // The motion comes first so that the press lands on the point. Each button event has a 30 ms
    // delay, and the release keeps the button from staying held.
    XTestFakeButtonEvent (impl->display, 1, True, 30);
    XTestFakeButtonEvent (impl->display, 1, False, 30);
    XSync (impl->display, False);
    return true;
}

bool XSession::acceptsDeleteWindow (WindowId window)
{
    // True only looks the atom up. If it does not exist, the result is 0 and no window can list
    // it.
    const Atom deleteWindow = XInternAtom (impl->display, "WM_DELETE_WINDOW", True);
    Atom* protocols = nullptr;
    int count = 0;
    bool found = false;
    if (deleteWindow != 0 && XGetWMProtocols (impl->display, window, &protocols, &count) != 0)
    {
        for (int i = 0; i < count; ++i)
            found = found || protocols[i] == deleteWindow;
        XFree (protocols);
    }
    return found;
}

void XSession::requestClose (WindowId window)
{
    XEvent event;
    std::memset (&event, 0, sizeof (event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (impl->display, "WM_PROTOCOLS", False);
    // Xlib passes 32-bit items as longs, even where a long has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (impl->display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events it selected. The application decides when to close, so the window may still exist on
    // return.
    XSendEvent (impl->display, window, False, NoEventMask, &event);
    XSync (impl->display, False);
}

SizeHints XSession::sizeHints (WindowId window)
{
    SizeHints result;
    XSizeHints hints {};
    long supplied = 0;
    if (XGetWMNormalHints (impl->display, window, &hints, &supplied) != 0)
    {
        // A field counts only when its flag is set; otherwise the result keeps its 0.
        if ((hints.flags & PMinSize) != 0)
        {
            result.minWidth = hints.min_width;
            result.minHeight = hints.min_height;
        }
        if ((hints.flags & PMaxSize) != 0)
        {
            result.maxWidth = hints.max_width;
            result.maxHeight = hints.max_height;
        }
    }
    return result;
}
} // namespace xcheck
