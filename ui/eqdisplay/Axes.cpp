/*
 * Maps between frequency or level and pixels for the equaliser display, and paints the still part
 * of that display. plotOf() fixes the plot once in the constructor and the conversions work from
 * it, so the grid, the curves and the pointer agree. yOf() and levelAt() are inverses and must
 * change together.
 */
#include "ui/eqdisplay/Axes.h"

#include "ui/Theme.h"

#include <cmath>
#include <limits>

namespace ui
{
namespace
{
// The 2 px are 1 px on either side. A 600 x 300 display gives a plot of 558 x 278 at (1, 1); one
// too small for its margins gives zero, not a negative size.
juce::Rectangle<float> plotOf (int displayWidth, int displayHeight) noexcept
{
    const int w = juce::jmax (displayWidth - 2, 0) - 40;
    const int h = juce::jmax (displayHeight - 2, 0) - 20;
    return { 1.0f, 1.0f, (float) juce::jmax (w, 0), (float) juce::jmax (h, 0) };
}
} // namespace

EqAxes::EqAxes (int displayWidth, int displayHeight, float scale) noexcept : scaleDb (scale)
{
    const auto p = plotOf (displayWidth, displayHeight);
    freq = { p.getX(), p.getY(), p.getWidth(), p.getHeight(), lowestHz, highestHz };
}

bool EqAxes::inPlot (juce::Point<float> p) const noexcept
{
    return p.x >= freq.x && p.y >= freq.y && p.x < freq.x + freq.width && p.y < freq.y + freq.height;
}

// Needs a plot with width, or it divides by zero. Halfway across, the exponent is half of ln 3000,
// giving about 548 Hz, the geometric mean of the two ends.
double EqAxes::frequencyAt (float x) const noexcept
{
    return freq.fMin * std::exp ((double) (x - freq.x) / (double) freq.width * std::log (freq.fMax / freq.fMin));
}

// With a plot 278 px high, 0 dB lies at y = 140 and +S at 15, which is 14 px below the top edge at
// 1.
float EqAxes::yOf (float db) const noexcept
{
    const float half = freq.height * 0.5f;
    return (1.0f + half) - (db / scaleDb) * (half - scaleInset);
}

float EqAxes::levelAt (float y) const noexcept
{
    const float half = freq.height * 0.5f;
    const float extent = half - scaleInset;
    if (extent == 0.0f)
        return std::numeric_limits<float>::quiet_NaN();
    return scaleDb * (1.0f + half - y) / extent;
}

float EqAxes::levelOfDistance (float dy) const noexcept
{
    const float extent = freq.height * 0.5f - scaleInset;
    return extent != 0.0f ? dy / extent * scaleDb : std::numeric_limits<float>::quiet_NaN();
}

float EqAxes::clampCurve (float y) const noexcept
{
    const float py = freq.y, H = freq.height;
    return y < py - 4.0f ? py - 4.0f : juce::jmin (y, py + H + 4.0f);
}

juce::String eqNumber (double v, int decimals)
{
    auto text = juce::String (v, decimals);
    // Rounding -0.04 to one decimal gives "-0.0"; with no digit from 1 to 9 it is a zero and loses
    // its sign, while "-0.1" keeps it.
    if (text.startsWithChar ('-') && ! text.containsAnyOf ("123456789"))
        return text.substring (1);
    return text;
}

void paintEqAxes (juce::Graphics& g, int displayWidth, int displayHeight, const EqAxes& axes)
{
    const float w = (float) displayWidth, h = (float) displayHeight;
    ui::displayBackground (g, { 0.0f, 0.0f, w, h });

    const auto plot = axes.plot();
    const float px = plot.getX(), W = plot.getWidth();
    const float S = axes.scaleDb;

    g.saveState();
    {
        juce::Path clip;
        clip.addRoundedRectangle (0.0f, 0.0f, w, h, 12.0f);
        g.reduceClipRegion (clip);
    }

    g.setFont (oskel::font (10.5f, 0));
    ui::drawFreqGrid (g, axes.freq);

    const float step = S <= 6.0f ? 2.0f : (S <= 12.0f ? 3.0f : 6.0f);
    // The 0.01 absorbs rounding from the repeated adding, so the line at +S is not lost.
    for (float level = -S; level <= S + 0.01f; level += step)
    {
        const bool zero = std::abs (level) < 0.01f;
        const float y = axes.yOf (level);
        g.setColour (zero ? oskel::cardLine2 : oskel::darkLine.withAlpha ((juce::uint8) 0x8c));
        g.fillRect (juce::Rectangle<float> (px, y, W, zero ? 1.2f : 1.0f));
        g.setColour (zero ? oskel::headingText : oskel::cardText.withAlpha ((juce::uint8) 0xbf));
        g.drawText ((level > 0.0f && ! zero ? "+" : "") + juce::String ((int) level),
                    juce::Rectangle<float> (px + W + 2.0f, y - 7.0f, 34.0f, 14.0f), juce::Justification::centredLeft, true);
    }
    g.restoreState();
}
} // namespace ui
