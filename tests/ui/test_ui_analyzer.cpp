// The spectrum analyser: levels against the textbook Hann window, the tilt, the rise and fall of
// the smoothing, the sample rate it assumes, how a spectrum maps onto a frequency axis, and the
// whole path from processBlock through the rings and the editor's tick to the picture.

#include "engine/VelkProcessor.h"
#include "tests/support/Prepared.h"
#include "tests/support/EditorRig.h"
#include "ui/Analyzer.h"
#include "ui/Theme.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr int kN = 4096;

/** 4.5 dB per octave around 1 kHz, at bin k of a 4096-point transform. */
double tiltAt (int k, double rate) { return 4.5 * std::log2 (k * rate / kN / 1000.0); }

/** A level of a spectrum, in double for the comparisons. */
double lv (const std::vector<float>& spectrum, int k) { return (double) spectrum[(size_t) k]; }

void fillSine (std::vector<float>& w, double cyclesPerWindow, float amplitude)
{
    for (int n = 0; n < kN; ++n)
        w[(size_t) n] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * cyclesPerWindow * n / kN);
}

void computeTimes (ui::AnalyzerData& a, int times)
{
    for (int i = 0; i < times; ++i)
        a.compute (a.inputWindow, a.inputSpectrum);
}

/** A processor whose host gave it a rate (JUCE reports 0 until then). */
struct PreparedProcessor : VelkProcessor
{
    explicit PreparedProcessor (double rate)
    {
        rig::prepare (*this, rate);
    }
};
} // namespace

TEST (Analyzer, SineCentredOnABinReadsFullScaleAndTheHannNeighbours)
{
    VelkProcessor p; // not prepared: 48 kHz
    ui::AnalyzerData a (p);
    const int k0 = 512; // 6 kHz
    fillSine (a.inputWindow, k0, 1.0f);
    computeTimes (a, 60);

    ASSERT_EQ (a.inputSpectrum.size(), 2048u);
    // Hann halves the amplitude sum; one side of the spectrum holds half of the sine: 4096 / 4.
    EXPECT_NEAR (lv (a.inputSpectrum, k0) - tiltAt (k0, 48000.0), 0.0, 0.02);
    // A Hann window spreads a centred sine over three bins, the outer two at half the amplitude.
    EXPECT_NEAR (lv (a.inputSpectrum, k0 - 1) - tiltAt (k0 - 1, 48000.0), -6.02, 0.1);
    EXPECT_NEAR (lv (a.inputSpectrum, k0 + 1) - tiltAt (k0 + 1, 48000.0), -6.02, 0.1);
    EXPECT_LT (lv (a.inputSpectrum, k0 + 4) - tiltAt (k0 + 4, 48000.0), -60.0);

    // Half the amplitude, 6 dB less.
    fillSine (a.inputWindow, k0, 0.5f);
    computeTimes (a, 60);
    EXPECT_NEAR (lv (a.inputSpectrum, k0) - tiltAt (k0, 48000.0), -6.02, 0.02);
}

TEST (Analyzer, SilenceSitsOnTheFloorTiltedAroundOneKilohertz)
{
    VelkProcessor p;
    ui::AnalyzerData a (p);
    computeTimes (a, 40); // the lowest bins fall 1.6 dB per call towards -228.9
    ASSERT_EQ (a.inputSpectrum.size(), 2048u);

    for (int k = 1; k < 2048; ++k)
        ASSERT_NEAR (lv (a.inputSpectrum, k), -200.0 + tiltAt (k, 48000.0), 1e-3) << "bin " << k;

    // Bin 1 at 11.72 Hz, bin 2047 at 23988 Hz.
    EXPECT_NEAR (lv (a.inputSpectrum, 1) + 200.0, -28.9, 0.05);
    EXPECT_NEAR (lv (a.inputSpectrum, 2047) + 200.0, 20.6, 0.05);
    // The DC bin is never touched.
    EXPECT_EQ (lv (a.inputSpectrum, 0), -200.0);
}

