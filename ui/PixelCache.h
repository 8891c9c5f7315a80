#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace ui
{
/** One byte of an RGB pixel with a premultiplied colour laid over it, as PixelRGB::blend
    (PixelARGB) computes it: src + ((dest x (256 - src alpha)) >> 8), keep being 256 - src alpha.
    Written per byte so that loops over rows of pixels become vector code. */
inline juce::uint8 overByte (juce::uint8 dest, juce::uint8 src, juce::uint32 keep) noexcept
{
    return (juce::uint8) (src + ((dest * keep) >> 8));
}

/** The pieces of g's clip inside `area`, found stripe by stripe: per stripe of `stripe`
    columns the bounds of the clip there. A clip of many narrow pieces (a repaint of what moved
    in each stripe) is known this way, where the clip's bounds would take in all between. */
inline juce::RectangleList<int> clipAreas (juce::Graphics& g, juce::Rectangle<int> area, int stripe)
{
    juce::RectangleList<int> areas;
    area = area.getIntersection (g.getClipBounds());
    if (area.isEmpty() || stripe < 1)
        return areas;
    juce::Rectangle<int> run; // neighbouring stripes of the same rows, as one area
    for (int x = area.getX() - area.getX() % stripe; x < area.getRight(); x += stripe)
    {
        const auto column = area.withLeft (std::max (x, area.getX())).withRight (std::min (x + stripe, area.getRight()));
        if (! g.clipRegionIntersects (column))
            continue;
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (column);
        const auto piece = g.getClipBounds().getIntersection (column);
        if (run.getRight() == piece.getX() && run.getY() == piece.getY() && run.getBottom() == piece.getBottom())
            run.setRight (piece.getRight());
        else
        {
            areas.addWithoutMerging (run);
            run = piece;
        }
    }
    areas.addWithoutMerging (run);
    return areas;
}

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
        none for this scale yet. */
    template <typename PaintLayer>
    void draw (juce::Graphics& g, float width, float height, bool opaque, PaintLayer&& paintLayer)
    {
        copyParts (g, width, height, opaque, paintLayer, nullptr, [this] (bool inOpaqueBlock, juce::Rectangle<int>) -> const juce::Image&
                   { return inOpaqueBlock ? opaqueBand : image; });
    }

    /** As draw, but what is copied is first laid into a frame of its own, where `compose` paints
        over it pixel by pixel: compose (pixels, part, scale) gets the pixels of the part `part`
        of the picture, which has `scale` pixels per unit across and down. The frame is kept, so
        a frame allocates nothing once the size is settled.

        `areas` (in units, as clipAreas finds them, covering g's clip) are composed and copied
        one by one where the clip is many small pieces: a copy of their bounds would be clipped
        to every piece in every row it spans, which costs more than copying the pixels. */
    template <typename PaintLayer, typename Compose>
    void drawComposed (juce::Graphics& g, float width, float height, bool opaque, PaintLayer&& paintLayer, Compose&& compose,
                       const juce::RectangleList<int>* areas = nullptr)
    {
        copyParts (g, width, height, opaque, paintLayer, areas, [&] (bool inOpaqueBlock, juce::Rectangle<int> part) -> const juce::Image&
        {
            const auto& from = inOpaqueBlock ? opaqueBand : image;
            auto& frame = inOpaqueBlock ? opaqueFrame : edgeFrame;
            if (frame.getWidth() != from.getWidth() || frame.getHeight() != from.getHeight() || frame.getFormat() != from.getFormat())
                frame = juce::Image (from.getFormat(), from.getWidth(), from.getHeight(), false);

            const auto local = part - (inOpaqueBlock ? opaqueArea.getPosition() : juce::Point<int>());
            const juce::Image::BitmapData source (from, local.getX(), local.getY(), local.getWidth(), local.getHeight());
            const juce::Image::BitmapData pixels (frame, local.getX(), local.getY(), local.getWidth(), local.getHeight(),
                                                  juce::Image::BitmapData::readWrite);
            for (int y = 0; y < local.getHeight(); ++y)
                std::memcpy (pixels.getLinePointer (y), source.getLinePointer (y), (size_t) (local.getWidth() * pixels.pixelStride));
            compose (pixels, part, scale);
            return frame;
        });
    }

    /** Forgets the picture, so the next draw paints it anew. */
    void reset()
    {
        image = {};
        opaqueBand = {};
        opaqueArea = {};
        opaqueFrame = {};
        edgeFrame = {};
    }

private:
    /** Brings the picture up to date and copies the parts of it inside g's clip: the opaque block
        and what lies above, below, left and right of it. `source (inOpaqueBlock, part)` gives the
        image that holds the part (at the block's origin for the block, else at the picture's). */
    template <typename PaintLayer, typename Source>
    void copyParts (juce::Graphics& g, float width, float height, bool opaque, PaintLayer& paintLayer,
                    const juce::RectangleList<int>* areas, Source&& source)
    {
        if (! (width > 0.0f && height > 0.0f))
            return;

        const float device = g.getInternalContext().getPhysicalPixelScaleFactor();
        if (! (device > 0.0f && std::isfinite (device)))
            return;
        const int pw = juce::jmax (1, juce::roundToInt (width * device));
        const int ph = juce::jmax (1, juce::roundToInt (height * device));
        if (image.getWidth() != pw || image.getHeight() != ph)
        {
            image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, pw, ph, true);
            {
                juce::Graphics ig (image);
                ig.addTransform (juce::AffineTransform::scale (device));
                paintLayer (ig);
            }
            keepOpaqueArea();
        }

        // One pixel of the picture is one of the window's, so the copy is a plain copy of pixels,
        // the same picture whatever part of it is copied, on whole pixels (the low resampling
        // quality rounds a translation that is a fraction of a pixel, where the window's scale
        // puts the component).
        scale = { device, device };
        const auto whole = (g.getClipBounds().toFloat() * device).getSmallestIntegerContainer().getIntersection (image.getBounds());
        if (whole.isEmpty())
            return;

        juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.setColour (juce::Colours::black); // the copy takes the brush's alpha
        auto blit = [&] (const juce::Image& from, bool inOpaqueBlock, juce::Rectangle<int> part)
        {
            const auto origin = inOpaqueBlock ? opaqueArea.getPosition() : juce::Point<int>();
            g.drawImageTransformed (from.getClippedImage (part - origin),
                                    juce::AffineTransform::translation ((float) part.getX(), (float) part.getY()).scaled (1.0f / device));
        };
        juce::RectangleList<int> pieces; // the areas in the picture's pixels
        if (areas != nullptr)
            for (const auto& area : *areas)
                pieces.add ((area.toFloat() * device).getSmallestIntegerContainer());
        auto copy = [&] (bool inOpaqueBlock, juce::Rectangle<int> part)
        {
            if (part.isEmpty())
                return;
            if (areas == nullptr)
                return blit (source (inOpaqueBlock, part), inOpaqueBlock, part);
            for (const auto& piece : pieces)
                if (const auto inPart = piece.getIntersection (part); ! inPart.isEmpty())
                    blit (source (inOpaqueBlock, inPart), inOpaqueBlock, inPart);
        };
        const auto inner = whole.getIntersection (opaqueArea);
        if (inner.isEmpty())
        {
            copy (false, whole);
            return;
        }
        copy (true, inner);
        copy (false, whole.withBottom (inner.getY()));
        copy (false, whole.withTop (inner.getBottom()));
        copy (false, inner.withLeft (whole.getX()).withRight (inner.getX()));
        copy (false, inner.withLeft (inner.getRight()).withRight (whole.getRight()));
    }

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
    juce::Image opaqueFrame, edgeFrame; // what drawComposed lays out and paints over
    juce::Point<float> scale { 1.0f, 1.0f }; // the picture's pixels per unit
};

