// The interface's font and the look-and-feel's drawing, judged by rendered pixels.

#include "tests/support/Pixels.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Sum of the alpha of every pixel: how much ink an image holds. */
double ink (const juce::Image& image)
{
    double sum = 0.0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += (double) data.getPixelColour (x, y).getFloatAlpha();
    return sum;
}

/** Number of pixels whose alpha differs by more than a quarter between two images. */
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (std::abs (a.getPixelAt (x, y).getFloatAlpha() - b.getPixelAt (x, y).getFloatAlpha()) > 0.25f)
                ++n;
    return n;
}

juce::Image renderWord (const juce::String& word, int style)
{
    juce::Image image (juce::Image::ARGB, 240, 48, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::black);
    g.setFont (oskel::font (28.0f, style));
    g.drawSingleLineText (word, 6, 36);
    return image;
}
} // namespace

TEST (UiFont, GermanTextRendersInAnInstalledFaceWithDistinctStyles)
{
    const auto installed = juce::Font::findAllTypefaceNames();
    const auto& face = oskel::fontFace();
    ASSERT_TRUE (installed.contains (face.family)) << face.family;
    const auto styles = juce::Font::findAllTypefaceStyles (face.family);
    for (int s = 0; s < 3; ++s)
    {
        // A face that exists, not one the toolkit silently swaps for its default.
        EXPECT_TRUE (styles.contains (face.styles[s])) << face.styles[s];
        auto typeface = oskel::font (20.0f, s).getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), face.family);
        EXPECT_EQ (typeface->getStyle(), face.styles[s]);
    }

    // Umlaut and sharp s have glyphs of their own: the word is wider than without them.
    const auto word = juce::String::fromUTF8 ("Gr\u00f6\u00dfe \u00c4rger");
    const auto regularFont = oskel::font (28.0f, 0);
    EXPECT_GT (regularFont.getStringWidthFloat (word), regularFont.getStringWidthFloat ("Gre rger") + 20.0f);

    const auto regular = renderWord (word, 0), bold = renderWord (word, 1), italic = renderWord (word, 2);
    const double regularInk = ink (regular);
    ASSERT_GT (regularInk, 300.0) << "no text drawn";
    EXPECT_GT (ink (bold), regularInk * 1.15) << "bold is not heavier than regular";
    EXPECT_GT (differingPixels (regular, italic), 150) << "italic looks like regular";
    EXPECT_GT (differingPixels (bold, italic), 150);
}

TEST (UiFont, HeightIsLimitedAndStyleBitsChooseTheFace)
{
    EXPECT_FLOAT_EQ (oskel::font (0.0f, 1).getHeight(), 0.1f);
    EXPECT_TRUE (oskel::font (0.0f, 1).isBold());
    EXPECT_FLOAT_EQ (oskel::font (20000.0f, 0).getHeight(), 10000.0f);
    EXPECT_FLOAT_EQ (oskel::font (std::nanf (""), 0).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (oskel::font (12.5f, 0).getHeight(), 12.5f);

    const auto& face = oskel::fontFace();
    EXPECT_EQ (oskel::font (10.0f, 3).getTypefaceStyle(), face.styles[3]);
    EXPECT_EQ (oskel::font (10.0f, 5).getTypefaceStyle(), face.styles[3]); // bold bit and italic
    EXPECT_EQ (oskel::font (10.0f, 4).getTypefaceStyle(), face.styles[2]);
}

//==============================================================================
namespace
{
constexpr float kStart = 3.92699099f, kEnd = 8.63938046f; // the knobs' angles, 225 and 495 degrees

enum class Expect { value, track, empty };

bool isValueColour (juce::Colour c) { return c.getAlpha() > 200 && c.getRed() > 220 && c.getBlue() < 110; }
bool isTrackColour (juce::Colour c)
{
    // 0xff1d3b66, the unfilled arc
    return c.getAlpha() > 200 && std::abs (c.getRed() - 0x1d) < 16 && std::abs (c.getGreen() - 0x3b) < 16
        && std::abs (c.getBlue() - 0x66) < 16;
}
/** Opaque, and red, green and blue each within 9 steps of `want`'s. */
bool opaqueNear (juce::Colour c, juce::Colour want) { return pixels::near (c, want, 9) && c.getAlpha() > 240; }

struct KnobCase
{
    const char* name;
    double min, max, value;
    bool enabled;
    std::vector<std::pair<float, Expect>> ring; // angle in degrees clockwise from 12 o'clock
    juce::Colour pointer;                       // at 12 o'clock only; transparent: not probed
};

juce::Image renderKnob (OskelLookAndFeel& lnf, juce::Slider& slider, int size)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (size, 1), juce::jmax (size, 1), true);
    juce::Graphics g (image);
    const auto pos = (float) slider.valueToProportionOfLength (slider.getValue());
    lnf.drawRotarySlider (g, 0, 0, size, size, pos, kStart, kEnd, slider);
    return image;
}
} // namespace

