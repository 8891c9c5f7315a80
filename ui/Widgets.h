#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The controls every panel uses for parameters. Members are public so owners can reach them
    (the equaliser page unbinds knobs, the editor gives single segments their tooltips). Each
    binding is declared after the controls it listens to, so it goes first. */
namespace ui
{
/** Enables or disables a control and shows which: a disabled one is drawn at 35 % opacity. */
inline void setEnabledLook (juce::Component& component, bool enabled)
{
    component.setEnabled (enabled);
    component.setAlpha (enabled ? 1.0f : 0.35f);
}

/** A name over a rotary knob with an editable value box. */
class Knob : public juce::Component
{
public:
    Knob (const juce::String& name, const juce::String& tooltip);
    ~Knob() override;

    /** Binds the knob to a parameter of the tree; an unknown ID leaves it unbound. */
    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);
    /** Unbinds it; the value box then reads an en dash and dragging changes nothing. */
    void detach();

    void resized() override;

    juce::Slider slider;
    juce::Label label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

/** A label column and a combo box. Bound by attach, or filled and handled by its owner. */
class Choice : public juce::Component
{
public:
    Choice (const juce::String& labelText, const juce::String& tooltip);
    ~Choice() override;

    /** Fills an empty box with the parameter's choices and binds it. A box that already holds
        items keeps them, so one box can follow several parameters with the same choices. An ID
        that names no parameter leaves the box unbound (and an empty box empty). */
    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);

    void resized() override;

    juce::Label label;
    juce::ComboBox box;
    int labelWidth = 70;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Choice)
};

/** A row of connected toggle buttons, one per value of a parameter, bound for its whole life.
    The parameter must outlive it. */
class Segmented : public juce::Component
{
public:
    Segmented (juce::RangedAudioParameter& parameter, const juce::StringArray& labels);
    ~Segmented() override;

    void resized() override;

    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::unique_ptr<juce::ParameterAttachment> attachment;

private:
    int offset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};
} // namespace ui
