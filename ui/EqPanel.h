#pragma once

#include "ui/Drawn.h"
#include "ui/EqDisplay.h"
#include "ui/ModulePanel.h"
#include "ui/Widgets.h"

#include <array>
#include <memory>

/** The equaliser page: the curve display on top, below it the band card (band buttons, on/off,
    delete, type, slope and channel) and the knob card (frequency, gain and Q, then the four
    dynamics knobs). The controls show one band at a time, the one selected on the display. */
class EqPanel : public ModulePanel
{
public:
    EqPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~EqPanel() override;

    /** Binds every control to band 0..7, or unbinds them for -1. */
    void selectBand (int band);

    /** Follows the display's selection and, when the band's type, state, slope or the bands in
        use changed, enables, colours and describes the controls anew. */
    void refresh() override;

    void paint (juce::Graphics& g) override;
    /** The nodes under the level scale's buttons, drawn over them. */
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** Knob table: name, tooltip and band parameter suffix. */
    static constexpr int numKnobs = 7;

    EqDisplay display;
    std::array<juce::TextButton, kEqBands> bandButtons;
    juce::TextButton onButton;
    juce::TextButton deleteButton;
    ui::Choice typeChoice;
    ui::Choice slopeChoice;
    ui::Choice placeChoice;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> onAttachment;
    std::array<std::unique_ptr<ui::Knob>, numKnobs> knobs;
    std::unique_ptr<ui::Segmented> scaleSelector;
    juce::Rectangle<int> bandArea, knobArea;
    int dynamicsX = 0;
    int selectedBand = -2;

    /** What the controls' looks are set from: the band shown (-1 for none), its type, slope and
        whether it runs, and which bands are in use. */
    struct CardLook
    {
        int band = -1;
        int type = 0, slope = 0;
        bool active = false;
        std::array<bool, kEqBands> used {};
    };
    ui::Drawn<CardLook> cardLook;
    juce::String status;
    juce::Colour accent;

private:
    void bandButtonClicked (int band);
    void deleteClicked();

    /** Unbinds knob i; a drag it holds open is closed for the host, and the knob stays unbound
        until that drag ends (its release must not close a gesture it never opened). */
    void detachKnob (int i);
    void attachKnob (int i, int band);

    // Each knob's drag, as the slider reports it: whether one runs, the parameter whose gesture
    // it opened, and whether the knob is to be bound when it ends.
    struct KnobDrag
    {
        bool running = false;
        juce::RangedAudioParameter* parameter = nullptr;
        bool bindWhenDone = false;
    };
    std::array<KnobDrag, numKnobs> knobDrags;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqPanel)
};
