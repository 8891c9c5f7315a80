#pragma once

#include "engine/Utf8.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

/** Drawing shared by the custom paint routines, so headings, help texts, level readouts, display
    backgrounds and frequency axes look alike everywhere. Stateless; each changes nothing but the
    colour and font of the context it is given. */
namespace ui
{
/** The interface's texts are UTF-8 literals, read with the engine's text::utf8. */
using text::utf8;

/** A section heading: light blue, small bold capitals with wide spacing, one line, cut with an
    ellipsis when it does not fit. The spacing after each letter is `tracking` times the font's
    height. */
void heading (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
              float tracking = 0.3f);

/** The heading's usual spacing when the text fits the width with it; else the wider spacing that
    still fits, down to none. */
float headingTrackingToFit (const juce::String& text, float width);

/** A short help text in italics, top left, at most 8 lines, never squeezed. */
void hint (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);

/** A level in dB with the given decimals: "+3.0 dB", "-6.5 dB", "0.0 dB", and an en dash at
    -119 dB and below. A value that prints as zero prints without a sign. */
juce::String db (float value, int decimals);

/** A translucent rounded card with a 1 px outline, the ground of every group of controls. */
void card (juce::Graphics& g, juce::Rectangle<float> area);

/** The dark rounded background of a graph display. */
void displayBackground (juce::Graphics& g, juce::Rectangle<float> area);

/** A plot area with a logarithmic frequency axis from fMin to fMax. */
struct FreqMap
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    double fMin = 20.0, fMax = 20000.0;

    float xOf (double f) const noexcept
    {
        return x + width * (float) (std::log (f / fMin) / std::log (fMax / fMin));
    }
    double freqAt (float px) const noexcept
    {
        return fMin * std::exp ((double) ((px - x) / width) * std::log (fMax / fMin));
    }
};

/** Calls line (f, isDecade, isLabelled) for every line of the frequency grid over fMin ... fMax,
    in drawing order. A decade equal to fMax gets no line, and nothing up to 30 % above fMin is
    labelled, so the first label never crowds the left edge. */
template <typename LineFn>
void forEachFreqGridLine (double fMin, double fMax, LineFn&& line)
{
    if (! (fMin > 0.0 && fMax > fMin))
        return;
    const double labelFrom = fMin * 1.3;
    for (double d = 10.0; d < fMax; d *= 10.0)
    {
        if (fMin <= d && d <= fMax)
            line (d, true, d > labelFrom);
        for (int m = 2; m <= 9; ++m)
        {
            const double f = m * d;
            if (f < fMin || f > fMax)
                continue;
            line (f, false, (m == 2 || m == 5) && f > labelFrom);
        }
    }
}

/** A grid label: "50", "500", "1k", "20k". */
juce::String freqLabel (double f);

/** Vertical grid lines over the plot area and their labels below it (y + height + 3 ... + 17).
    Leaves oskel::font (10.5, 0) and the last colour set. */
void drawFreqGrid (juce::Graphics& g, const FreqMap& map);
} // namespace ui
