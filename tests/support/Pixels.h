#pragma once

// Pixels of painted components: pictures of them, colour comparisons (each name one meaning),
// repaint requests counted without a window, and a window's picture repainted piece by piece.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace pixels
{
/** Every one of red, green and blue within `tolerance` steps of `want`'s; alpha is not compared. */
inline bool near (juce::Colour c, juce::Colour want, int tolerance)
{
    return std::abs (c.getRed() - want.getRed()) <= tolerance && std::abs (c.getGreen() - want.getGreen()) <= tolerance
        && std::abs (c.getBlue() - want.getBlue()) <= tolerance;
}

/** Every channel, alpha included, within `tolerance` steps: the same colour to within a small
    rounding of the renderer. */
inline bool nearWithAlpha (juce::Colour c, juce::Colour want, int tolerance = 3)
{
    return near (c, want, tolerance) && std::abs (c.getAlpha() - want.getAlpha()) <= tolerance;
}

/** The differences of red, green and blue added up stay within `tolerance`; alpha is not compared. */
inline bool nearInSum (juce::Colour c, juce::Colour want, int tolerance)
{
    return std::abs (c.getRed() - want.getRed()) + std::abs (c.getGreen() - want.getGreen())
               + std::abs (c.getBlue() - want.getBlue())
           <= tolerance;
}

/** How many pixels of `r` are near `want` (red, green and blue each within `tolerance`). */
inline int countNear (const juce::Image& image, juce::Rectangle<int> r, juce::Colour want, int tolerance)
{
    int n = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            n += near (image.getPixelAt (x, y), want, tolerance) ? 1 : 0;
    return n;
}

/** How many pixels of two pictures differ at all; pictures of other sizes differ everywhere. */
inline int differing (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return juce::jmax (1, juce::jmax (a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight()));
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

/** The component as it paints itself, children included, at its own size. */
inline juce::Image snapshot (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** Counts a component's repaint requests. Without a window a repaint leaves no other trace: the
    toolkit hands every request of a visible component to its cached image first, so this one
    counts them and lets them pass. Remove it (setCachedComponentImage (nullptr)) before painting
    the component into a picture. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    static int& attach (juce::Component& c)
    {
        auto* counter = new RepaintCounter (c);
        c.setCachedComponentImage (counter); // the component owns it, and repaints on taking it
        counter->count = 0;
        counter->areas.clear();
        return counter->count;
    }

    /** The areas requested since attaching (the whole component for a full repaint). */
    static juce::RectangleList<int>& areasOf (juce::Component& c)
    {
        return dynamic_cast<RepaintCounter&> (*c.getCachedComponentImage()).areas;
    }

    explicit RepaintCounter (juce::Component& c) : component (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add (component.getLocalBounds());
        return ++count, true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return ++count, true;
    }
    void releaseResources() override {}

    juce::Component& component;
    int count = 0;
    juce::RectangleList<int> areas;
};

/** A window's picture of one component at a pixel scale, repainted as the Linux peer repaints
    it: the areas asked for, in the window's pixels, cleared and then painted under a clip to them.
    What was not asked for keeps what it showed before. */
struct WindowPicture
{
    WindowPicture (juce::Component& c, float pixelScale)
        : component (c), scale (pixelScale),
          image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * pixelScale),
                 juce::roundToInt ((float) c.getHeight() * pixelScale), true)
    {
    }

    void repaint (const juce::RectangleList<int>& area) { paintInto (image, area); }

    /** How many pixels differ from a whole paint of the component as it is now. */
    int differingFromWholePaint() const
    {
        juce::Image whole (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        paintInto (whole, component.getLocalBounds());
        return differing (image, whole);
    }

    juce::Component& component;
    float scale;
    juce::Image image;

private:
    void paintInto (juce::Image& target, const juce::RectangleList<int>& area) const
    {
        juce::RectangleList<int> pixels;
        for (const auto& r : area)
            pixels.add ((r.toFloat() * scale).getSmallestIntegerContainer());
        for (const auto& r : pixels)
            target.clear (r);
        juce::Graphics g (target);
        g.reduceClipRegion (pixels);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, false);
    }
};
} // namespace pixels