/** A translucent picture laid over frames that change beneath it (curves over a moving
    spectrum): drawn once while what it shows stays the same, then blended into each frame's
    pixels. It keeps, for every stripe of 16 pixel columns, the runs of rows it covers, so the
    blend touches only those. */
class OverLayer
{
public:
    /** Draws the picture anew at pw x ph pixels, `scale` pixels per unit. */
    template <typename PaintLayer>
    void paint (int pw, int ph, juce::Point<float> scale, PaintLayer&& paintLayer)
    {
        if (image.getWidth() != pw || image.getHeight() != ph)
            image = juce::Image (juce::Image::ARGB, juce::jmax (1, pw), juce::jmax (1, ph), true);
        else
            image.clear (image.getBounds());
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale.x, scale.y));
            paintLayer (g);
        }
        findCoveredRows();
    }

    bool fits (int pw, int ph) const noexcept { return image.getWidth() == pw && image.getHeight() == ph; }

    /** Blends the picture over pixels that hold the part `part` of a frame of its size. */
    void blendInto (const juce::Image::BitmapData& pixels, juce::Rectangle<int> part) const
    {
        if (pixels.pixelFormat == juce::Image::RGB)
            blendRgb (pixels, part);
        else if (pixels.pixelFormat == juce::Image::ARGB)
            blendArgb (pixels, part);
    }

    void reset()
    {
        image = {};
        covered.clear();
        rgbColour.clear();
        rgbAlpha.clear();
    }

