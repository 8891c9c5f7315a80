#pragma once

#include "ui/Drawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** The equaliser display's plot and its two axes at one size and level scale. Frequency runs
    logarithmically from 10 Hz to 30 kHz across the plot as the one map that the curves, the
    nodes, the mouse and the spectra all use; level runs linearly over +-S dB with 0 dB on the
    middle line and +-S dB 14 px inside the plot's top and bottom edges.

    A plain value, made afresh wherever the size or the scale may have changed: it costs a few
    subtractions and keeps no state that could fall behind the component. */
struct EqAxes
{
    static constexpr double lowestHz = 10.0, highestHz = 30000.0;
    static constexpr float scaleInset = 14.0f; // +-S dB lie this far inside the plot edges

    /** The plot of a display of this size: (1, 1, W, H), the display less 40 px right of the plot
        for the level labels and 20 px below it for the frequency labels. */
    EqAxes (int displayWidth, int displayHeight, float scaleDb) noexcept;

    FreqMap freq;  // the plot, with its frequency axis
    float scaleDb; // S, the level at the top of the scale

    juce::Rectangle<float> plot() const noexcept { return { freq.x, freq.y, freq.width, freq.height }; }
    /** Without an area nothing but the background is drawn and the mouse is ignored: no pixel
        stands for a frequency or a level there. */
    bool hasPlot() const noexcept { return freq.width > 0.0f && freq.height > 0.0f; }
    bool inPlot (juce::Point<float> p) const noexcept;

    float xOf (double hz) const noexcept { return freq.xOf (hz); }
    /** The frequency under x on the same map, with x's share of the width taken in double
        precision: a band set or dragged there lands where the pointer is to well under a
        hertz, where the analyser's column edges (FreqMap::freqAt) need no more than float. */
    double frequencyAt (float x) const noexcept;
    float yOf (float db) const noexcept;
    /** The level under a y position; NaN where the scale has no extent (it cannot be inverted). */
    float levelAt (float y) const noexcept;
    /** The level that a vertical distance of dy pixels stands for; NaN where the scale has no
        extent (no level per pixel). */
    float levelOfDistance (float dy) const noexcept;

    /** A curve's y, kept within 4 px of the plot so that a steep curve still reads as leaving it. */
    float clampCurve (float y) const noexcept;
};

/** A level, frequency or Q as the display's texts print it: fixed decimals, and no minus sign on
    a reading of zero. */
juce::String eqNumber (double v, int decimals);

/** What stays the same from frame to frame: the background, both grids and their labels. */
void paintEqAxes (juce::Graphics& g, int displayWidth, int displayHeight, const EqAxes& axes);
} // namespace ui