TEST (UiLook, KnobArcsFollowTheRangeTheValueAndTheEnabledState)
{
    // A 120 px knob: centre 60, outer radius 57, line 5, arc radius 54.5, body radius 48.5.
    const juce::Colour none, white (0xffffffff), grey (0xffa9bbd6);
    const KnobCase cases[] = {
        { "symmetric, above the middle: from the top", -24, 24, 12, true,
          { { 20, Expect::value }, { 60, Expect::value }, { 330, Expect::track }, { 100, Expect::track } }, none },
        { "symmetric, below the middle: from the top", -24, 24, -12, true,
          { { 320, Expect::value }, { 250, Expect::track }, { 30, Expect::track } }, none },
        { "asymmetric around 0: from the start", -24, 12, 0, true,
          { { 250, Expect::value }, { 300, Expect::value }, { 20, Expect::value }, { 80, Expect::track } }, none },
        { "from 0: from the start", 0, 100, 50, true, { { 270, Expect::value }, { 30, Expect::track } }, white },
        { "symmetric at its origin: no arc", -24, 24, 0, true,
          { { 340, Expect::track }, { 20, Expect::track }, { 250, Expect::track } }, white },
        { "at the start: no arc", 0, 100, 0, true, { { 250, Expect::track }, { 300, Expect::track } }, none },
        { "disabled: no arc, grey pointer", 0, 100, 50, false, { { 270, Expect::track }, { 300, Expect::track } }, grey },
        { "disabled symmetric", -24, 24, 12, false, { { 30, Expect::track } }, none },
    };

    OskelLookAndFeel lnf;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Slider slider;
        slider.setRange (c.min, c.max);
        slider.setValue (c.value, juce::dontSendNotification);
        slider.setEnabled (c.enabled);
        const auto image = renderKnob (lnf, slider, 120);

        for (auto [degrees, expect] : c.ring)
        {
            const float t = juce::degreesToRadians (degrees);
            const int px = (int) std::floor (60.0f + 54.5f * std::sin (t));
            const int py = (int) std::floor (60.0f - 54.5f * std::cos (t));
            const auto colour = image.getPixelAt (px, py);
            if (expect == Expect::value)
                EXPECT_TRUE (isValueColour (colour)) << degrees << " deg: " << colour.toDisplayString (true);
            else
                EXPECT_TRUE (isTrackColour (colour)) << degrees << " deg: " << colour.toDisplayString (true);
        }
        // The pointer at 12 o'clock spans x 58.5 ... 61.5 from radius 45.5 inwards.
        if (! c.pointer.isTransparent())
        {
            EXPECT_TRUE (opaqueNear (image.getPixelAt (59, 60 - 32), c.pointer)) << image.getPixelAt (59, 28).toDisplayString (true);
        }
    }
}

TEST (UiLook, KnobLineWidthStepsAboveRadius30AndTinyKnobsDrawNothing)
{
    OskelLookAndFeel lnf;
    juce::Slider slider;
    slider.setRange (0.0, 1.0);
    slider.setValue (0.0, juce::dontSendNotification);

    // Along the row through the centre, the track's ring starts at x = 3 and is the line width wide.
    auto ringWidth = [&] (int size)
    {
        const auto image = renderKnob (lnf, slider, size);
        const int row = size / 2;
        int x = 0, n = 0;
        while (x < size && image.getPixelAt (x, row).getAlpha() < 128)
            ++x;
        while (x < size && image.getPixelAt (x, row).getAlpha() >= 128)
            ++x, ++n;
        return n;
    };
    EXPECT_EQ (ringWidth (66), 4); // r = 30
    EXPECT_EQ (ringWidth (67), 5); // r = 30.5

    // r <= 2: no arc, no body, no pointer; not even a stray pixel.
    for (int size : { 10, 7, 1, 0, -5 })
    {
        SCOPED_TRACE (size);
        juce::Image image (juce::Image::ARGB, 12, 12, true);
        {
            juce::Graphics g (image);
            lnf.drawRotarySlider (g, 1, 1, size, size, 0.5f, kStart, kEnd, slider);
        }
        EXPECT_EQ (ink (image), 0.0);
    }
}

TEST (UiLook, LabelsAreDrawnInTheLabelFontWhateverTheirOwnFont)
{
    OskelLookAndFeel lnf;
    auto render = [&] (const juce::Font& own)
    {
        juce::Label label ({}, "Schwelle");
        label.setLookAndFeel (&lnf);
        label.setFont (own);
        label.setBounds (0, 0, 120, 24);
        auto image = label.createComponentSnapshot (label.getLocalBounds());
        label.setLookAndFeel (nullptr);
        return image;
    };
    const auto plain = render (oskel::font (12.5f, 0));
    const auto bold = render (oskel::font (20.0f, 1));
    ASSERT_GT (ink (plain), 20.0);
    EXPECT_EQ (differingPixels (plain, bold), 0);
}

