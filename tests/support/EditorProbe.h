#pragma once

// Tools of the strip, meter and timer tests beside the shared ones (mouse events, gestures):
// repaint counting without a window, pixel snapshots, and audio through a real processor.

#include "tests/support/UiTestSupport.h"
#include "engine/VelkProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

namespace probe
{
/** Counts a component's repaint requests. Without a window a repaint leaves no other trace: the
    toolkit hands every request of a visible component to its cached image first, so this one
    counts them and lets them pass. Remove it (setCachedComponentImage (nullptr)) before painting
    the component into a picture. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    static int& attach (juce::Component& c)
    {
        auto* counter = new RepaintCounter (c);
        c.setCachedComponentImage (counter); // the component owns it, and repaints on taking it
        counter->count = 0;
        counter->areas.clear();
        return counter->count;
    }

    /** The areas requested since attaching (the whole component for a full repaint). */
    static juce::RectangleList<int>& areasOf (juce::Component& c)
    {
        return dynamic_cast<RepaintCounter&> (*c.getCachedComponentImage()).areas;
    }

    explicit RepaintCounter (juce::Component& c) : component (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add (component.getLocalBounds());
        return ++count, true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return ++count, true;
    }
    void releaseResources() override {}

    juce::Component& component;
    int count = 0;
    juce::RectangleList<int> areas;
};

/** The component as it paints itself, children included, at its own size. */
inline juce::Image snapshot (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** Colours compared to within a small rounding of the renderer. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** One block of the given samples on both channels through the processor. */
inline void process (VelkProcessor& p, const std::function<float (int)>& sample, int numSamples = 512)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, sample (i));
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

inline juce::AudioProcessorParameter& parameter (VelkProcessor& p, const juce::String& id)
{
    auto* param = p.parameters.getParameter (id);
    jassert (param != nullptr);
    return *param;
}
} // namespace probe