TEST (Analyzer, RisesSeventyPercentOfTheWayAndFallsAtMostOnePointSixDb)
{
    VelkProcessor p;
    ui::AnalyzerData settled (p), a (p);
    const int k0 = 300;
    fillSine (settled.inputWindow, k0, 0.25f);
    computeTimes (settled, 80);
    const double target = lv (settled.inputSpectrum, k0);

    // From an emptied spectrum: -200, then 70 % of the remaining distance per call.
    a.inputWindow = settled.inputWindow;
    a.inputSpectrum.clear();
    double expected = -200.0;
    for (int call = 0; call < 4; ++call)
    {
        a.compute (a.inputWindow, a.inputSpectrum);
        expected += 0.7 * (target - expected);
        EXPECT_NEAR (lv (a.inputSpectrum, k0), expected, 1e-3) << "call " << call;
    }

    // Silence: 1.6 dB per call, not more.
    computeTimes (a, 60);
    std::fill (a.inputWindow.begin(), a.inputWindow.end(), 0.0f);
    for (int call = 1; call <= 3; ++call)
    {
        a.compute (a.inputWindow, a.inputSpectrum);
        EXPECT_NEAR (lv (a.inputSpectrum, k0), target - 1.6 * call, 1e-3);
    }

    // A target less than 1.6 dB below is reached at once.
    fillSine (a.inputWindow, k0, 0.25f);
    computeTimes (a, 60);
    fillSine (a.inputWindow, k0, 0.25f * 0.9f); // -0.92 dB
    a.compute (a.inputWindow, a.inputSpectrum);
    EXPECT_NEAR (lv (a.inputSpectrum, k0), target + 20.0 * std::log10 (0.9), 0.01);
}

TEST (Analyzer, RateZeroMeansFortyEightKilohertzAndAShortSpectrumRestartsFromTheFloor)
{
    VelkProcessor unprepared;
    PreparedProcessor at48 (48000.0), at96 (96000.0);
    ASSERT_EQ (unprepared.getSampleRate(), 0.0);

    ui::AnalyzerData a0 (unprepared), a48 (at48), a96 (at96);
    EXPECT_EQ (a0.sampleRate(), 48000.0);
    for (auto* a : { &a0, &a48, &a96 })
        computeTimes (*a, 40);
    for (int k : { 1, 100, 1000, 2047 })
    {
        EXPECT_EQ (lv (a0.inputSpectrum, k), lv (a48.inputSpectrum, k));
        // Each bin lies an octave higher at twice the rate.
        EXPECT_NEAR (lv (a96.inputSpectrum, k) - lv (a48.inputSpectrum, k), 4.5, 1e-3);
    }

    std::vector<float> shortSpectrum (10, 0.0f);
    a0.compute (a0.inputWindow, shortSpectrum);
    ASSERT_EQ (shortSpectrum.size(), 2048u);
    EXPECT_NEAR (lv (shortSpectrum, 2047), -200.0 + 0.7 * tiltAt (2047, 48000.0), 1e-3);
}

//==============================================================================
namespace
{
/** The topmost row in a column whose alpha exceeds the threshold, or the image height. */
int topmostRow (const juce::Image& image, int x, int alphaAbove = 128)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > alphaAbove)
            return y;
    return image.getHeight();
}

juce::Image drawn (const ui::AnalyzerData& a, const ui::FreqMap& map, int w, int h, bool output = false,
                   juce::Colour fill = juce::Colours::transparentBlack, juce::Colour line = juce::Colours::white)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    ui::drawSpectrum (g, map, a, output, fill, line);
    return image;
}
} // namespace

