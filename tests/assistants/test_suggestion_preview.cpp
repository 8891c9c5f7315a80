// The track assistant's preview and the overlay's own drawing at the edges: the equalised curve
// against a textbook filter response, the level scale, legend and target, tiny areas, long track
// names and a lines area lower than its rows.

#include "engine/Role.h"
#include "engine/VelkProcessor.h"
#include "tests/support/Pixels.h"
#include "ui/EditorLayout.h"
#include "ui/Theme.h"
#include "ui/assistants/SuggestionPreview.h"
#include "ui/assistants/TrackAssistantOverlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double kPi = juce::MathConstants<double>::pi;

/** A suggestion with a flat spectrum and a 24 dB/Okt low cut at 80 Hz in band 1. */
track::Suggestion lowCutAt80 (bool withTarget)
{
    track::Suggestion s;
    s.role = 9;
    for (int i = 0; i < 31; ++i)
        s.spectrum[i] = -20.0f;
    s.settings = { { "eq_b1_used", 1.0f }, { "eq_b1_on", 1.0f }, { "eq_b1_type", 3.0f }, { "eq_b1_freq", 80.0f },
                   { "eq_b1_slope", 3.0f }, { "eq_b1_q", 0.707f }, { "eq_b2_used", 0.0f }, { "eq_on", 1.0f } };
    if (withTarget)
    {
        s.hasTarget = true;
        for (int i = 0; i < 31; ++i)
            s.target[i] = -20.0f - 0.5f * (float) i;
    }
    return s;
}

/** Order-4 Butterworth high-pass through the bilinear transform: |H|^2 = 1 / (1 + (t_c / t)^8)
    with t = tan (pi f / fs); its loss in dB. */
double butterworthHighPassLossDb (double f, double fc, double fs)
{
    const double ratio = std::tan (kPi * fc / fs) / std::tan (kPi * f / fs);
    return 10.0 * std::log10 (1.0 + std::pow (ratio, 8.0));
}

juce::Image render (const track::Suggestion& s, juce::Rectangle<float> area, bool hasData, int w, int h)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (w, 1), juce::jmax (h, 1), true);
    juce::Graphics g (image);
    ui::drawSuggestionPreview (g, area, s, hasData);
    return image;
}

/** Whether any pixel of the rectangle is close to the colour. */
bool anyPixel (const juce::Image& image, juce::Rectangle<int> r, juce::Colour c, int tolerance = 60)
{
    r = r.getIntersection (image.getBounds());
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (pixels::nearInSum (image.getPixelAt (x, y), c, tolerance) && image.getPixelAt (x, y).getAlpha() > 200)
                return true;
    return false;
}
} // namespace

