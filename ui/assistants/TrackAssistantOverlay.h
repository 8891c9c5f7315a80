#pragma once

#include "engine/assist/Track.h"
#include "ui/Drawn.h"
#include "ui/Widgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VelkProcessor;

/** The track assistant's panel over the module pages: role and intensity, listening, the proposal
    as a picture, five lines and a few notes, and apply and undo as a whole. It keeps no listening
    state of its own: the flag, counter and times live in the processor, so the editor's timer can
    show the running time and the listening survives hiding the panel. Message thread only. */
class TrackAssistantOverlay : public juce::Component
{
public:
    explicit TrackAssistantOverlay (VelkProcessor& processorToUse);
    ~TrackAssistantOverlay() override;

    /** Takes the effective role, the intensity and the seconds heard afresh; with at least 3 s of
        signal, and listening over, asks the processor for a proposal. Repaints. */
    void recompute();

    /** Listen caption, and whether apply and undo can be pressed. */
    void updateButtons();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The picture of the proposal in an area of the overlay. */
    void drawPreview (juce::Graphics& g, juce::Rectangle<float> area) const;

    /** What the overlay reads from the processor as it paints, beside what recompute keeps: the
        track's name (the host may rename it while the overlay is open) and whether it listens. */
    struct Live
    {
        juce::String trackName;
        bool listening = false;
    };
    Live live() const;

    /** Called by the close button; the editor hides the overlay. */
    std::function<void()> onClose;
    VelkProcessor& processor;

    ui::Choice roleChoice;
    juce::Label intensityLabel;
    std::unique_ptr<ui::Segmented> intensitySelector;
    juce::TextButton listenButton;
    juce::TextButton applyButton;
    juce::TextButton undoButton;
    juce::TextButton closeButton;

    track::Suggestion suggestion;         // the proposal on show
    bool hasData = false;                 // at least 3 s of signal, not listening, at the last recompute
    int lastRole = -1;                    // effective role at the last recompute
    int lastIntensity = -1;               // intensity choice at the last recompute
    juce::String statusText;              // also written by the editor's timer while listening
    ui::Drawn<Live> shownLive;            // kept by the editor's timer
    juce::Rectangle<int> previewArea;
    juce::Rectangle<int> linesArea;

private:
    void listen();
    void apply();
    void undo();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackAssistantOverlay)
};
