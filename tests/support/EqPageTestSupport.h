#pragma once

// Tools of the equaliser page tests: a processor with bands set up, synthetic mouse events and a
// ledger of the host gestures of every parameter.

#include "tests/support/UiTestSupport.h"
#include "engine/VelkProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace eqtest
{
using eq::bell, eq::lowShelf, eq::highShelf, eq::lowCut, eq::highCut, eq::notch, eq::bandPass;

/** One band as a test sets it up. */
struct Band
{
    int type = bell;
    float freq = 1000.0f, gain = 0.0f, q = 1.0f;
    int slope = 3;
    float range = 0.0f, thresh = -24.0f;
    bool on = true;
    float attack = 10.0f, release = 120.0f;
};

inline float raw (VelkProcessor& p, int band, const char* suffix)
{
    return p.parameters.getRawParameterValue (VelkProcessor::bandId (band, suffix))->load();
}

inline void setBand (VelkProcessor& p, int b, const Band& s)
{
    p.setParam (VelkProcessor::bandId (b, "type"), (float) s.type);
    p.setParam (VelkProcessor::bandId (b, "freq"), s.freq);
    p.setParam (VelkProcessor::bandId (b, "gain"), s.gain);
    p.setParam (VelkProcessor::bandId (b, "q"), s.q);
    p.setParam (VelkProcessor::bandId (b, "slope"), (float) s.slope);
    p.setParam (VelkProcessor::bandId (b, "range"), s.range);
    p.setParam (VelkProcessor::bandId (b, "thresh"), s.thresh);
    p.setParam (VelkProcessor::bandId (b, "attack"), s.attack);
    p.setParam (VelkProcessor::bandId (b, "release"), s.release);
    p.setParam (VelkProcessor::bandId (b, "on"), s.on ? 1.0f : 0.0f);
    p.setParam (VelkProcessor::bandId (b, "used"), 1.0f);
}

/** The settings eq::design sees for a band set up as s (the parameters' own steps applied). */
inline eq::BandSettings designed (VelkProcessor& p, int b)
{
    eq::BandSettings s;
    s.type = juce::jlimit (0, 6, (int) raw (p, b, "type"));
    s.freq = raw (p, b, "freq");
    s.gain = raw (p, b, "gain");
    s.q = raw (p, b, "q");
    s.slope = juce::jlimit (0, 5, (int) raw (p, b, "slope"));
    return s;
}

inline void prepare (VelkProcessor& p, double rate)
{
    p.setRateAndBufferSizeDetails (rate, 512);
    p.prepareToPlay (rate, 512);
}

/** A mouse event on a component, in its own coordinates, as the toolkit delivers it. */
inline juce::MouseEvent mouse (juce::Component& c, juce::Point<float> position, juce::Point<float> down,
                               juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, down, now, clicks, position != down };
}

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

/** Counts begin and end of the host gestures and the value changes of every parameter. */
class GestureLedger : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureLedger (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        const auto& params = processor.getParameters();
        entries.resize ((size_t) params.size());
        for (auto* p : params)
            p->addListener (this);
    }

    ~GestureLedger() override
    {
        for (auto* p : processor.getParameters())
            p->removeListener (this);
    }

    struct Entry
    {
        int begins = 0, ends = 0, open = 0, changes = 0, changesOutside = 0;
        bool neverUnbalanced = true;
    };

    const Entry& of (const juce::String& id) const
    {
        static const Entry none;
        for (auto* p : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p); withId != nullptr && withId->paramID == id)
                return entries[(size_t) p->getParameterIndex()];
        return none;
    }

    /** Every gesture closed, none closed twice or left open, none begun while the same
        parameter's was open, and every change inside one. */
    bool balanced() const
    {
        for (auto& e : entries)
            if (e.open != 0 || e.begins != e.ends || ! e.neverUnbalanced || e.changesOutside != 0)
                return false;
        return true;
    }

    int totalChanges() const
    {
        int n = 0;
        for (auto& e : entries)
            n += e.changes;
        return n;
    }

    int totalBegins() const
    {
        int n = 0;
        for (auto& e : entries)
            n += e.begins;
        return n;
    }

    /** The parameters whose gestures are not balanced, for failure messages. */
    std::string report() const
    {
        std::string text;
        for (auto* p : processor.getParameters())
        {
            const auto& e = entries[(size_t) p->getParameterIndex()];
            if (e.open != 0 || e.begins != e.ends || ! e.neverUnbalanced || e.changesOutside != 0)
            {
                auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
                text += (withId != nullptr ? withId->paramID.toStdString() : std::string ("?")) + " begins "
                      + std::to_string (e.begins) + " ends " + std::to_string (e.ends) + " outside "
                      + std::to_string (e.changesOutside) + (e.neverUnbalanced ? "" : " nested or ended unopened") + "; ";
            }
        }
        return text.empty() ? "balanced" : text;
    }

    void reset()
    {
        for (auto& e : entries)
            e = {};
    }

    /** Runs f as the host would, unobserved: host automation brings no gestures of ours. */
    template <typename F>
    void asHost (F&& f)
    {
        watching = false;
        f();
        watching = true;
    }

private:
    void parameterValueChanged (int index, float) override
    {
        if (! watching)
            return;
        auto& e = entries[(size_t) index];
        ++e.changes;
        if (e.open != 1)
            ++e.changesOutside;
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        if (! watching)
            return;
        auto& e = entries[(size_t) index];
        if (starting)
            ++e.begins, ++e.open;
        else
            ++e.ends, --e.open;
        if (e.open < 0 || e.open > 1)
            e.neverUnbalanced = false;
    }

    juce::AudioProcessor& processor;
    std::vector<Entry> entries;
    bool watching = true;
};

/** Delivers posted messages and timer callbacks on this (the message) thread until done() or the time is up. */
template <typename Done>
bool pumpUntil (Done&& done, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (1);
    }
    return true;
}

/** The component rendered at its own size. */
inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (c.getWidth(), 1), juce::jmax (c.getHeight(), 1), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}
} // namespace eqtest
