#pragma once

// What the window check does on the X server, as a window manager and a user would: find a
// top-level window, read its size and pixels, resize it, click into it, ask it to close.
// Xlib's macros (None, Bool, Status, ...) clash with JUCE's names, so Xlib stays inside
// XSession.cpp and this header carries plain types only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xcheck
{
using WindowId = unsigned long;

struct Geometry
{
    int x = 0, y = 0, width = 0, height = 0; // x and y on the root window
    bool viewable = false;

    bool operator== (const Geometry& o) const noexcept
    {
        return x == o.x && y == o.y && width == o.width && height == o.height && viewable == o.viewable;
    }
    bool operator!= (const Geometry& o) const noexcept { return ! operator== (o); }
};

/** Pixels as 0xffRRGGBB, row by row. */
struct Shot
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

/** The size hints a window manager reads (WM_NORMAL_HINTS); 0 where the window gives none. */
struct SizeHints
{
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

class XSession
{
public:
    /** Connects to $DISPLAY; isOpen() tells whether that worked. */
    XSession();
    ~XSession();

    bool isOpen() const noexcept;

    /** Creates the window manager's atoms on a server that has none yet, as a window manager
        does when it starts; the app looks them up without creating them. */
    void createWindowManagerAtoms();

    /** Moves the pointer to the top-left corner of the screen, away from any window. */
    void parkPointer();

    /** A viewable top-level window with this name (WM_NAME), or 0. */
    WindowId findTopLevel (const std::string& name);

    /** Its place and size; a geometry with viewable false when it is gone. */
    Geometry geometry (WindowId window);

    /** Reads the window's pixels from the screen (the window must lie on the screen). */
    bool grab (WindowId window, Shot& shot);

    /** Moves and resizes the window as a window manager does with a window it frames. */
    void moveResize (WindowId window, int x, int y, int width, int height);

    /** Moves the pointer to a point of the root window, through the XTest extension. */
    bool movePointer (int rootX, int rootY);

    /** A left click at a point of the root window, through the XTest extension. */
    bool click (int rootX, int rootY);

    /** Whether the window lists WM_DELETE_WINDOW in its WM_PROTOCOLS. */
    bool acceptsDeleteWindow (WindowId window);

    /** Sends WM_DELETE_WINDOW, the close request of a window manager's close button. */
    void requestClose (WindowId window);

    SizeHints sizeHints (WindowId window);

    /** The X errors seen so far (a window that went away between two requests is one). */
    int errorCount() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace xcheck