private:
    static constexpr int stripe = 16;

    void findCoveredRows()
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        // Each pixel once more as the three bytes an RGB pixel holds and its alpha beside each
        // of them, so that the blend into RGB frames runs byte by byte.
        const size_t bytes = (size_t) data.width * (size_t) data.height * 3;
        rgbColour.resize (bytes);
        rgbAlpha.resize (bytes);
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
            {
                const auto& p = *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
                juce::PixelRGB asRgb;
                asRgb.set (p);
                const size_t at = ((size_t) y * (size_t) data.width + (size_t) x) * 3;
                std::memcpy (&rgbColour[at], &asRgb, 3);
                std::memset (&rgbAlpha[at], p.getAlpha(), 3);
            }

        covered.assign ((size_t) ((data.width + stripe - 1) / stripe), {});
        for (size_t k = 0; k < covered.size(); ++k)
        {
            const int x0 = (int) k * stripe, x1 = juce::jmin (x0 + stripe, data.width);
            auto rowCovered = [&] (int y)
            {
                for (int x = x0; x < x1; ++x)
                    if (reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getAlpha() != 0)
                        return true;
                return false;
            };
            for (int y = 0; y < data.height;)
            {
                if (! rowCovered (y))
                {
                    ++y;
                    continue;
                }
                const int start = y;
                while (y < data.height && rowCovered (y))
                    ++y;
                covered[k].push_back ({ start, y });
            }
        }
    }

    /** Calls rowPart (x0, x1, y) for the stretch of each covered row of each stripe that lies
        inside `area` of the picture. */
    template <typename RowPart>
    void forEachCoveredStretch (juce::Rectangle<int> area, RowPart&& rowPart) const
    {
        for (int k = area.getX() / stripe; k * stripe < area.getRight(); ++k)
        {
            const int x0 = juce::jmax (area.getX(), k * stripe), x1 = juce::jmin (area.getRight(), (k + 1) * stripe);
            for (const auto& run : covered[(size_t) k])
            {
                const auto rows = run.getIntersectionWith ({ area.getY(), area.getBottom() });
                for (int y = rows.getStart(); y < rows.getEnd(); ++y)
                    rowPart (x0, x1, y);
            }
        }
    }

    /** Into RGB pixels byte by byte, which the compiler turns into vector code. */
    void blendRgb (const juce::Image::BitmapData& pixels, juce::Rectangle<int> part) const
    {
        jassert (pixels.pixelStride == 3);
        const int width = image.getWidth();
        forEachCoveredStretch (part.getIntersection (image.getBounds()), [&] (int x0, int x1, int y)
        {
            const size_t at = ((size_t) y * (size_t) width + (size_t) x0) * 3;
            const juce::uint8* colour = rgbColour.data() + at;
            const juce::uint8* alpha = rgbAlpha.data() + at;
            juce::uint8* to = pixels.getPixelPointer (x0 - part.getX(), y - part.getY());
            for (int b = 0; b < (x1 - x0) * 3; ++b)
                to[b] = overByte (to[b], colour[b], 256u - alpha[b]);
        });
    }

    /** Into ARGB pixels (the translucent edges of a frame) with the toolkit's blend. */
    void blendArgb (const juce::Image::BitmapData& pixels, juce::Rectangle<int> part) const
    {
        const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
        forEachCoveredStretch (part.getIntersection (image.getBounds()), [&] (int x0, int x1, int y)
        {
            auto* from = reinterpret_cast<const juce::PixelARGB*> (source.getPixelPointer (x0, y));
            auto* to = pixels.getPixelPointer (x0 - part.getX(), y - part.getY());
            for (int x = x0; x < x1; ++x, ++from, to += pixels.pixelStride)
                if (from->getAlpha() != 0)
                    reinterpret_cast<juce::PixelARGB*> (to)->blend (*from);
        });
    }

    juce::Image image;
    std::vector<std::vector<juce::Range<int>>> covered; // the runs of rows each stripe covers
    std::vector<juce::uint8> rgbColour, rgbAlpha;         // per pixel: its RGB bytes, its alpha thrice
};
} // namespace ui
