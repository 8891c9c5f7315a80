#pragma once

// Mouse input as the toolkit delivers it to a component, without a window: events, the wheel and
// a click on a button.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace mouse
{
/** A mouse event on a component, in its own coordinates. It counts as a drag when `dragged`
    says so, and otherwise when it lies away from where the button went down. */
inline juce::MouseEvent event (juce::Component& c, juce::Point<float> position, juce::Point<float> down,
                               juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1,
                               std::optional<bool> dragged = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, down, now, clicks,
             dragged.value_or (position != down) };
}

/** One notch of a mouse wheel (not a touch pad's smooth scroll). */
inline juce::MouseWheelDetails wheel (float deltaY, bool reversed = false)
{
    juce::MouseWheelDetails w;
    w.deltaX = 0.0f;
    w.deltaY = deltaY;
    w.isReversed = reversed;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}

/** Clicks a button: pressed and released over its centre. */
inline void click (juce::Button& button)
{
    const auto centre = button.getLocalBounds().toFloat().getCentre();
    auto& component = static_cast<juce::Component&> (button); // the handlers are public there
    component.mouseDown (event (button, centre, centre));
    component.mouseUp (event (button, centre, centre));
}
} // namespace mouse