//==============================================================================
TEST (SuggestionPreview, LowCutBendsTheEqualisedCurveOnly)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 800.0f, 220.0f);
    const auto c = ui::previewCurves (lowCutAt80 (false), area);
    const auto& P = c.plot;
    ASSERT_EQ (c.frequencies.size(), 29u) << "bands 25 Hz to 16 kHz";
    EXPECT_FLOAT_EQ (c.topDb, -14.0f);

    const float flatY = P.getY() + 6.0f / 60.0f * P.getHeight();
    for (size_t k = 0; k < c.frequencies.size(); ++k)
    {
        const double f = (double) c.frequencies[k];
        SCOPED_TRACE (f);
        EXPECT_NEAR (c.spectrum[k].y, flatY, 1e-3) << "the track as heard stays flat";
        EXPECT_EQ (c.spectrum[k].x, c.equalised[k].x);
        const double loss = butterworthHighPassLossDb (f, 80.0, 48000.0);
        const double expectedY = juce::jmin ((double) P.getBottom(), (double) flatY + loss / 60.0 * (double) P.getHeight());
        EXPECT_NEAR (c.equalised[k].y, expectedY, 0.02);
        if (f < 80.0)
        {
            EXPECT_GT (c.equalised[k].y, flatY + 0.05f * P.getHeight()) << "falls away below the corner";
        }
        if (f >= 400.0)
        {
            EXPECT_NEAR (c.equalised[k].y, flatY, 0.05) << "untouched well above it";
        }
        if (k > 0 && f < 200.0)
        {
            EXPECT_LT (c.equalised[k].y, c.equalised[k - 1].y) << "rising towards the corner";
        }
    }

    // The drawn picture agrees: at 31.5 Hz the light blue curve is about 30 dB under the flat
    // grey one, and at 1 kHz they meet.
    const auto image = render (lowCutAt80 (false), area, true, 800, 220);
    const juce::Colour eqBlue (0xff8fd0ff);
    const auto at = [&] (double f) { return juce::roundToInt ((double) P.getX() + (double) P.getWidth() * std::log (f / 20.0) / std::log (1000.0)); };
    const float lowY = flatY + (float) (butterworthHighPassLossDb (31.5, 80.0, 48000.0) / 60.0) * P.getHeight();
    EXPECT_TRUE (anyPixel (image, { at (31.5) - 1, juce::roundToInt (lowY) - 2, 3, 5 }, eqBlue));
    EXPECT_FALSE (anyPixel (image, { at (31.5) - 1, juce::roundToInt (flatY) - 2, 3, 5 }, eqBlue, 30));
    EXPECT_TRUE (anyPixel (image, { at (1000.0) - 1, juce::roundToInt (flatY) - 2, 3, 5 }, eqBlue));
}

TEST (SuggestionPreview, LevelScaleShowsSixtyDecibelsUnderTheLoudestBand)
{
    track::Suggestion s;
    for (int i = 0; i < 31; ++i)
        s.spectrum[i] = -200.0f; // no usable data
    s.spectrum[10] = -12.0f;
    s.spectrum[12] = -36.0f;
    s.spectrum[14] = -66.0f;
    s.spectrum[16] = -70.0f;
    const auto c = ui::previewCurves (s, { 10.0f, 20.0f, 600.0f, 220.0f });
    const auto& P = c.plot;
    // Points are bands 1..29, so band i sits at index i - 1.
    EXPECT_NEAR (c.spectrum[9].y, P.getY() + 0.1f * P.getHeight(), 1e-3) << "6 dB under the top";
    EXPECT_NEAR (c.spectrum[11].y, P.getY() + 0.5f * P.getHeight(), 1e-3);
    EXPECT_FLOAT_EQ (c.spectrum[13].y, P.getBottom());
    EXPECT_FLOAT_EQ (c.spectrum[15].y, P.getBottom());
    EXPECT_FLOAT_EQ (c.spectrum[0].y, P.getBottom()) << "-200: on the bottom edge";
    EXPECT_TRUE (c.target.empty());
    // Plot: 14 px in, less 30 px right and 16 px below for the grid's labels.
    EXPECT_EQ (P, juce::Rectangle<float> (24.0f, 34.0f, 542.0f, 176.0f));
}

TEST (SuggestionPreview, TargetAndLegendOnlyForRolesWithATarget)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 824.0f, 220.0f);
    const auto P = ui::previewPlot (area);
    const juce::Colour yellow (0xffffcf3f), grey (0xffa9bbd6), blue (0xff8fd0ff);
    const float x0 = P.getX() + P.getWidth() - 330.0f;
    const auto swatch = [&] (int entry) { return juce::Rectangle<float> (x0 + 110.0f * (float) entry, P.getY() + 9.5f, 14.0f, 3.0f).toNearestInt().expanded (0, 1); };

    for (const bool withTarget : { false, true })
    {
        SCOPED_TRACE (withTarget ? "with target" : "without target");
        const auto image = render (lowCutAt80 (withTarget), area, true, 824, 220);
        EXPECT_TRUE (anyPixel (image, swatch (0), grey, 30));
        EXPECT_TRUE (anyPixel (image, swatch (1), blue, 30));
        EXPECT_EQ (anyPixel (image, swatch (2), yellow, 30), withTarget) << "third legend entry";
        // Besides the legend, the dashed target is the only yellow in the picture.
        auto plotBelowLegend = P.toNearestInt().withTrimmedTop (20);
        EXPECT_EQ (anyPixel (image, plotBelowLegend, yellow, 30), withTarget) << "dashed target";
    }
}

