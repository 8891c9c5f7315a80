#pragma once

// Tools of the module page tests: a page on a real processor, audio through processBlock, the
// graph painted into an image, and probes that find what the graph drew where.

#include "engine/VelkProcessor.h"
#include "ui/EditorLayout.h"
#include "tests/support/Parameters.h"
#include "tests/support/Prepared.h"
#include "ui/Analyzer.h"
#include "ui/ModulePanel.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace pagetest
{
using params::raw;
using rig::kBlock;
using rig::kRate;

/** A module page on its own prepared processor, at the editor's page size. */
template <typename Panel>
struct Page
{
    Page()
    {
        rig::prepare (processor);
        panel = std::make_unique<Panel> (processor, data);
        panel->setSize (layout::page.w, layout::page.h);
        panel->refresh();
    }

    VelkProcessor processor;
    ui::AnalyzerData data { processor };
    std::unique_ptr<Panel> panel;
};

inline juce::AudioProcessorParameter& param (VelkProcessor& p, const char* id) { return *p.parameters.getParameter (id); }

/** Feeds the processor a stereo signal, sample n of channel c from `signal`, for a while. */
inline void feed (VelkProcessor& p, double seconds, const std::function<float (long long n, int channel)>& signal,
                  long long& position)
{
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    const int blocks = (int) std::ceil (seconds * kRate / kBlock);
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < kBlock; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, signal (position + i, c));
        position += kBlock;
        p.processBlock (buffer, midi);
    }
}

/** A sine of peak `db` dBFS on both channels. */
inline std::function<float (long long, int)> sine (float db, double hz = 1000.0)
{
    const double a = std::pow (10.0, 0.05 * (double) db);
    return [a, hz] (long long n, int) { return (float) (a * std::sin (juce::MathConstants<double>::twoPi * hz * (double) n / kRate)); };
}

/** The panel's graph painted into an opaque image, scaled as a scaled editor paints it. */
inline juce::Image paintGraph (KnobPanel& panel, float scale = 1.0f)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) panel.graph.getWidth() * scale),
                       juce::roundToInt ((float) panel.graph.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    panel.graph.paintEntireComponent (g, true);
    return image;
}

/** The inner rectangle the graph hands its drawing function. */
inline juce::Rectangle<float> inner (KnobPanel& panel)
{
    return { 14.0f, 14.0f, (float) panel.graph.getWidth() - 28.0f, (float) panel.graph.getHeight() - 28.0f };
}

/** How far a pixel leans to the amber of the graphs' curves (0 for the dark blue background,
    the grid, the grey unity lines and the half-transparent orange threshold line). */
inline float amber (juce::Colour c)
{
    const int lean = (int) c.getGreen() - (int) c.getBlue() - 30;
    return c.getRed() > 120 && lean > 0 ? (float) lean : 0.0f;
}

/** Centre (in pixel coordinates, rows y0 ... y1) of the amber curve in column x; NaN when none. */
inline float curveRowAt (const juce::Image& image, int x, int y0, int y1)
{
    double sum = 0.0, weight = 0.0;
    for (int y = juce::jmax (y0, 0); y <= juce::jmin (y1, image.getHeight() - 1); ++y)
    {
        const float w = amber (image.getPixelAt (x, y));
        sum += (double) w * ((double) y + 0.5);
        weight += (double) w;
    }
    return weight > 0.0 ? (float) (sum / weight) : std::numeric_limits<float>::quiet_NaN();
}
} // namespace pagetest