namespace
{
/** What a look-and-feel routine draws, four image pixels to a unit, so that a 1-unit outline
    fills whole pixels to probe. */
template <typename Draw>
juce::Image drawAtFour (int w, int h, Draw&& draw)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (4 * w, 1), juce::jmax (4 * h, 1), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (4.0f));
    draw (g);
    return image;
}

/** The colour at a point in units (the middle of the image pixel there). */
juce::Colour atUnit (const juce::Image& image, float x, float y) { return image.getPixelAt ((int) (4.0f * x), (int) (4.0f * y)); }

/** A colour between two, as a two-stop gradient has it at t. */
juce::Colour between (juce::Colour a, juce::Colour b, float t) { return a.interpolatedWith (b, t); }

/** Opaque, and red, green and blue each within `tolerance` steps of `want`'s. */
bool within (juce::Colour c, juce::Colour want, int tolerance) { return pixels::near (c, want, tolerance) && c.getAlpha() > 245; }

const juce::Colour kCardLine2 (0xff2f5f9e), kSoftBlue (0xff2aa7ff), kHeading (0xff8fd0ff), kDarkest (0xff061430),
    kAmber (0xffffcf3f), kOrange (0xffff7a2a), kTrack (0xff1d3b66);
} // namespace

TEST (UiLook, ComboBoxBodyOutlineAndArrow)
{
    // A 120 x 28 box: body gradient from 0xff12386e at the top to 0xff0a2147 at the bottom, a
    // 1-unit outline along (0.5, 0.5, 119, 27) with corners of radius 6, and a 9 x 5 arrow
    // pointing down with its tip 14 units from the right edge.
    OskelLookAndFeel lnf;
    for (const bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled);
        juce::ComboBox box;
        box.setSize (120, 28);
        box.setEnabled (enabled);
        const auto image = drawAtFour (120, 28, [&] (juce::Graphics& g) { lnf.drawComboBox (g, 120, 28, false, 0, 0, 0, 0, box); });

        const juce::Colour top (0xff12386e), bottom (0xff0a2147);
        EXPECT_TRUE (within (atUnit (image, 40.0f, 4.0f), between (top, bottom, 4.0f / 28.0f), 3));
        EXPECT_TRUE (within (atUnit (image, 40.0f, 24.0f), between (top, bottom, 24.0f / 28.0f), 3));
        // The outline, not under the mouse: the resting colour, top, bottom, left and right.
        for (auto p : { juce::Point<float> (60.0f, 0.5f), juce::Point<float> (60.0f, 27.5f), juce::Point<float> (0.5f, 14.0f),
                        juce::Point<float> (119.5f, 14.0f) })
            EXPECT_TRUE (within (atUnit (image, p.x, p.y), kCardLine2, 2)) << p.toString() << " " << atUnit (image, p.x, p.y).toDisplayString (true);
        // Rounded corners: nothing at the very corner.
        EXPECT_LT (atUnit (image, 0.3f, 0.3f).getAlpha(), 10);
        // The arrow: filled between its corners (106, 12), (101.5 .. 110.5 at 12), tip at (106, 17).
        EXPECT_TRUE (within (atUnit (image, 106.0f, 13.0f), kHeading, 2));
        EXPECT_TRUE (within (atUnit (image, 103.0f, 12.5f), kHeading, 2));
        EXPECT_FALSE (within (atUnit (image, 106.0f, 18.0f), kHeading, 30)) << "below the tip";
        EXPECT_FALSE (within (atUnit (image, 99.0f, 12.5f), kHeading, 30)) << "left of the arrow";
        EXPECT_FALSE (within (atUnit (image, 113.0f, 12.5f), kHeading, 30)) << "right of the arrow";
    }

    // Boxes too small for their corners or of no size draw inside themselves only.
    juce::ComboBox tiny;
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (4, 30) })
    {
        juce::Image image (juce::Image::ARGB, 20, 40, true);
        {
            juce::Graphics g (image);
            g.setOrigin (5, 5);
            lnf.drawComboBox (g, size.x, size.y, false, 0, 0, 0, 0, tiny);
        }
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 20; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0 && x >= 5 + juce::jmax (size.x, 1) + 14)
                    ADD_FAILURE() << "ink at " << x << ", " << y << " for " << size.toString();
    }
}

