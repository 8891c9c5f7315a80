#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace ui
{
/** A picture that does not change from one frame to the next (a background, a card with its
    headings), drawn once for the pixel scale it is shown at and copied on every later paint.
    The copy lands on whole pixels, so it shows the same picture; only the part inside the
    clip is copied, so its cost follows what is repainted. A new size or scale draws it anew.
    The opaque inside of a translucent picture (a panel but for its rounded corners and edges) is
    kept a second time without alpha and copied without blending, which costs a fraction of
    blending it. */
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
            {
                juce::Graphics ig (image);
                ig.addTransform (juce::AffineTransform::scale ((float) pw / width, (float) ph / height));
                paintLayer (ig);
            }
            keepOpaqueArea();
        }

        const float sx = width / (float) pw, sy = height / (float) ph;
        const auto clip = g.getClipBounds().toFloat();
        const auto source = juce::Rectangle<float> (clip.getX() / sx, clip.getY() / sy, clip.getWidth() / sx, clip.getHeight() / sy)
                                .getSmallestIntegerContainer()
                                .getIntersection (image.getBounds());
        if (source.isEmpty())
            return;

        g.setColour (juce::Colours::black); // the copy takes the brush's alpha
        auto copy = [&] (const juce::Image& from, juce::Rectangle<int> part, juce::Point<int> fromOrigin)
        {
            if (! part.isEmpty())
                g.drawImageTransformed (from.getClippedImage (part - fromOrigin),
                                        juce::AffineTransform::translation ((float) part.getX(), (float) part.getY()).scaled (sx, sy));
        };
        const auto inner = source.getIntersection (opaqueArea);
        if (inner.isEmpty())
        {
            copy (image, source, {});
            return;
        }
        // The opaque block, and around it what the clip holds above, below, left and right of it.
        copy (opaqueBand, inner, opaqueArea.getPosition());
        copy (image, source.withBottom (inner.getY()), {});
        copy (image, source.withTop (inner.getBottom()), {});
        copy (image, inner.withLeft (source.getX()).withRight (inner.getX()), {});
        copy (image, inner.withLeft (inner.getRight()).withRight (source.getRight()), {});
    }

    /** Forgets the picture, so the next draw paints it anew. */
    void reset()
    {
        image = {};
        opaqueBand = {};
        opaqueArea = {};
    }

private:
    /** Finds the largest block without a translucent pixel, as wide as the opaque run across the
        middle row and as high as the rows that are opaque over that run, and keeps it without
        alpha. (The toolkit leaves a shape's far edges a hair short of full cover, so whole rows
        are seldom opaque.) */
    void keepOpaqueArea()
    {
        opaqueBand = {};
        opaqueArea = {};
        if (image.getFormat() != juce::Image::ARGB)
            return;

        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        auto opaque = [&data] (int x, int y)
        { return reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getAlpha() == 0xff; };

        const int middle = data.height / 2;
        int left = data.width / 2, right = left;
        if (! opaque (left, middle))
            return;
        while (left > 0 && opaque (left - 1, middle))
            --left;
        while (right < data.width && opaque (right, middle))
            ++right;

        auto rowOpaque = [&] (int y)
        {
            for (int x = left; x < right; ++x)
                if (! opaque (x, y))
                    return false;
            return true;
        };
        int top = middle, bottom = middle + 1;
        while (top > 0 && rowOpaque (top - 1))
            --top;
        while (bottom < data.height && rowOpaque (bottom))
            ++bottom;

        opaqueArea = { left, top, right - left, bottom - top };
        opaqueBand = image.getClippedImage (opaqueArea).convertedToFormat (juce::Image::RGB);
    }

    juce::Image image;
    juce::Image opaqueBand;          // the opaque block without alpha
    juce::Rectangle<int> opaqueArea; // where it lies in the picture
};
} // namespace ui
