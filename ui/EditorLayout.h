#pragma once

// Where the editor's parts sit in its design space. The editor and the strip lay themselves out
// from these numbers, and the host test, which drives a built plugin through the X server and
// cannot link the editor, aims its clicks with the same numbers. Plain C++ on purpose: nothing
// of JUCE, so that any binary can include it.

#include <cmath>

namespace layout
{
/** A rectangle in design units (whole numbers, as the editor places its children). */
struct Box
{
    int x, y, w, h;

    constexpr int right() const noexcept { return x + w; }
    constexpr int bottom() const noexcept { return y + h; }
    constexpr double centreX() const noexcept { return x + w * 0.5; }
    constexpr double centreY() const noexcept { return y + h * 0.5; }
};

/** The design space; the whole of it is scaled to fit the window. */
inline constexpr int designWidth = 1100, designHeight = 760;

/** Where the design space lies in a window of a size: scaled as a whole to fit inside both its
    width and its height, centred across it on a whole unit, at its top. A host may force any
    shape on the window; what the design space leaves free is the editor's background. A window
    of no size keeps a small positive scale, since a zero scale has no inverse. */
struct Placement
{
    double scale, x, y;
};

inline Placement placeDesign (int width, int height) noexcept
{
    const double w = width > 1 ? width : 1, h = height > 1 ? height : 1;
    const double byWidth = w / designWidth, byHeight = h / designHeight;
    const double scale = byWidth < byHeight ? byWidth : byHeight;
    // At the design's own ratio nothing is left over (and a rounding error must not make -1).
    const double across = std::floor ((w - designWidth * scale) * 0.5 + 1.0e-6);
    return { scale, across > 0.0 ? across : 0.0, 0.0 };
}

// The editor's children, in design units.
inline constexpr Box makerLink { 18, 8, 330, 92 };
inline constexpr Box trackButton { 600, 14, 196, 36 };
inline constexpr Box mixButton { 600, 58, 196, 36 };
inline constexpr Box analyzerLabel { 816, 18, 268, 28 };
inline constexpr Box analyzerSelector { 816, 50, 268, 28 };
inline constexpr Box strip { 16, 110, 1068, 50 };
inline constexpr Box page { 16, 170, 856, 574 }; // every module page and the track assistant over them
inline constexpr Box meters { 880, 170, 204, 574 };

/** The module strip: eight tiles with equal gaps between them; the six switchable ones have a
    power switch near their left edge, centred on the strip's height. */
namespace tiles
{
inline constexpr int count = 8, switchable = 6;
inline constexpr double gap = 8.0;
inline constexpr double switchLeft = 4.0, switchRight = 30.0, switchHalfHeight = 13.0; // from a tile's left edge and middle

constexpr double width (double stripWidth) noexcept { return (stripWidth - gap * (count - 1)) / count; }
constexpr double left (int index, double stripWidth) noexcept { return index * (width (stripWidth) + gap); }
} // namespace tiles
} // namespace layout
