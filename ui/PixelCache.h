#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace ui
{
/** A picture that does not change from one frame to the next (a background, a card with its
    headings), drawn once for the pixel scale it is shown at and copied on every later paint.
    The copy lands on whole pixels, so it shows the same picture; only the part inside the
    clip is copied, so its cost follows what is repainted. A new size or scale draws it anew. */
class PixelCache
{
public:
    /** Copies the picture of a width x height area at the origin, drawing it first when there is
        none for this scale yet. Leaves an opaque black brush on g. */
    template <typename PaintLayer>
    void draw (juce::Graphics& g, float width, float height, bool opaque, PaintLayer&& paintLayer)
    {
        if (! (width > 0.0f && height > 0.0f))
            return;

        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const int pw = juce::jmax (1, juce::roundToInt (width * scale));
        const int ph = juce::jmax (1, juce::roundToInt (height * scale));
        if (image.getWidth() != pw || image.getHeight() != ph)
        {
            image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, pw, ph, true);
            juce::Graphics ig (image);
            ig.addTransform (juce::AffineTransform::scale ((float) pw / width, (float) ph / height));
            paintLayer (ig);
        }

        const float sx = width / (float) pw, sy = height / (float) ph;
        const auto clip = g.getClipBounds().toFloat();
        const auto source = juce::Rectangle<float> (clip.getX() / sx, clip.getY() / sy, clip.getWidth() / sx, clip.getHeight() / sy)
                                .getSmallestIntegerContainer()
                                .getIntersection (image.getBounds());
        if (source.isEmpty())
            return;

        g.setColour (juce::Colours::black); // the copy takes the brush's alpha
        g.drawImageTransformed (image.getClippedImage (source),
                                juce::AffineTransform::translation ((float) source.getX(), (float) source.getY()).scaled (sx, sy));
    }

    /** Forgets the picture, so the next draw paints it anew. */
    void reset() { image = {}; }

private:
    juce::Image image;
};
} // namespace ui
