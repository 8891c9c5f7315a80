#pragma once

// The host gestures a processor's parameters report: one ledger for every test that counts them.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace gesture
{
/** What one parameter reported. */
struct Count
{
    int begins = 0, ends = 0, open = 0, changes = 0, changesOutsideGesture = 0;
    /** Never begun while already open, never ended while closed. */
    bool balancedThroughout = true;

    /** Every gesture closed, none nested or ended unopened, every change inside one. */
    bool balanced() const
    {
        return open == 0 && begins == ends && balancedThroughout && changesOutsideGesture == 0;
    }
};

/** Counts begin and end of the host gestures and the value changes of every parameter of a
    processor. A gesture begun inside another of the same parameter, one ended that was not
    open, and a value changed outside a gesture of its own parameter all leave their mark. */
class Ledger : private juce::AudioProcessorParameter::Listener
{
public:
    explicit Ledger (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        const auto& params = processor.getParameters();
        counts.resize ((size_t) params.size());
        for (auto* p : params)
            p->addListener (this);
    }

    ~Ledger() override
    {
        for (auto* p : processor.getParameters())
            p->removeListener (this);
    }

    /** The parameter's count; a parameter the processor does not have is a failure. The
        reference stays valid for the ledger's life and follows later gestures. */
    const Count& of (const juce::String& id) const
    {
        for (auto* p : processor.getParameters())
            if (idOf (*p) == id)
                return counts[(size_t) p->getParameterIndex()];
        ADD_FAILURE() << "no parameter " << id;
        return none;
    }

    const Count& of (const juce::AudioProcessorParameter& parameter) const
    {
        const int index = parameter.getParameterIndex();
        if (index >= 0 && index < (int) counts.size() && processor.getParameters()[index] == &parameter)
            return counts[(size_t) index];
        ADD_FAILURE() << "a parameter of another processor";
        return none;
    }

    /** Every gesture closed, none closed twice or left open, none begun while the same
        parameter's was open, and every change inside one. */
    bool balanced() const
    {
        for (auto& c : counts)
            if (! c.balanced())
                return false;
        return true;
    }

    /** Never two gestures open at once, of one parameter or of two, and none ended unopened:
        each complete before the next begins. */
    bool oneAtATime() const { return oneAtATimeThroughout; }

    int totalBegins() const { return total (&Count::begins); }
    int totalEnds() const { return total (&Count::ends); }
    int totalChanges() const { return total (&Count::changes); }
    int totalChangesOutsideGesture() const { return total (&Count::changesOutsideGesture); }

    /** The parameters whose gestures are not balanced, for failure messages. */
    std::string report() const
    {
        std::string text;
        for (auto* p : processor.getParameters())
        {
            const auto& c = counts[(size_t) p->getParameterIndex()];
            if (! c.balanced())
                text += idOf (*p).toStdString() + " begins " + std::to_string (c.begins) + " ends "
                      + std::to_string (c.ends) + " outside " + std::to_string (c.changesOutsideGesture)
                      + (c.balancedThroughout ? "" : " nested or ended unopened") + "; ";
        }
        return text.empty() ? "balanced" : text;
    }

    void reset()
    {
        for (auto& c : counts)
            c = {};
        openNow = 0;
        oneAtATimeThroughout = true;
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
    static juce::String idOf (const juce::AudioProcessorParameter& p)
    {
        auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&p);
        return withId != nullptr ? withId->paramID : juce::String ("?");
    }

    int total (int Count::*field) const
    {
        int n = 0;
        for (auto& c : counts)
            n += c.*field;
        return n;
    }

    void parameterValueChanged (int index, float) override
    {
        if (! watching)
            return;
        auto& c = counts[(size_t) index];
        ++c.changes;
        if (c.open != 1)
            ++c.changesOutsideGesture;
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        if (! watching)
            return;
        auto& c = counts[(size_t) index];
        if (starting)
            ++c.begins, ++c.open, ++openNow;
        else
            ++c.ends, --c.open, --openNow;
        if (c.open < 0 || c.open > 1)
            c.balancedThroughout = false;
        if (openNow < 0 || openNow > 1)
            oneAtATimeThroughout = false;
    }

    juce::AudioProcessor& processor;
    std::vector<Count> counts;
    const Count none {};
    int openNow = 0;
    bool oneAtATimeThroughout = true;
    bool watching = true;
};
} // namespace gesture
