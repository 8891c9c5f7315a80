#pragma once

// A window over a component as the toolkit keeps one: it remembers what it was shown, collects
// every repaint the component or any of its children asks for, and paints those areas when it
// paints, as the Linux peer does on its timer. Pieces can be painted on their own, as an
// overlapping sibling's, a tooltip's or the window system's repaint paints them.

#include "tests/support/Pixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace pixels
{
class RepaintedWindow
{
public:
    /** Shows the component (a repaint of a hidden one asks for nothing) and paints it whole. */
    RepaintedWindow (juce::Component& c, float pixelScale = 1.0f) : component (c), picture (c, pixelScale)
    {
        component.setVisible (true);
        RepaintCounter::attach (component);
        picture.repaint (component.getLocalBounds());
        asked().clear();
    }

    ~RepaintedWindow() { component.setCachedComponentImage (nullptr); }

    /** Paints what was asked for since the last paint; what a paint asks for lands in the next. */
    void paintAsked()
    {
        juce::RectangleList<int> area;
        area.swapWith (asked());
        if (! area.isEmpty())
            picture.repaint (area);
    }

    /** Paints a piece nobody in the component asked for. */
    void paintPiece (juce::Rectangle<int> area) { picture.repaint (area); }

    /** How many pixels differ from a whole paint of the component as it is now by more than
        `tolerance` steps in red, green or blue. Where a repaint's edge cuts through a shape the
        renderer may leave a pixel a step away from what a whole paint gives it; a picture left
        stale differs by far more. The whole paint is a paint like any other: the component may
        take it as shown. */
    int differingFromWholePaint (int tolerance = 0) const
    {
        WindowPicture whole (component, picture.scale);
        whole.repaint (component.getLocalBounds());
        const auto& a = picture.image;
        const auto& b = whole.image;
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += near (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance) ? 0 : 1;
        return n;
    }

    const juce::Image& image() const noexcept { return picture.image; }

private:
    juce::RectangleList<int>& asked() { return RepaintCounter::areasOf (component); }

    juce::Component& component;
    WindowPicture picture;
};
} // namespace pixels