TEST (AnalyzerDrawing, LevelsMapFromPlusSixAtTheTopToMinusNinetyAtTheBottomAndNothingAboveNyquist)
{
    VelkProcessor p; // 48 kHz
    ui::AnalyzerData a (p);
    a.inputSpectrum.assign (2048, -42.0f); // halfway down: (6 + 42) / 96

    // Up to 40 kHz on a 400 px axis: columns whose left edge lies above 24 kHz stay on the bottom.
    const ui::FreqMap map { 0.0f, 0.0f, 400.0f, 200.0f, 20.0, 40000.0 };
    const auto image = drawn (a, map, 400, 201, false, juce::Colours::white, juce::Colours::white);

    const int nyquistColumn = (int) std::ceil (map.xOf (24000.0));
    for (int x : { 2, 100, 300, nyquistColumn - 3 })
    {
        EXPECT_NEAR (topmostRow (image, x), 100, 1) << "column " << x;
        EXPECT_EQ (image.getPixelAt (x, 95).getAlpha(), 0) << "column " << x;
        EXPECT_GT (image.getPixelAt (x, 110).getAlpha(), 0) << "column " << x;
    }
    for (int x : { nyquistColumn + 2, 398 })
        EXPECT_GE (topmostRow (image, x), 199) << "column " << x;

    // Louder than +6 dB stays at the top edge; the fill fades towards the bottom.
    a.inputSpectrum.assign (2048, 30.0f);
    const auto loud = drawn (a, map, 400, 201, false, juce::Colours::white, juce::Colours::transparentBlack);
    EXPECT_GT (loud.getPixelAt (100, 1).getAlpha(), 240);
    EXPECT_LT (loud.getPixelAt (100, 197).getAlpha(), 20);

    // Nothing for an empty spectrum, and the output flag picks the other one.
    EXPECT_EQ (topmostRow (drawn (a, map, 400, 201, true), 100, 0), 201);
}

TEST (AnalyzerDrawing, AMapWithoutWidthOrHeightDrawsNothing)
{
    VelkProcessor p;
    ui::AnalyzerData a (p);
    a.inputSpectrum.assign (2048, 0.0f);

    // A collapsed page: every column would be 0 / 0, and its bin index a NaN made integer.
    for (auto map : { ui::FreqMap { 5.0f, 5.0f, 0.0f, 50.0f, 20.0, 20000.0 },
                      ui::FreqMap { 5.0f, 5.0f, 50.0f, 0.0f, 20.0, 20000.0 },
                      ui::FreqMap { 5.0f, 5.0f, 0.0f, 0.0f, 20.0, 20000.0 },
                      ui::FreqMap { 5.0f, 5.0f, -30.0f, 50.0f, 20.0, 20000.0 },
                      ui::FreqMap { 5.0f, 5.0f, std::nanf (""), 50.0f, 20.0, 20000.0 },
                      ui::FreqMap { std::numeric_limits<float>::infinity(), 5.0f, 50.0f, 50.0f, 20.0, 20000.0 } })
    {
        const auto image = drawn (a, map, 60, 60, false, juce::Colours::white, juce::Colours::white);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << map.width << " x " << map.height;
    }
}

TEST (AnalyzerDrawing, ASineThroughTheProcessorPeaksAtItsColumnOfTheFrequencyAxis)
{
    constexpr double rate = 48000.0, frequency = 2500.0;
    static_assert (rate == rig::kRate);
    rig::EditorRig r ([] (VelkProcessor& p) { p.setParam ("analyzer", (float) analyzerMode::both); });
    auto& editor = r.editor();

    // 40 ticks, each after 1536 samples, about a tick at 48 kHz.
    r.playBlocks ([] (juce::int64 n) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) n / rate); },
                  40 * 3, 3);

    const ui::FreqMap map { 0.0f, 0.0f, 800.0f, 300.0f, 20.0, 20000.0 };
    const int expectedColumn = (int) map.xOf (frequency);
    for (bool output : { false, true })
    {
        const auto image = drawn (editor.getAnalyzerData(), map, 801, 301, output);
        // The peak's plateau: the columns that reach highest, and their middle.
        int bestRow = 1 << 30, first = -1, last = -1;
        for (int x = 0; x <= 800; ++x)
        {
            const int row = topmostRow (image, x, 60);
            if (row < bestRow)
                bestRow = row, first = last = x;
            else if (row == bestRow)
                last = x;
        }
        EXPECT_LE (last - first, 3);
        const int best = (first + last) / 2;
        EXPECT_NEAR (best, expectedColumn, 1) << (output ? "output" : "input");
        // -6 dB of the sine plus the tilt at 2.5 kHz, in a 96 dB tall plot of 300 px.
        const double level = -6.02 + 4.5 * std::log2 (frequency / 1000.0);
        EXPECT_NEAR (bestRow, (6.0 - level) / 96.0 * 300.0, 3.0) << (output ? "output" : "input");
    }
}