TEST (SuggestionPreview, TargetLegendNamesEveryRoleInFull)
{
    // The target's label is read to its end for every role, however long its name, and the
    // legend stays within the plot.
    const juce::Rectangle<float> area (0.0f, 0.0f, 824.0f, 220.0f);
    const auto P = ui::previewPlot (area);
    const float y0 = P.getY() + 4.0f;
    const auto font = oskel::font (11.0f, 1);
    for (int role = 1; role < mix::numRoles; ++role)
    {
        auto s = lowCutAt80 (true);
        s.role = role;
        // Curves well below the legend: one loud band far left, the rest and the target low.
        for (int i = 0; i < 31; ++i)
        {
            s.spectrum[i] = i == 2 ? -20.0f : -45.0f;
            s.target[i] = -50.0f;
        }
        const auto label = "Ziel " + mix::roleName (role);
        SCOPED_TRACE (label);
        const auto image = render (s, area, true, 824, 220);

        // The yellow swatch starts the target's entry; its label's ink follows it.
        int swatch = -1;
        for (int x = (int) P.getX(); x < (int) P.getRight() && swatch < 0; ++x)
            if (pixels::nearInSum (image.getPixelAt (x, (int) (y0 + 7.0f)), juce::Colour (0xffffcf3f), 30))
                swatch = x;
        ASSERT_GE (swatch, (int) P.getX());
        int first = -1, last = -1;
        for (int x = swatch + 16; x < (int) area.getRight(); ++x)
            for (int y = (int) y0; y < (int) y0 + 14; ++y)
                if (pixels::nearInSum (image.getPixelAt (x, y), juce::Colour (0xffcfe3ff), 90))
                {
                    first = first < 0 ? x : first;
                    last = x;
                }
        ASSERT_GE (first, 0);
        EXPECT_GE ((float) (last - first + 1), font.getStringWidthFloat (label) - 3.0f) << "cut short";
        EXPECT_LE ((float) last, P.getRight() + 1.0f) << "past the plot";
        EXPECT_GE ((float) swatch - 220.0f, P.getX()) << "the first entry left the plot";
    }
}

TEST (SuggestionPreview, TinyAreasDrawWithoutFailing)
{
    const auto s = lowCutAt80 (true);
    for (const auto& area : { juce::Rectangle<float> (0.0f, 0.0f, 58.0f, 44.0f), juce::Rectangle<float> (5.0f, 5.0f, 40.0f, 20.0f),
                              juce::Rectangle<float> (0.0f, 0.0f, 0.0f, 0.0f), juce::Rectangle<float> (3.0f, 3.0f, 1.0f, 1.0f) })
    {
        SCOPED_TRACE (area.toString());
        const auto c = ui::previewCurves (s, area);
        EXPECT_EQ (c.plot.getWidth(), 0.0f);
        EXPECT_EQ (c.plot.getHeight(), 0.0f);
        for (const auto* curve : { &c.spectrum, &c.equalised, &c.target })
            for (const auto& point : *curve)
            {
                EXPECT_EQ (point.x, c.plot.getX()) << "collapsed onto the plot's edge";
                EXPECT_EQ (point.y, c.plot.getY());
            }
        for (const bool hasData : { false, true })
            render (s, area, hasData, 64, 48);
    }
}

//==============================================================================
namespace
{
/** An overlay painted on its own, with the editor's look. */
struct LoneOverlay
{
    LoneOverlay() { overlay.setLookAndFeel (&look); }
    ~LoneOverlay() { overlay.setLookAndFeel (nullptr); }

    juce::Image paint (int w, int h)
    {
        overlay.setBounds (0, 0, w, h);
        return overlay.createComponentSnapshot (overlay.getLocalBounds(), true, 1.0f);
    }

