#pragma once

// Real input through the X server and pictures of what it shows: a connection of the test's own,
// XTest for the pointer, XGetImage of the root window for the screen. The events travel the way
// a user's do, to whichever window the server finds under the pointer, and the plugin's copy of
// JUCE picks them up from its own connection when the host's message loop runs.

#include "tests/host/DesignPoints.h"
#include "tests/support/Messages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <memory>

namespace hosttest
{
using messages::pumpUntil;

/** A copy of part of the screen. */
struct Shot
{
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<juce::uint32> pixels; // 0xRRGGBB

    juce::uint32 at (int sx, int sy) const
    {
        const int i = sx - x, j = sy - y;
        return i >= 0 && j >= 0 && i < width && j < height ? pixels[(size_t) (j * width + i)] : 0u;
    }
    static int brightness (juce::uint32 p) { return (int) ((p >> 16) & 0xff) + (int) ((p >> 8) & 0xff) + (int) (p & 0xff); }

    /** The share of pixels that differ (by more than a little, per channel) from another shot of the same place. */
    double differenceTo (const Shot& other) const
    {
        if (other.pixels.size() != pixels.size() || pixels.empty())
            return 1.0;
        size_t n = 0;
        for (size_t k = 0; k < pixels.size(); ++k)
        {
            const auto a = pixels[k], b = other.pixels[k];
            for (int shift : { 0, 8, 16 })
                if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > 12)
                {
                    ++n;
                    break;
                }
        }
        return (double) n / (double) pixels.size();
    }

    /** Where fewer than one pixel in a hundred is pure black: something was painted there. */
    bool isPainted() const
    {
        size_t black = 0;
        for (auto p : pixels)
            black += p == 0u ? 1 : 0;
        return ! pixels.empty() && black * 100 < pixels.size();
    }

    juce::Image toImage() const
    {
        juce::Image image (juce::Image::RGB, juce::jmax (width, 1), juce::jmax (height, 1), true);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                image.setPixelAt (i, j, juce::Colour ((juce::uint32) (0xff000000u | pixels[(size_t) (j * width + i)])));
        return image;
    }
};

/** The test's own connection to the X server (X11 stays inside XScreen.cpp: its macros would
    clash with JUCE's names). */
class XScreen
{
public:
    XScreen();
    ~XScreen();

    /** Whether a display and its XTest extension are there. */
    bool isUsable() const noexcept { return usable; }

    void moveTo (juce::Point<int> p);
    void press (bool down);

    /** Moves there, lets the window see the pointer arrive, then presses and releases. */
    void click (juce::Point<int> p);

    /** Two clicks well inside the double-click time, on the same spot, stamped by the server
        a millisecond apart whatever the message loop is doing. */
    void doubleClick (juce::Point<int> p);

    Shot grab (juce::Rectangle<int> area);
    juce::Rectangle<int> screenSize() const;

    /** Where on the screen the innermost window under a point lies (an embedded plugin's own
        window, under its host's); empty where there is none but the root. */
    juce::Rectangle<int> innermostWindowAt (juce::Point<int> p);

    /** The window a drop-down box's list opened as, right below the box (or above it, where the
        screen ends); empty while there is none. */
    juce::Rectangle<int> listOpenedFrom (juce::Rectangle<int> box);

private:
    void* display = nullptr;
    bool usable = false;

    JUCE_DECLARE_NON_COPYABLE (XScreen)
};

/** Where the editor's design space lies on the screen: its origin in screen pixels and how many
    screen pixels one design unit takes (the design fitted into the window as the editor places
    it, times the display's own scale). */
struct ScreenMapping
{
    double originX = 0, originY = 0, scale = 1;

    static ScreenMapping of (juce::Component& editor)
    {
        return ofWindow (editor, editor.getScreenPosition(), editor.getWidth(), editor.getHeight());
    }

    /** The plugin's window of a size at a place on the screen (its top left), on the display
        where the editor is. */
    static ScreenMapping ofWindow (juce::Component& editor, juce::Point<int> topLeft, int width, int height)
    {
        const double displayScale = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor.getScreenBounds())->scale;
        const auto place = layout::placeDesign (width, height);
        const auto origin = (topLeft.toDouble() + juce::Point<double> (place.x, place.y)) * displayScale;
        return { origin.x, origin.y, displayScale * place.scale };
    }

    juce::Point<int> toScreen (design::Point p) const
    {
        return { (int) std::floor (originX + p.x * scale), (int) std::floor (originY + p.y * scale) };
    }

    /** The screen pixels a design rectangle covers, shrunk by a margin in screen pixels. */
    juce::Rectangle<int> toScreen (layout::Box b, int margin = 0) const
    {
        const auto tl = toScreen (design::Point { (double) b.x, (double) b.y });
        const auto br = toScreen (design::Point { (double) b.right(), (double) b.bottom() });
        return juce::Rectangle<int>::leftTopRightBottom (tl.x, tl.y, br.x, br.y).reduced (margin);
    }

    /** The design point at the middle of a screen pixel. */
    design::Point toDesign (juce::Point<int> s) const
    {
        return { (s.x + 0.5 - originX) / scale, (s.y + 0.5 - originY) / scale };
    }
};
} // namespace hosttest
