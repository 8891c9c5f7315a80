#pragma once

#include "engine/dsp/Compressor.h"
#include "ui/KnobPageGraphs.h"
#include "ui/ModulePanel.h"
#include "ui/ParamReader.h"
#include "ui/Theme.h"

#include <array>
#include <functional>

/** The gate page: its transfer curve, the gain it applies now and whether it is open. */
class GatePanel : public KnobPanel
{
public:
    GatePanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~GatePanel() override;

    /** "Gate zu" or "Gate offen", from the gate's gain meter. */
    juce::String statusText() const;
    /** The output level the graph draws for an input level: the gate's own static curve. */
    float transfer (float inDb) const;

    /** The square transfer area and the bar for the graph's inner rectangle. */
    static juce::Rectangle<float> transferArea (juce::Rectangle<float> r);
    static juce::Rectangle<float> barArea (juce::Rectangle<float> r);

    /** What the gate's curve is drawn from. */
    struct Curve
    {
        float thresh = 0.0f, range = 0.0f;
        juce::Rectangle<float> area;

        float at (float inDb) const;
    };
    CachedStroke<Curve> curveCache;
    ui::ParamReader thresh, range;

private:
    void drawGraph (juce::Graphics& g, juce::Rectangle<float> r);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GatePanel)
};

/** The compressor page: its transfer curve with make-up, its reduction now, ratio and threshold. */
class CompPanel : public KnobPanel
{
public:
    CompPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~CompPanel() override;

    /** "4.0:1 ab -18.0 dB": ratio and threshold. */
    juce::String statusText() const;
    /** The output level the graph draws for an input level: the compressor's own static curve. */
    float transfer (float inDb) const;

    /** What the compressor's curve is drawn from. */
    struct Curve
    {
        ch::Compressor::Params params;
        juce::Rectangle<float> area;

        float at (float inDb) const;
    };
    CachedStroke<Curve> curveCache;
    ui::ParamReader thresh, ratio, knee, makeup;

private:
    void drawGraph (juce::Graphics& g, juce::Rectangle<float> r);
    /** Threshold, ratio, knee and make-up as they stand. */
    ch::Compressor::Params curveParams() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompPanel)
};
