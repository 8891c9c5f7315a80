#include "ui/ModulePanel.h"

#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/Theme.h"

GraphDisplay::GraphDisplay() = default;
GraphDisplay::~GraphDisplay() = default;

void GraphDisplay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    paintBackground (g, w, h);
    if (draw)
        draw (g, { 14.0f, 14.0f, juce::jmax (w - 28.0f, 0.0f), juce::jmax (h - 28.0f, 0.0f) });
}

void GraphDisplay::paintBackground (juce::Graphics& g, float w, float h)
{
    // The graph repaints 30 times a second, and a gradient over all of it cost more than all it
    // shows on top: the software renderer blends every pixel of a gradient, even an opaque one.
    // Its colours differ by at most 28 steps of 8 bits from top to bottom, so bands of solid
    // colour 6 units high, each the gradient's colour at its middle, look the same; solid colour
    // is filled a row at a time, at any scale. The rounded ends are one band each. Every band
    // reaches 1 unit over its neighbours, so that where one ends between two device rows the
    // next is laid over it, not over whatever lies under the graph.
    if (w <= 0.0f || h <= 0.0f)
        return;
    const juce::Colour top = oskel::displayTop, bottom = oskel::displayBottom;
    const auto colourAt = [&] (float y) { return top.interpolatedWith (bottom, juce::jlimit (0.0f, 1.0f, y / h)); };
    const float radius = juce::jmin (12.0f, 0.5f * w, 0.5f * h);
    const float end = juce::jmin (2.0f * radius, h);
    g.setColour (colourAt (0.5f * radius));
    g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, w, end), radius);
    g.setColour (colourAt (h - 0.5f * radius));
    g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, h - end, w, end), radius);

    constexpr float band = 6.0f;
    for (float y = radius; y < h - radius; y += band)
    {
        const float y0 = y - 1.0f, y1 = juce::jmin (y + band + 1.0f, h - radius + 1.0f);
        g.setColour (colourAt (0.5f * (y + juce::jmin (y + band, h - radius))));
        g.fillRect (juce::Rectangle<float> (0.0f, y0, w, y1 - y0));
    }
}

KnobPanel::KnobPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse,
                      const juce::String& panelTitle, std::vector<KnobSpec> knobSpecs)
    : ModulePanel (processorToUse, analyzerDataToUse), title (panelTitle)
{
    addAndMakeVisible (graph);
    for (const auto& spec : knobSpecs)
    {
        auto knob = std::make_unique<ui::Knob> (juce::String::fromUTF8 (spec.label), juce::String::fromUTF8 (spec.tooltip));
        knob->attach (processor.parameters, juce::String::fromUTF8 (spec.paramId));
        addAndMakeVisible (*knob);
        knobs.push_back (std::move (knob));
    }

    // The toolkit's upper-casing leaves umlauts as they are.
    shownTitle = title.toUpperCase()
                     .replace (juce::String::fromUTF8 ("\u00e4"), juce::String::fromUTF8 ("\u00c4"))
                     .replace (juce::String::fromUTF8 ("\u00f6"), juce::String::fromUTF8 ("\u00d6"))
                     .replace (juce::String::fromUTF8 ("\u00fc"), juce::String::fromUTF8 ("\u00dc"));
}

KnobPanel::~KnobPanel() = default;

void KnobPanel::paint (juce::Graphics& g)
{
    const auto card = knobArea.toFloat();
    ui::card (g, card);
    ui::heading (g, shownTitle, { card.getX() + 14.0f, card.getY() + 8.0f, 300.0f, 16.0f },
                 juce::Justification::centredLeft);
}

void KnobPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    graph.setBounds (0, 0, w, 360);
    knobArea = { 0, 370, w, juce::jmax (h - 370, 0) };

    int avail = juce::jmax (w - 16, 0);
    const int rowHeight = juce::jmax (h - 410, 0);
    if (extrasWidth > 0)
    {
        const int e = juce::jmin (avail, extrasWidth);
        avail -= e;
        layoutExtras ({ avail + 14, 400, juce::jmax (e - 12, 0), rowHeight });
    }

    const int n = (int) knobs.size();
    const int knobWidth = juce::jmin (avail / juce::jmax (n, 1), 110);
    const int knobHeight = juce::jmin (rowHeight, 130);
    for (int i = 0; i < n; ++i)
        knobs[(size_t) i]->setBounds (8 + i * knobWidth, 400, knobWidth, knobHeight);
}

void KnobPanel::refresh() { graph.repaint(); }

void KnobPanel::layoutExtras (juce::Rectangle<int>) {}