//==============================================================================
namespace
{
/** An opaque backdrop with some structure (a vertical gradient and grid-like bars), in the
    format asked for. */
juce::Image backdrop (juce::Image::PixelFormat format, int w, int h)
{
    juce::Image image (format, w, h, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (oskel::displayTop, 0.0f, 0.0f, oskel::displayBottom, 0.0f, (float) h, false));
    g.fillAll();
    g.setColour (juce::Colour (0xff1d3b66));
    for (int x = 7; x < w; x += 37)
        g.fillRect (x, 0, 1, h);
    return image;
}

/** The largest difference of red, green and blue between two colours, in levels of 255. */
int channelDifference (juce::Colour p, juce::Colour q)
{
    return std::max ({ std::abs ((int) p.getRed() - (int) q.getRed()), std::abs ((int) p.getGreen() - (int) q.getGreen()),
                       std::abs ((int) p.getBlue() - (int) q.getBlue()) });
}

struct Difference
{
    double mean = 0.0;   // per channel, in levels of 255
    double farShare = 0.0; // pixels off by more than 24 levels in some channel
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    long far = 0;
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int dr = std::abs ((int) p.getRed() - (int) q.getRed()), dg = std::abs ((int) p.getGreen() - (int) q.getGreen()),
                      db = std::abs ((int) p.getBlue() - (int) q.getBlue()), da = std::abs ((int) p.getAlpha() - (int) q.getAlpha());
            const int m = std::max ({ dr, dg, db, da });
            sum += (dr + dg + db) / 3.0;
            far += m > 24 ? 1 : 0;
        }
    const double n = (double) a.getWidth() * (double) a.getHeight();
    d.mean = sum / n;
    d.farShare = (double) far / n;
    return d;
}
} // namespace

