#pragma once

#include "ui/KnobPageGraphs.h"
#include "ui/ModulePanel.h"
#include "ui/ParamReader.h"

#include <memory>
#include <vector>

/** The output page: level, panorama and width, the track's role for the mix assistant, polarity,
    inclusion and focus; its graph shows the track's place in the stereo picture and the mix
    assistant's proposed level. */
class OutputPanel : public KnobPanel
{
public:
    OutputPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~OutputPanel() override;

    /** The focus button follows mix_focus, which other instances and the mix page change too. */
    void refresh() override;
    void layoutExtras (juce::Rectangle<int> area) override;

    /** The help text, with the assistant's proposed level on top when it proposes a change here. */
    juce::String helpText() const;

    /** The stage and the blob (centre, full width and height) for the graph's inner rectangle. */
    struct Picture
    {
        juce::Rectangle<float> stage;
        juce::Point<float> centre;
        float width = 0.0f, height = 0.0f;
    };
    Picture stereoPicture (juce::Rectangle<float> r) const;

    juce::TextButton phaseButton, includeButton, focusButton;
    ui::Choice roleChoice;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> phaseAttachment, includeAttachment;
    ui::ParamReader pan, width;

private:
    void drawGraph (juce::Graphics& g, juce::Rectangle<float> r);
    bool isFocus() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputPanel)
};

/** The Unmask page: picks the track this one makes room for, among every instance in the
    process, and shows both tracks' levels in the sixteen bands and the cut in each. */
class UnmaskPanel : public KnobPanel
{
public:
    UnmaskPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~UnmaskPanel() override;

    /** Rebuilds the target list after the registry changed, unless the list is open. */
    void refresh() override;
    void layoutExtras (juce::Rectangle<int> area) override;

    /** What refresh does, with the list's open state given: a list open in front of the user is
        never rebuilt under the mouse; the first tick after it closed rebuilds it. */
    void refreshTargets (bool listOpen);
    /** The list: "– keine –", then every other instance in registration order. */
    void rebuildTargets();
    /** The user picked an entry of the list. */
    void targetPicked();

    struct Status
    {
        juce::String text;
        juce::Colour colour;
    };
    /** The line over the graph: what to do, or where this track covers the target most. */
    Status status() const;

    juce::Label targetLabel;
    juce::ComboBox targetBox;
    std::vector<juce::int64> targetIds; // item ID n + 2 stands for targetIds[n]
    int lastVersion = -1;
    ui::ParamReader low, high;

private:
    void drawGraph (juce::Graphics& g, juce::Rectangle<float> r);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnmaskPanel)
};