    VelkProcessor processor;
    OskelLookAndFeel look;
    TrackAssistantOverlay overlay { processor };
};

/** A proposal with five lines and two notes, as the rules make them. */
void showProposal (TrackAssistantOverlay& o)
{
    o.suggestion = lowCutAt80 (true);
    const char* const labels[] = { "Equalizer", "Gate", "Kompressor", "Transienten", "S\u00e4ttigung" };
    for (int i = 0; i < 5; ++i)
        o.suggestion.lines.push_back ({ juce::String::fromUTF8 (labels[i]), "Text der Zeile " + juce::String (i), i % 2 == 0 });
    o.suggestion.notes.add ("Erste Notiz");
    o.suggestion.notes.add ("Zweite Notiz");
    o.hasData = true;
}
} // namespace

TEST (TrackOverlayDrawing, LongTrackNameStaysInItsBox)
{
    LoneOverlay lone;
    lone.processor.updateTrackProperties ({ "Overhead links, Raummikrofon hinten, zweiter Take vom Dienstagabend mit neuem Becken",
                                            juce::Colour() });
    const int w = layout::page.w;
    const auto image = lone.paint (w, layout::page.h);
    const juce::Colour nameGrey (0xffa9bbd6);
    // Right-aligned in (w - 316, 10, 200, 16): text up to its right edge, nothing left of its box
    // (the heading ends far to the left of it).
    EXPECT_TRUE (anyPixel (image, { w - 140, 10, 24, 16 }, nameGrey, 120));
    EXPECT_FALSE (anyPixel (image, { 330, 8, w - 316 - 330, 20 }, nameGrey, 120));
    EXPECT_FALSE (anyPixel (image, { w - 115, 8, 100, 20 }, nameGrey, 120));
}

namespace
{
/** Vertical centre (pixel rows count from their middle) of the pixels near a colour in a
    rectangle; NaN when there are none. */
double inkCentreY (const juce::Image& image, juce::Rectangle<int> r, juce::Colour c, int tolerance)
{
    double sum = 0.0;
    int n = 0;
    r = r.getIntersection (image.getBounds());
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (pixels::nearInSum (image.getPixelAt (x, y), c, tolerance) && image.getPixelAt (x, y).getAlpha() > 200)
            {
                sum += y + 0.5;
                ++n;
            }
    return n > 0 ? sum / n : std::numeric_limits<double>::quiet_NaN();
}

/** How far below the middle of its box a line of text in the notes' font has its ink, as the
    toolkit draws it centred in a box: the reference for where a note's row is. */
double noteInkBelowBoxCentre (const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colour (0xffff7a2a));
        g.setFont (oskel::font (12.0f, 1));
        g.drawText (text, juce::Rectangle<float> (10.0f, 20.0f, 180.0f, 20.0f), juce::Justification::centredLeft, true);
    }
    return inkCentreY (image, image.getBounds(), juce::Colour (0xffff7a2a), 40) - 30.0;
}
} // namespace

