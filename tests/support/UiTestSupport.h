#pragma once

// Small tools of the interface tests: synthetic mouse events, host gesture counting, clicks.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{
/** A mouse event on a component, as the toolkit would deliver it, in its own coordinates. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition,
                                 bool dragged, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, downPosition, now, 1, dragged };
}

/** Counts the host gestures and value changes of one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override
    {
        ++changes;
        if (open != 1)
            ++changesOutsideGesture;
    }
    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
            ++begins, ++open;
        else
            ++ends, --open;
        if (open < 0 || open > 1)
            balancedThroughout = false;
    }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, open = 0, changes = 0, changesOutsideGesture = 0;
    bool balancedThroughout = true;
};

/** Whether every channel of `c` lies within `tolerance` steps of `want`'s. */
inline bool near (juce::Colour c, juce::Colour want, int tolerance)
{
    return std::abs (c.getRed() - want.getRed()) <= tolerance && std::abs (c.getGreen() - want.getGreen()) <= tolerance
        && std::abs (c.getBlue() - want.getBlue()) <= tolerance;
}

/** How many pixels of `r` are near `want`. */
inline int countNear (const juce::Image& image, juce::Rectangle<int> r, juce::Colour want, int tolerance)
{
    int n = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            n += near (image.getPixelAt (x, y), want, tolerance) ? 1 : 0;
    return n;
}

/** A window's picture of one component at a pixel scale, repainted as the Linux peer repaints
    it: the areas asked for, in the window's pixels, cleared and then painted under a clip to them.
    What was not asked for keeps what it showed before. */
struct WindowPicture
{
    WindowPicture (juce::Component& c, float pixelScale)
        : component (c), scale (pixelScale),
          image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * pixelScale),
                 juce::roundToInt ((float) c.getHeight() * pixelScale), true)
    {
    }

    void repaint (const juce::RectangleList<int>& area) { paintInto (image, area); }

    /** How many pixels differ from a whole paint of the component as it is now. */
    int differingFromWholePaint() const
    {
        juce::Image whole (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        paintInto (whole, component.getLocalBounds());
        int differing = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                differing += image.getPixelAt (x, y) != whole.getPixelAt (x, y) ? 1 : 0;
        return differing;
    }

    juce::Component& component;
    float scale;
    juce::Image image;

private:
    void paintInto (juce::Image& target, const juce::RectangleList<int>& area) const
    {
        juce::RectangleList<int> pixels;
        for (const auto& r : area)
            pixels.add ((r.toFloat() * scale).getSmallestIntegerContainer());
        for (const auto& r : pixels)
            target.clear (r);
        juce::Graphics g (target);
        g.reduceClipRegion (pixels);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, false);
    }
};

/** Clicks a button with the mouse: pressed and released over its centre. */
inline void click (juce::Button& button)
{
    const auto centre = button.getLocalBounds().toFloat().getCentre();
    auto& component = static_cast<juce::Component&> (button); // the handlers are public there
    component.mouseDown (mouseAt (button, centre, centre, false));
    component.mouseUp (mouseAt (button, centre, centre, false));
}
} // namespace uitest

namespace juce
{
// JUCE's own step of its message loop. The engine library is built without modal loops, so
// MessageManager::runDispatchLoopUntil is not there; timers and posted messages run through this.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace uitest
{
/** Delivers posted messages and timer callbacks on this (the message) thread for a while. */
inline void pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}
} // namespace uitest
