#include "tests/host/XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace hosttest
{
namespace
{
Display* dpy (void* d) { return static_cast<Display*> (d); }

/** Lets the plugin's window take what the server sent it. */
void settle() { pumpUntil ([] { return false; }, 30); }
} // namespace

XScreen::XScreen() : display (XOpenDisplay (nullptr))
{
    int event = 0, error = 0, major = 0, minor = 0;
    usable = display != nullptr && XTestQueryExtension (dpy (display), &event, &error, &major, &minor);

    // JUCE looks up the window manager's atoms without creating them; on an X server without a
    // window manager they do not exist, and embedding an editor's window fails with BadAtom.
    // This connection stays open as long as the screen is used, so they are not forgotten.
    if (display != nullptr)
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (dpy (display), name, False);
}

XScreen::~XScreen()
{
    if (display != nullptr)
        XCloseDisplay (dpy (display));
}

void XScreen::moveTo (juce::Point<int> p)
{
    XTestFakeMotionEvent (dpy (display), DefaultScreen (dpy (display)), p.x, p.y, CurrentTime);
    XSync (dpy (display), False);
}

void XScreen::press (bool down)
{
    XTestFakeButtonEvent (dpy (display), 1, down ? True : False, CurrentTime);
    XSync (dpy (display), False);
}

void XScreen::click (juce::Point<int> p)
{
    moveTo (p);
    settle();
    press (true);
    settle();
    press (false);
    settle();
}

void XScreen::doubleClick (juce::Point<int> p)
{
    moveTo (p);
    settle();
    // The server stamps each event with its own clock as it takes it, and the toolkit counts two
    // clicks as one double-click by those stamps alone: the presses less than 400 ms apart and the
    // second one released within 300 ms. Running the message loop between them would let a slow
    // repaint (a loaded machine, a sanitized build) stretch those gaps past the limits; sent
    // together, the four are a millisecond apart however late the window then handles them.
    auto* d = dpy (display);
    for (int k = 0; k < 2; ++k)
    {
        XTestFakeButtonEvent (d, 1, True, CurrentTime);
        XTestFakeButtonEvent (d, 1, False, CurrentTime);
    }
    XSync (d, False);
    settle();
}

Shot XScreen::grab (juce::Rectangle<int> area)
{
    Shot shot;
    XSync (dpy (display), False);
    auto* image = XGetImage (dpy (display), DefaultRootWindow (dpy (display)), area.getX(), area.getY(),
                             (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return shot;
    shot.x = area.getX();
    shot.y = area.getY();
    shot.width = area.getWidth();
    shot.height = area.getHeight();
    shot.pixels.resize ((size_t) area.getWidth() * (size_t) area.getHeight());
    for (int j = 0; j < area.getHeight(); ++j)
        for (int i = 0; i < area.getWidth(); ++i)
            shot.pixels[(size_t) (j * area.getWidth() + i)] = (juce::uint32) (XGetPixel (image, i, j) & 0xffffff);
    XDestroyImage (image);
    return shot;
}

juce::Rectangle<int> XScreen::innermostWindowAt (juce::Point<int> p)
{
    auto* d = dpy (display);
    XSync (d, False);
    const Window root = DefaultRootWindow (d);
    Window window = root;
    for (;;)
    {
        Window child = None;
        int x = 0, y = 0;
        if (! XTranslateCoordinates (d, root, window, p.x, p.y, &x, &y, &child) || child == None)
            break;
        window = child;
    }
    XWindowAttributes attributes;
    if (window == root || ! XGetWindowAttributes (d, window, &attributes))
        return {};
    int x = 0, y = 0;
    Window unused = None;
    XTranslateCoordinates (d, window, root, 0, 0, &x, &y, &unused);
    return { x, y, attributes.width, attributes.height };
}

juce::Rectangle<int> XScreen::listOpenedFrom (juce::Rectangle<int> box)
{
    for (auto probe : { juce::Point<int> (box.getCentreX(), box.getBottom() + 8), juce::Point<int> (box.getCentreX(), box.getY() - 8) })
        if (const auto window = innermostWindowAt (probe); ! window.isEmpty() && ! window.contains (box))
            return window;
    return {};
}

juce::Rectangle<int> XScreen::screenSize() const
{
    auto* d = dpy (display);
    return { 0, 0, DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d)) };
}
} // namespace hosttest