TEST (TrackOverlayDrawing, RowsShareALowLinesAreaFromTheTop)
{
    // The lines area starts at y 354, 404 px above the overlay's bottom. Each of the five rows
    // takes up to 24 px of what is left, each note up to 20; a row's dot and text are centred in
    // the height it got, and a row that got nothing sits on the area's bottom edge, its text unseen.
    struct Case
    {
        int linesHeight;
        double dotCentres[5];
        double noteCentres[2]; // 0: no room left, nothing drawn
    };
    const Case cases[] = {
        { 16, { 362, 370, 370, 370, 370 }, { 0, 0 } },
        { 60, { 366, 390, 408, 414, 414 }, { 0, 0 } },
        { 130, { 366, 390, 414, 438, 462 }, { 479, 0 } },
        { 200, { 366, 390, 414, 438, 462 }, { 484, 504 } },
    };
    const juce::Colour yellow (0xffffcf3f), orange (0xffff7a2a);
    const juce::String note ("Notiz zur Spur");
    const double noteOffset = noteInkBelowBoxCentre (note);
    ASSERT_TRUE (std::isfinite (noteOffset));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.linesHeight);
        for (int row = 0; row < 5; ++row)
        {
            // Rows up to this one, only this one marked active (a yellow dot), drawn last on top.
            LoneOverlay lone;
            showProposal (lone.overlay);
            lone.overlay.suggestion.lines.resize ((size_t) row + 1);
            for (auto& line : lone.overlay.suggestion.lines)
                line.active = false;
            lone.overlay.suggestion.lines.back().active = true;
            const auto image = lone.paint (856, c.linesHeight + 404);
            ASSERT_EQ (lone.overlay.linesArea.getHeight(), c.linesHeight);
            // The dots' column: 2 ... 10 px into the area, which starts at x 20.
            EXPECT_NEAR (inkCentreY (image, { 22, 350, 8, 200 }, yellow, 40), c.dotCentres[row], 0.75) << "row " << row;
        }
        for (int n = 0; n < 2; ++n)
        {
            // All five rows, then the notes up to this one, only this one with text.
            LoneOverlay lone;
            showProposal (lone.overlay);
            lone.overlay.suggestion.notes.clear();
            for (int k = 0; k < n; ++k)
                lone.overlay.suggestion.notes.add ({});
            lone.overlay.suggestion.notes.add (note);
            const auto image = lone.paint (856, c.linesHeight + 404);
            const auto centre = inkCentreY (image, { 38, 350, 300, 240 }, orange, 40);
            if (c.noteCentres[n] == 0)
                EXPECT_TRUE (std::isnan (centre)) << "note " << n << " has no room but shows at " << centre;
            else
                EXPECT_NEAR (centre, c.noteCentres[n] + noteOffset, 0.75) << "note " << n;
        }
    }
}

TEST (TrackOverlayDrawing, LowLinesAreaAndTinyOverlays)
{
    // The design: the preview 16 px in from either side, 122 px from the top and 220 high; the
    // lines 20 px in from either side, from 354 px down to 50 px above the bottom (the buttons').
    // An overlay smaller than that has areas of no size, never of a negative one, and a lines
    // area of no height shows nothing of the proposal's rows and notes but the rows' dots on its
    // edge (2 ... 10 px into it): the picture is the one of the same overlay without them.
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (60, 40), juce::Point<int> (300, 120),
                              juce::Point<int> (856, 404) })
    {
        SCOPED_TRACE (size.toString());
        LoneOverlay lone, rowless;
        for (auto* o : { &lone, &rowless })
            o->processor.updateTrackProperties ({ "Bass", juce::Colour() }); // not each its own "Kanal n"
        showProposal (lone.overlay);
        showProposal (rowless.overlay);
        rowless.overlay.suggestion.lines.clear();
        rowless.overlay.suggestion.notes.clear();

        lone.paint (layout::page.w, layout::page.h); // laid out once at its size in the editor, then made smaller
        auto image = lone.paint (size.x, size.y);
        const int w = size.x, h = size.y;
        EXPECT_EQ (lone.overlay.previewArea, juce::Rectangle<int> (16, 122, w > 32 ? w - 32 : 0, 220));
        EXPECT_EQ (lone.overlay.linesArea, juce::Rectangle<int> (20, 354, w > 40 ? w - 40 : 0, 0));
        if (w == 0 || h == 0)
            continue;

        ASSERT_EQ (image.getWidth(), w);
        ASSERT_EQ (image.getHeight(), h);
        auto without = rowless.paint (w, h);
        const juce::Rectangle<int> dots (21, 349, 10, 10); // the dots (8 px at 22, 350) and their smoothed edge
        for (auto* picture : { &image, &without })
        {
            juce::Graphics g (*picture);
            g.setColour (juce::Colours::black);
            g.fillRect (dots);
        }
        EXPECT_EQ (pixels::differing (image, without), 0);
    }
}
