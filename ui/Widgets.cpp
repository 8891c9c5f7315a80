/*
 * Binds sliders, combo boxes and rows of buttons to plugin parameters and lays out each control
 * inside its own bounds. Knob and Choice start unbound and get their parameter through attach,
 * which can be called again for another one; Segmented takes its parameter in the constructor and
 * keeps it. A JUCE attachment carries values both ways, from the user to the parameter and from
 * the parameter to the control. The order of the steps around it matters: an old attachment goes
 * before a new one is made, and whatever the new one fills or reads has to exist first.
 */
#include "ui/Widgets.h"
#include "ui/FiniteOr.h"
#include "ui/Theme.h"

namespace ui
{
//==============================================================================
Knob::Knob (const juce::String& name, const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 88, 18);
    // The angles are radians, clockwise from the top: 1.25 pi to 2.75 pi, a sweep of 270 degrees
    // with the gap at the bottom. The last argument stops a drag at either end instead of wrapping
    // round.
    slider.setRotaryParameters (3.92699099f, 8.63938046f, true);
    slider.setTooltip (tooltip);

    label.setText (name, juce::dontSendNotification);
    label.setFont (oskel::font (12.5f, 1));
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (slider);
    addAndMakeVisible (label);
}

Knob::~Knob() = default;

void Knob::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    // The old attachment still listens to the slider; if it lived on while the new one sets range
    // and value, those changes would be written to the old parameter.
    attachment.reset();
    // Drops the text function of an earlier attach or detach, so with an unknown ID the box shows
    // the slider's plain number rather than a stale dash.
    slider.textFromValueFunction = nullptr;
    if (state.getParameter (parameterId) == nullptr)
    {
        slider.updateText();
        return;
    }
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);

    // A host can write what is not a number; the value box then reads the parameter's default,
    // as the dial shows it (the look draws such a knob at its default).
    auto parameterText = slider.textFromValueFunction;
    // Read only now, because the attachment's constructor is what sets the double-click value to
    // the parameter's default.
    const double fallback = slider.getDoubleClickReturnValue();
    slider.textFromValueFunction = [parameterText, fallback] (double value)
    { return parameterText != nullptr ? parameterText (std::isfinite (value) ? value : fallback) : juce::String(); };
    slider.updateText();
}

void Knob::detach()
{
    attachment.reset();
    // Replacing the function does not redraw the text, hence the updateText after it. The slider
    // keeps its last position.
    slider.textFromValueFunction = [] (double) { return juce::String::fromUTF8 ("\u2013"); };
    slider.updateText();
}

void Knob::resized()
{
    const int w = getWidth(), h = getHeight();
    const int lh = juce::jmin (16, h);
    label.setBounds (0, 0, w, lh);
    slider.setBounds (0, lh, w, h - lh);
}

//==============================================================================
Choice::Choice (const juce::String& labelText, const juce::String& tooltip)
{
    label.setText (labelText, juce::dontSendNotification);
    label.setFont (oskel::font (12.5f, 1));
    label.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);

    box.setTooltip (tooltip);
    addAndMakeVisible (box);
}

Choice::~Choice() = default;

void Choice::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    attachment.reset();
    auto* parameter = state.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    // The box has to be filled before it is bound: the attachment translates between parameter
    // value and item index using the number of items. IDs start at 1 because JUCE reserves 0 for
    // no selection.
    if (box.getNumItems() == 0)
    {
        const auto choices = parameter->getAllValueStrings();
        for (int i = 0; i < choices.size(); ++i)
            box.addItem (choices[i], i + 1);
    }
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, parameterId, box);
}

void Choice::resized()
{
    const int w = getWidth(), h = getHeight();
    if (labelWidth >= 1)
    {
        const int lw = juce::jmin (w, labelWidth);
        label.setBounds (0, 0, lw, h);
        box.setBounds (lw, 0, w - lw, h);
    }
    else
    {
        box.setBounds (0, 0, w, h);
    }
}

//==============================================================================
Segmented::Segmented (juce::RangedAudioParameter& parameter, const juce::StringArray& labels)
{
    const auto texts = labels.isEmpty() ? parameter.getAllValueStrings() : labels;
    const int n = texts.size();
    // Integer parameters count from the start of their range, choices from 0.
    if (auto* intParameter = dynamic_cast<juce::AudioParameterInt*> (&parameter))
        offset = juce::roundToInt (intParameter->getNormalisableRange().start);

    attachment = std::make_unique<juce::ParameterAttachment> (parameter, [this] (float value)
    {
        // Turns a value into a button index: with a range that starts at 2, the value 4 lights
        // button 2. A value beyond the last button leaves them all off.
        const int selectedIndex = juce::roundToInt (value) - offset;
        for (size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->setToggleState ((int) i == selectedIndex, juce::dontSendNotification);
    });

    for (int i = 0; i < n; ++i)
    {
        auto button = std::make_unique<juce::TextButton> (texts[i]);
        int edges = 0;
        if (i > 0)
            edges |= juce::Button::ConnectedOnLeft;
        if (i < n - 1)
            edges |= juce::Button::ConnectedOnRight;
        button->setConnectedEdges (edges);
        // A click only sets the parameter, as one complete gesture for the host; the button lights
        // up when the attachment reports the new value back.
        button->onClick = [this, i] { attachment->setValueAsCompleteGesture ((float) (offset + i)); };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    // Has to follow the loop, since the callback can only light buttons that already exist.
    attachment->sendInitialUpdate();
}

Segmented::~Segmented()
{
    // The attachment's callback walks the buttons, so it goes before they do.
    attachment.reset();
    while (! buttons.empty())
        buttons.pop_back();
}

void Segmented::resized()
{
    const int n = (int) buttons.size();
    if (n == 0)
        return;
    const int w = getWidth(), h = getHeight();
    for (int i = 0; i < n; ++i)
    {
        // Taking both edges from the full width spreads the rounding and leaves no gaps: 100
        // pixels over 3 buttons give 33, 33 and 34.
        const int x = w * i / n;
        buttons[(size_t) i]->setBounds (x, 0, w * (i + 1) / n - x, h);
    }
}
} // namespace ui
