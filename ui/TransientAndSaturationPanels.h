#pragma once

#include "ui/KnobPageGraphs.h"
#include "ui/ModulePanel.h"
#include "ui/ParamReader.h"

#include <memory>
#include <vector>

/** The transient shaper's page: a drum hit before and after the shaper at the knobs' amounts,
    next to the gain it applies now. The hit runs through the engine's own shaper, only when an
    amount moved, not on every tick. */
class TransientPanel : public KnobPanel
{
public:
    TransientPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~TransientPanel() override;

    /** Runs the hit through the shaper at simAttack and simSustain. */
    void simulate();
    /** Re-simulates when an amount moved by more than 0.001, then repaints the graph. */
    void refresh() override;

    std::vector<float> before, after; // the hit's amplitude before and after, every 1.25 ms
    float simAttack = 1.0e9f, simSustain = 1.0e9f;
    int simulations = 0;

    /** What a hit's curve is drawn from: the amounts the hit was simulated at (the hit before
        the shaper stands at none) and the plot. */
    struct Hit
    {
        float attack = 0.0f, sustain = 0.0f;
        juce::Rectangle<float> plot;
    };
    CachedStroke<Hit> beforeCache, afterCache;
    ui::ParamReader attack, sustain;

private:
    void drawGraph (juce::Graphics& g, juce::Rectangle<float> r);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransientPanel)
};

/** The saturation page: the chosen mode's curve at the present drive and mix, and what the mode
    does, in words; its extra controls choose the mode. */
class SaturationPanel : public KnobPanel
{
public:
    SaturationPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~SaturationPanel() override;

    void layoutExtras (juce::Rectangle<int> area) override;

    /** The mode's name and its description with the note on the automatic level. */
    juce::String statusText() const;
    juce::String helpText() const;
    /** The plot the curve is drawn in, for the graph's inner rectangle. */
    static juce::Rectangle<float> plotArea (juce::Rectangle<float> r);

    std::unique_ptr<ui::Segmented> modeSelector;
    juce::Label modeLabel;
    /** What the curve is drawn from. */
    struct Curve
    {
        int mode = 0;
        float driveDb = 0.0f, mixPercent = 0.0f;
        juce::Rectangle<float> plot;
    };
    CachedStroke<Curve> curveCache;
    ui::ParamReader drive, mix, modeValue;

private:
    void drawGraph (juce::Graphics& g, juce::Rectangle<float> r);
    int mode() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaturationPanel)
};
