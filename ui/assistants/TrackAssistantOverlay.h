#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VelkProcessor;

/** The track assistant's panel over the module pages. Stand-in: the frame, and the state the
    editor and its timer use. */
class TrackAssistantOverlay : public juce::Component
{
public:
    explicit TrackAssistantOverlay (VelkProcessor& processorToUse);
    ~TrackAssistantOverlay() override;

    /** Takes the effective role and the intensity afresh and repaints. */
    void recompute();
    void updateButtons();

    void paint (juce::Graphics& g) override;

    std::function<void()> onClose;
    VelkProcessor& processor;
    int lastRole = -1;
    int lastIntensity = -1;
    juce::String statusText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackAssistantOverlay)
};
