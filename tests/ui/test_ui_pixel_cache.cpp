// A cached layer shows the same picture as drawing it directly, at every scale the editor is
// shown at, copies only what the clip lets through, and is drawn again for a new scale only;
// the editor's header copies its cache the same way.

#include "engine/VelkProcessor.h"
#include "ui/PixelCache.h"
#include "ui/Theme.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

namespace
{
/** A translucent card with a gradient, an outline and a line of text, in a 200 x 120 area. */
void layer (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff12386e), 100.0f, 0.0f, juce::Colour (0x80061430), 100.0f, 96.0f, true));
    g.fillRoundedRectangle (0.0f, 0.0f, 200.0f, 120.0f, 12.0f);
    g.setColour (juce::Colour (0xff1d3b66));
    g.drawRoundedRectangle (0.5f, 0.5f, 199.0f, 119.0f, 12.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (15.0f));
    g.drawText ("LAUTHEIT -14.2", juce::Rectangle<float> (14.0f, 40.0f, 170.0f, 30.0f), juce::Justification::centredLeft, true);
}

/** An opaque panel with rounded corners, a vertical gradient and grid lines, as the curve
    displays are: translucent only in the rows of its corners. */
void panel (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (oskel::displayTop, 0.0f, 0.0f, oskel::displayBottom, 0.0f, 120.0f, false));
    g.fillRoundedRectangle (0.0f, 0.0f, 200.0f, 120.0f, 12.0f);
    g.setColour (juce::Colour (0x8c1d3b66));
    for (float y = 10.5f; y < 120.0f; y += 17.0f)
        g.fillRect (juce::Rectangle<float> (1.0f, y, 160.0f, 1.0f));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (11.0f));
    g.drawText ("+12", juce::Rectangle<float> (164.0f, 4.0f, 34.0f, 14.0f), juce::Justification::centredLeft, true);
}

juce::Image blank (int w, int h, juce::Colour fill)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (fill);
    return image;
}

int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
        }
    return worst;
}
} // namespace

TEST (PixelCache, ShowsTheSamePictureAtEveryScale)
{
    const juce::Colour under (0xff0a2147);
    // A translucent card, and an opaque panel whose rows between its corners are copied without
    // blending; whole, and through a clip that cuts across the corner rows and the rest.
    using Layer = void (*) (juce::Graphics&);
    const Layer layers[] = { layer, panel };
    const juce::Rectangle<int> clips[] = { { 0, 0, 200, 120 }, { 3, 5, 120, 30 }, { 150, 90, 50, 30 } };
    for (auto paintLayer : layers)
        for (float scale : { 0.75f, 1.0f, 1.5f, 2.0f })
        {
            const int w = juce::roundToInt (200 * scale), h = juce::roundToInt (120 * scale);
            auto direct = blank (w, h, under);
            {
                juce::Graphics g (direct);
                g.addTransform (juce::AffineTransform::scale (scale));
                paintLayer (g);
            }
            ui::PixelCache cache;
            for (auto clip : clips)
                for (int frame = 0; frame < 2; ++frame) // drawn, then copied
                {
                    auto cached = blank (w, h, under);
                    juce::Graphics g (cached);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.reduceClipRegion (clip);
                    cache.draw (g, 200.0f, 120.0f, false, paintLayer);

                    // Inside the clip the same picture; outside it nothing.
                    auto expected = blank (w, h, under);
                    const auto inside = (clip.toFloat() * scale).getSmallestIntegerContainer();
                    expected.clear (inside);
                    {
                        juce::Graphics e (expected);
                        e.drawImageAt (direct.getClippedImage (inside), inside.getX(), inside.getY());
                    }
                    EXPECT_LE (largestDifference (expected, cached), 2)
                        << (paintLayer == panel ? "panel" : "card") << " at " << scale << ", clip " << clip.toString() << ", frame " << frame;
                }
        }
}

TEST (PixelCache, CopiesOnlyInsideTheClipAndRedrawsForANewScaleOnly)
{
    ui::PixelCache cache;
    int drawn = 0;
    auto counting = [&drawn] (juce::Graphics& g)
    {
        ++drawn;
        layer (g);
    };

    const juce::Colour sentinel (0xffff00ff);
    auto image = blank (200, 120, sentinel);
    {
        juce::Graphics g (image);
        g.reduceClipRegion (20, 30, 50, 40);
        cache.draw (g, 200.0f, 120.0f, false, counting);
    }
    EXPECT_EQ (image.getPixelAt (19, 50), sentinel);
    EXPECT_EQ (image.getPixelAt (70, 50), sentinel);
    EXPECT_EQ (image.getPixelAt (40, 29), sentinel);
    EXPECT_NE (image.getPixelAt (40, 50), sentinel);

    for (int frame = 0; frame < 3; ++frame)
    {
        juce::Graphics g (image);
        cache.draw (g, 200.0f, 120.0f, false, counting);
    }
    EXPECT_EQ (drawn, 1);

    auto twice = blank (400, 240, sentinel);
    {
        juce::Graphics g (twice);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        cache.draw (g, 200.0f, 120.0f, false, counting);
    }
    EXPECT_EQ (drawn, 2);
    cache.reset();
    {
        juce::Graphics g (twice);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        cache.draw (g, 200.0f, 120.0f, false, counting);
    }
    EXPECT_EQ (drawn, 3);

    // Nothing to draw for an area without size.
    {
        juce::Graphics g (image);
        cache.draw (g, 0.0f, 120.0f, false, counting);
    }
    EXPECT_EQ (drawn, 3);
}

TEST (PixelCache, TheEditorHeaderCopiesOnlyInsideTheClipAndTheSamePixels)
{
    VelkProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> base (processor.createEditorIfNeeded());
    auto& content = dynamic_cast<VelkEditor&> (*base).getContent();
    const juce::Colour sentinel (0xffff00ff);

    for (float scale : { 0.75f, 1.0f, 2.0f })
    {
        const int w = juce::roundToInt (1100 * scale), h = juce::roundToInt (760 * scale);
        auto whole = blank (w, h, sentinel), part = blank (w, h, sentinel);
        {
            juce::Graphics g (whole);
            g.addTransform (juce::AffineTransform::scale (scale));
            content.paint (g);
        }
        // Two areas, as a tick asks for them: the meter column and the badge in the header.
        juce::RectangleList<int> clip;
        clip.add ({ 880, 170, 204, 300 });
        clip.add ({ 10, 10, 100, 90 });
        {
            juce::Graphics g (part);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.reduceClipRegion (clip);
            content.paint (g);
        }

        int inside = 0, outside = 0;
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x < w; x += 3)
            {
                const auto designArea = juce::Rectangle<float> ((float) x, (float) y, 1.0f, 1.0f) / scale;
                if (clip.containsRectangle (designArea.expanded (1.0f).getSmallestIntegerContainer()))
                {
                    ASSERT_EQ (part.getPixelAt (x, y), whole.getPixelAt (x, y)) << scale << " at " << x << ", " << y;
                    ++inside;
                }
                else if (! clip.intersectsRectangle (designArea.expanded (1.0f).getSmallestIntegerContainer()))
                {
                    ASSERT_EQ (part.getPixelAt (x, y), sentinel) << scale << " at " << x << ", " << y;
                    ++outside;
                }
            }
        EXPECT_GT (inside, 1000);
        EXPECT_GT (outside, 10000);
    }
}
