#pragma once

#include "ui/Widgets.h"

class VelkProcessor;

namespace ui
{
/** The column right of the pages: track, gain knobs, level meters and loudness. Stand-in: the
    knobs and the values the editor timer writes, on a plain card. */
class MeterPanel : public juce::Component
{
public:
    explicit MeterPanel (VelkProcessor& processorToUse);
    ~MeterPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    VelkProcessor* processor;
    Knob inputKnob, outputKnob;
    float levelIn = 0.0f, levelOut = 0.0f;
    float peakIn = 0.0f, peakOut = 0.0f;
    int holdIn = 0, holdOut = 0;
    float lufs = -120.0f;
    juce::Rectangle<float> levelArea, loudArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterPanel)
};
} // namespace ui