TEST (AnalyzerDrawing, BlendedIntoPixelsAsTheToolkitDrawsIt)
{
    VelkProcessor p; // 48 kHz: the columns above 24 kHz lie on the bottom
    ui::AnalyzerData a (p);

    // The equaliser display composes its frames from pixels; the path is the reference. Where
    // the two may part is only along the line (a steep stretch of it lands up to half a pixel
    // aside), so: the same top of the picture in every column, the very same fill inside it,
    // and little difference over all.
    struct Shape
    {
        const char* name;
        std::function<float (int)> level; // per bin
        bool smooth;
    };
    const Shape shapes[] = {
        { "flat", [] (int) { return -42.0f; }, true },
        { "noise", [] (int k) { return -60.0f + 40.0f * juce::Random ((juce::int64) k).nextFloat(); }, false },
        { "one peak", [] (int k) { return k == 213 ? -3.0f : -80.0f; }, true },
        { "too loud", [] (int) { return 30.0f; }, true },
        { "silence", [] (int) { return -200.0f; }, true },
    };
    const ui::FreqMap map { 1.0f, 1.0f, 400.0f, 200.0f, 10.0, 30000.0 };
    const auto fill = juce::Colour (0x522aa7ff), line = juce::Colour (0x8c8fd0ff);

    for (const auto& shape : shapes)
        for (float scale : { 1.0f, 0.75f, 2.0f })
            for (auto format : { juce::Image::RGB, juce::Image::ARGB })
            {
                SCOPED_TRACE (juce::String (shape.name) + " x" + juce::String (scale) + (format == juce::Image::RGB ? " RGB" : " ARGB"));
                a.inputSpectrum.resize (2048);
                for (int k = 0; k < 2048; ++k)
                    a.inputSpectrum[(size_t) k] = shape.level (k);
                const int w = juce::roundToInt (442.0f * scale), h = juce::roundToInt (222.0f * scale);

                const auto plain = backdrop (format, w, h);
                auto byPath = plain.createCopy();
                {
                    juce::Graphics g (byPath);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    ui::drawSpectrum (g, map, a, false, fill, line);
                }
                auto byPixels = plain.createCopy();
                std::vector<float> outline;
                ASSERT_TRUE (ui::spectrumOutline (map, a, false, outline));
                {
                    const juce::Image::BitmapData pixels (byPixels, juce::Image::BitmapData::readWrite);
                    ui::blendSpectrum (pixels, byPixels.getBounds(), { scale, scale }, map, outline, fill, line);
                }

                const auto d = compare (byPath, byPixels);
                EXPECT_LT (d.mean, shape.smooth ? 0.6 : 2.5);
                EXPECT_LT (d.farShare, shape.smooth ? 0.006 : 0.05);

                auto topInked = [&] (const juce::Image& image, int x)
                {
                    for (int y = 0; y < h; ++y)
                    {
                        const auto p1 = image.getPixelAt (x, y), q1 = plain.getPixelAt (x, y);
                        if (std::abs ((int) p1.getBlue() - (int) q1.getBlue()) > 12)
                            return y;
                    }
                    return h;
                };
                int columnsApart = 0, interiorWorst = 0;
                for (int X = (int) std::ceil (3.0f * scale); X < (int) ((map.width - 2.0f) * scale); ++X)
                {
                    columnsApart += std::abs (topInked (byPath, X) - topInked (byPixels, X)) > (int) std::ceil (scale) ? 1 : 0;

                    const int c = (int) ((float) X / scale - map.x);
                    float lowest = 0.0f;
                    for (int k = std::max (c - 2, 0); k <= std::min (c + 3, (int) outline.size() - 1); ++k)
                        lowest = std::max (lowest, outline[(size_t) k]);
                    for (int Y = (int) std::ceil ((lowest + 2.0f) * scale); Y < (int) ((map.y + map.height - 2.0f) * scale); ++Y)
                    {
                        interiorWorst = std::max (interiorWorst, channelDifference (byPath.getPixelAt (X, Y), byPixels.getPixelAt (X, Y)));
                    }
                }
                // A noisy outline is steep nearly everywhere, and its line lands aside more often.
                // A few steep places (the left side, a peak's flanks, the drop above 24 kHz) in a
                // smooth outline; a noisy one is steep nearly everywhere.
                EXPECT_LE (columnsApart, shape.smooth ? 8 : (int) (0.08f * map.width * scale));
                if (shape.smooth)
                {
                    EXPECT_LE (interiorWorst, 1);
                }
            }
}

TEST (AnalyzerDrawing, BlendedIntoPixelsOnlyWhereThePictureHasCover)
{
    // Over a panel's rounded corner the spectrum must not reach past the panel: over pixels
    // with alpha, the coverage shrinks with it, as a clip to the panel's shape would.
    VelkProcessor p;
    ui::AnalyzerData a (p);
    a.inputSpectrum.assign (2048, 30.0f); // the whole map filled, up to its top edge
    const ui::FreqMap map { 0.0f, 0.0f, 100.0f, 60.0f, 10.0, 30000.0 };
    std::vector<float> outline;
    ASSERT_TRUE (ui::spectrumOutline (map, a, false, outline));

    juce::Image image (juce::Image::ARGB, 100, 60, true); // transparent but for a column the panel half covers
    for (int y = 0; y < 60; ++y)
        image.setPixelAt (50, y, juce::Colour (0x80102030));
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        ui::blendSpectrum (pixels, image.getBounds(), { 1.0f, 1.0f }, map, outline, juce::Colours::white, juce::Colours::white);
    }
    for (int y = 0; y < 60; y += 7)
        EXPECT_EQ (image.getPixelAt (20, y).getAlpha(), 0) << y;
    for (int y = 7; y < 56; y += 7) // under the line along the top and above the one along the bottom
    {
        // Drawn at half its cover: alpha from 0.5 towards 0.75 where the fill is opaque, never full.
        EXPECT_GT (image.getPixelAt (50, y).getAlpha(), 0x80) << y;
        EXPECT_LE (image.getPixelAt (50, y).getAlpha(), 0xc0) << y;
    }
}