TEST (UiLook, TickBoxFillOutlineAndTick)
{
    // A 20 x 20 button area: the box (1, 1, 18, 18) with corners of radius 4; the tick from
    // (4.96, 10) to (8.74, 14.5) to (15.4, 5.5), stroked 2 wide in white.
    struct Case
    {
        const char* name;
        bool ticked, enabled, highlighted;
        juce::Colour fill, outline;
    };
    const Case cases[] = {
        { "ticked at rest", true, true, false, kSoftBlue, kCardLine2 },
        { "ticked and highlighted", true, true, true, kSoftBlue, kHeading },
        { "not ticked, highlighted", false, true, true, kDarkest, kHeading },
        { "not ticked at rest", false, true, false, kDarkest, kCardLine2 },
        { "highlighted but disabled", true, false, true, kSoftBlue, kCardLine2 },
    };
    OskelLookAndFeel lnf;
    juce::ToggleButton button;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (const bool down : { false, true }) // the button-down flag changes nothing
        {
            const auto image = drawAtFour (20, 20, [&] (juce::Graphics& g)
                                           { lnf.drawTickBox (g, button, 0.0f, 0.0f, 20.0f, 20.0f, c.ticked, c.enabled, c.highlighted, down); });
            EXPECT_TRUE (within (atUnit (image, 15.0f, 16.0f), c.fill, 2)) << atUnit (image, 15.0f, 16.0f).toDisplayString (true);
            EXPECT_TRUE (within (atUnit (image, 10.0f, 1.0f), c.outline, 2)) << atUnit (image, 10.0f, 1.0f).toDisplayString (true);
            EXPECT_TRUE (within (atUnit (image, 1.0f, 10.0f), c.outline, 2));
            EXPECT_LT (atUnit (image, 10.0f, 0.2f).getAlpha(), 10) << "the box starts one unit in";
            // On the tick's long stroke, half way along it, and on its short one.
            EXPECT_EQ (within (atUnit (image, 12.07f, 10.0f), juce::Colours::white, 2), c.ticked);
            EXPECT_EQ (within (atUnit (image, 6.85f, 12.25f), juce::Colours::white, 2), c.ticked);
        }
    }
}

TEST (UiLook, LinearSliderTrackValueBarAndThumb)
{
    // A 200 x 20 slider at (10, 0): the track (10, 7, 200, 6), the value bar from the track's left
    // end to the thumb in the amber-to-orange gradient of the whole track, the thumb a white
    // circle of diameter 16 on the track's middle line.
    OskelLookAndFeel lnf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    const auto draw = [&] (float p)
    {
        return drawAtFour (220, 20, [&] (juce::Graphics& g)
                           { lnf.drawLinearSlider (g, 10, 0, 200, 20, p, 10.0f, 210.0f, juce::Slider::LinearHorizontal, slider); });
    };
    const auto gradientAt = [] (float x) { return between (kAmber, kOrange, (x - 10.0f) / 200.0f); };

    const auto middle = draw (110.0f);
    EXPECT_TRUE (within (atUnit (middle, 40.0f, 10.0f), gradientAt (40.0f), 4)) << atUnit (middle, 40.0f, 10.0f).toDisplayString (true);
    EXPECT_TRUE (within (atUnit (middle, 95.0f, 10.0f), gradientAt (95.0f), 4));
    EXPECT_TRUE (within (atUnit (middle, 160.0f, 10.0f), kTrack, 2));
    EXPECT_LT (atUnit (middle, 160.0f, 6.0f).getAlpha(), 10) << "the track is 6 high";
    for (auto p : { juce::Point<float> (110.0f, 10.0f), juce::Point<float> (110.0f, 3.0f), juce::Point<float> (103.0f, 10.0f),
                    juce::Point<float> (117.0f, 10.0f) })
        EXPECT_TRUE (within (atUnit (middle, p.x, p.y), juce::Colours::white, 2)) << p.toString();
    EXPECT_LT (atUnit (middle, 110.0f, 1.5f).getAlpha(), 10) << "the thumb is 16 across";

    // At the left end the value bar is empty: beside the thumb only the track.
    const auto atStart = draw (10.0f);
    EXPECT_TRUE (within (atUnit (atStart, 25.0f, 10.0f), kTrack, 2)) << atUnit (atStart, 25.0f, 10.0f).toDisplayString (true);
    EXPECT_TRUE (within (atUnit (atStart, 10.0f, 10.0f), juce::Colours::white, 2));
    // At the right end the bar has the whole gradient, orange towards the end.
    const auto atEnd = draw (210.0f);
    EXPECT_TRUE (within (atUnit (atEnd, 190.0f, 10.0f), gradientAt (190.0f), 4));
    // A thumb left of the track (automation below the range) draws no bar at all.
    const auto before = draw (2.0f);
    EXPECT_TRUE (within (atUnit (before, 25.0f, 10.0f), kTrack, 2));
}
