// Level texts and the frequency grid shared by every view.

#include "ui/Drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (UiDrawing, LevelTexts)
{
    const juce::String dash = juce::String::fromUTF8 ("\u2013");
    const struct
    {
        float value;
        int decimals;
        juce::String text;
    } cases[] = {
        { 3.0f, 1, "+3.0 dB" },
        { -6.5f, 1, "-6.5 dB" },
        { 0.04f, 1, "0.0 dB" },
        { 0.0f, 1, "0.0 dB" },
        { -119.0f, 1, dash },
        { -250.0f, 1, dash },
        { -118.9f, 1, "-118.9 dB" },
        { -118.99f, 1, "-119.0 dB" },   // the dash only at -119 and below
        { 0.05f, 1, "0.1 dB" },         // rounds up, but is not above 0.05: no plus
        { 0.06f, 1, "+0.1 dB" },
        { -0.04f, 1, "0.0 dB" },        // prints as zero: no sign
        { -0.049f, 1, "0.0 dB" },
        { -0.0f, 1, "0.0 dB" },
        { -0.004f, 2, "0.00 dB" },
        { -0.06f, 1, "-0.1 dB" },
        { 6.0f, 0, "+6 dB" },           // no decimals: the plain form, not rounded
        { 12.5f, 0, "+12.5 dB" },
        { 6.3f, 0, "+6.3 dB" },
        { 0.0f, 0, "0 dB" },
        { -3.25f, 2, "-3.25 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ui::db (c.value, c.decimals), c.text) << c.value << " with " << c.decimals << " decimals";
}

TEST (UiDrawing, FrequencyGridLinesAndLabels)
{
    struct Line
    {
        double f;
        bool decade, labelled;
    };
    auto grid = [] (double fMin, double fMax)
    {
        std::vector<Line> lines;
        ui::forEachFreqGridLine (fMin, fMax, [&] (double f, bool decade, bool labelled) { lines.push_back ({ f, decade, labelled }); });
        return lines;
    };
    auto labels = [] (const std::vector<Line>& lines)
    {
        juce::StringArray out;
        for (auto& l : lines)
            if (l.labelled)
                out.add (ui::freqLabel (l.f));
        return out.joinIntoString (" ");
    };

    const struct
    {
        double fMin, fMax;
        int lines;
        double first, last;
        const char* labels;
    } cases[] = {
        // 20 Hz drawn but not labelled (not 30 % above fMin); 20k drawn and labelled.
        { 20.0, 20000.0, 28, 20.0, 20000.0, "50 100 200 500 1k 2k 5k 10k 20k" },
        { 20.0, 24000.0, 28, 20.0, 20000.0, "50 100 200 500 1k 2k 5k 10k 20k" },
        // A decade equal to fMax gets no line: the last line is 900.
        { 10.0, 1000.0, 18, 10.0, 900.0, "20 50 100 200 500" },
        { 1000.0, 2000.0, 2, 1000.0, 2000.0, "2k" },
        { 13.0, 100.0, 8, 20.0, 90.0, "20 50" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fMin) + " ... " + juce::String (c.fMax));
        const auto lines = grid (c.fMin, c.fMax);
        ASSERT_EQ ((int) lines.size(), c.lines);
        EXPECT_DOUBLE_EQ (lines.front().f, c.first);
        EXPECT_DOUBLE_EQ (lines.back().f, c.last);
        EXPECT_EQ (labels (lines), c.labels);
        for (auto& l : lines)
        {
            EXPECT_GE (l.f, c.fMin);
            EXPECT_LE (l.f, c.fMax);
            const double mantissa = l.f / std::pow (10.0, std::floor (std::log10 (l.f) + 1e-9));
            EXPECT_EQ (l.decade, std::abs (mantissa - 1.0) < 1e-9) << l.f;
        }
    }

    // Nothing for maps that are not axes.
    EXPECT_TRUE (grid (0.0, 1000.0).empty());
    EXPECT_TRUE (grid (1000.0, 1000.0).empty());
    EXPECT_TRUE (grid (2000.0, 1000.0).empty());

    EXPECT_EQ (ui::freqLabel (2500.0), "2.5k");
    EXPECT_EQ (ui::freqLabel (200.0), "200");
}

TEST (UiDrawing, FrequencyMapIsLogarithmic)
{
    const ui::FreqMap map { 10.0f, 5.0f, 600.0f, 100.0f, 20.0, 20000.0 };
    EXPECT_FLOAT_EQ (map.xOf (20.0), 10.0f);
    EXPECT_FLOAT_EQ (map.xOf (20000.0), 610.0f);
    // Equal ratios, equal distances: the geometric mean lies in the middle, 200 Hz a third in.
    EXPECT_NEAR (map.xOf (std::sqrt (20.0 * 20000.0)), 310.0f, 1e-3f);
    EXPECT_NEAR (map.xOf (200.0), 210.0f, 1e-3f);
    EXPECT_NEAR (map.freqAt (410.0f), 2000.0, 1e-6 * 2000.0);

    // Drawn: a line in the column of 1 kHz over the plot area, its label below, nothing between lines.
    juce::Image image (juce::Image::ARGB, 620, 130, true);
    {
        juce::Graphics g (image);
        ui::drawFreqGrid (g, map);
    }
    const int x1k = (int) std::floor (map.xOf (1000.0));
    // One pixel wide at a fractional column: its two pixels together carry the line.
    EXPECT_GT (image.getPixelAt (x1k, 50).getAlpha() + image.getPixelAt (x1k + 1, 50).getAlpha(), 200);
    EXPECT_EQ (image.getPixelAt (x1k, 2).getAlpha(), 0);
    const int between = (int) std::floor (map.xOf (1450.0));
    EXPECT_EQ (image.getPixelAt (between, 50).getAlpha(), 0);
    int labelInk = 0;
    for (int y = 108; y < 122; ++y)
        for (int x = x1k - 12; x < x1k + 12; ++x)
            labelInk += image.getPixelAt (x, y).getAlpha() > 100 ? 1 : 0;
    EXPECT_GT (labelInk, 5);
}
