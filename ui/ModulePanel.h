#pragma once

#include "ui/Widgets.h"

#include <functional>
#include <memory>
#include <vector>

class VelkProcessor;
namespace ui { struct AnalyzerData; }

/** One module page of the editor. The editor calls refresh when the page is shown and on every
    tick of its timer while it is, so a page paints from the processor's current state. */
class ModulePanel : public juce::Component
{
public:
    ModulePanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
        : processor (processorToUse), analyzerData (analyzerDataToUse)
    {
    }

    virtual void refresh() = 0;

    VelkProcessor& processor;
    ui::AnalyzerData& analyzerData;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulePanel)
};

/** One knob of a page's row: parameter ID, name and tooltip, all UTF-8. */
struct KnobSpec
{
    const char* paramId;
    const char* label;
    const char* tooltip;
};

/** A display background with whatever its owner draws inside, 14 px in from its edges. */
class GraphDisplay : public juce::Component
{
public:
    GraphDisplay();
    ~GraphDisplay() override;
    void paint (juce::Graphics& g) override;

    std::function<void (juce::Graphics&, juce::Rectangle<float>)> draw;

private:
    void paintBackground (juce::Graphics& g, float w, float h);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphDisplay)
};

/** The frame of the simpler modules: a graph on top, below it a card with the title, a row of
    knobs and, right of them, room for a page's own controls. */
class KnobPanel : public ModulePanel
{
public:
    KnobPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse, const juce::String& panelTitle,
               std::vector<KnobSpec> knobSpecs);
    ~KnobPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void refresh() override;
    /** Places a page's own controls; the frame calls it from resized. */
    virtual void layoutExtras (juce::Rectangle<int> area);

    int extrasWidth = 0;
    GraphDisplay graph;
    std::vector<std::unique_ptr<ui::Knob>> knobs;
    juce::String title;
    juce::Rectangle<int> knobArea;

private:
    juce::String shownTitle; // the title as drawn, in capitals; made once

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobPanel)
};
