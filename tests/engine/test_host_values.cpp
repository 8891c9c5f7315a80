// Values as a host writes them: anything at any time, through the parameters' setter, as both
// plugin wrappers do (setValueNotifyingHost). What is kept must be a value the strip can use, the
// one the host reads back, and a recall must leave every switch exactly as saved.

#include "bench/FullChain.h"
#include "tests/support/Prepared.h"
#include "engine/VelkProcessor.h"
#include "tests/support/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

juce::RangedAudioParameter& param (VelkProcessor& p, const juce::String& id)
{
    auto* r = p.parameters.getParameter (id);
    EXPECT_NE (r, nullptr) << id;
    return *r;
}

/** Every switch of the layout: polarity, the six modules, each band's two. */
std::vector<juce::String> switchIds()
{
    std::vector<juce::String> ids { "phase", "gate_on", "eq_on", "comp_on", "trans_on", "sat_on", "unmask_on" };
    for (int n = 1; n <= 8; ++n)
        for (const char* suffix : { "used", "on" })
            ids.push_back ("eq_b" + juce::String (n) + "_" + suffix);
    return ids;
}

/** What the host hears of each parameter, by index: the last value it was told. */
struct HostEar : juce::AudioProcessorListener
{
    explicit HostEar (VelkProcessor& proc) : p (proc) { p.addListener (this); }
    ~HostEar() override { p.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { told[index] = value; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    VelkProcessor& p;
    std::map<int, float> told;
};
} // namespace

TEST (HostValues, WrittenValuesAreKeptAsUsableOnes)
{
    // Expected plain values typed from the layout's ranges and defaults.
    struct Case
    {
        const char* id;
        float written; // normalised, as a host writes it
        float kept;    // plain
    };
    const Case cases[] = {
        // Floats: NaN is the default, infinities the ends, also on skewed ranges.
        { "in_gain", kNaN, 0.0f },        { "in_gain", kInf, 24.0f },          { "in_gain", -kInf, -24.0f },
        { "out_gain", kNaN, 0.0f },       { "out_gain", kInf, 24.0f },         { "out_gain", -kInf, -48.0f },
        { "width", kNaN, 100.0f },        { "eq_b3_gain", kNaN, 0.0f },        { "sat_drive", kNaN, 6.0f },
        { "sat_drive", kInf, 30.0f },     { "eq_b1_freq", kNaN, 80.0f },       { "eq_b8_freq", kNaN, 16000.0f },
        { "eq_b1_freq", -kInf, 10.0f },   { "comp_ratio", kNaN, 3.0f },        { "comp_ratio", kInf, 20.0f },
        { "gate_attack", kNaN, 0.5f },    { "unmask_high", -kInf, 1000.0f },   { "in_gain", 1.5f, 24.0f },
        // Choices (the index): NaN is the default index, infinities the first and last.
        { "analyzer", kNaN, 3.0f },       { "analyzer", -kInf, 0.0f },         { "analyzer", kInf, 3.0f },
        { "analyzer", 0.3f, 1.0f },      { "role", kNaN, 0.0f },              { "role", kInf, 19.0f },
        { "eq_b2_slope", kNaN, 3.0f },    { "sat_mode", -kInf, 0.0f },
        // Switches: exactly off or on, on from 0.5 up; NaN is the default.
        { "phase", 0.3f, 0.0f },         { "phase", 0.7f, 1.0f },            { "phase", 0.5f, 1.0f },
        { "phase", 0.49f, 0.0f },        { "phase", kNaN, 0.0f },             { "phase", kInf, 1.0f },
        { "phase", -kInf, 0.0f },         { "phase", 1.5f, 1.0f },            { "phase", -0.2f, 0.0f },
        { "eq_on", kNaN, 1.0f },          { "eq_on", 0.3f, 0.0f },            { "mix_include", kNaN, 1.0f },
        { "eq_b4_used", 0.7f, 1.0f },    { "eq_b4_on", 0.3f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.written));
        VelkProcessor p;
        auto& r = param (p, c.id);
        r.setValueNotifyingHost (c.written);

        const float read = r.getValue();
        ASSERT_TRUE (std::isfinite (read)) << "the host reads back " << read;
        EXPECT_NEAR (read, r.convertTo0to1 (c.kept), 1e-6f) << "the host reads back what is in use";
        EXPECT_NEAR (r.convertFrom0to1 (read), c.kept, std::abs (c.kept) * 1e-5f + 1e-5f);
        EXPECT_NEAR (params::raw (p, c.id), c.kept, std::abs (c.kept) * 1e-5f + 1e-5f);

        if (auto* b = dynamic_cast<juce::AudioParameterBool*> (&r))
        {
            EXPECT_TRUE (read == 0.0f || read == 1.0f) << "a switch is exactly off or on: " << read;
            EXPECT_EQ (b->get(), c.kept > 0.5f);
        }
        if (auto* ch = dynamic_cast<juce::AudioParameterChoice*> (&r))
            EXPECT_EQ (ch->getIndex(), (int) c.kept);
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (&r))
            EXPECT_NEAR (f->get(), c.kept, std::abs (c.kept) * 1e-5f + 1e-5f);

        // A host that sends plain values (LV2) has them put through the parameter's range
        // before they are set: a non-finite one must come out the same.
        if (! std::isfinite (c.written))
        {
            VelkProcessor plainHost;
            auto& q = param (plainHost, c.id);
            q.setValueNotifyingHost (q.convertTo0to1 (c.written));
            EXPECT_NEAR (q.convertFrom0to1 (q.getValue()), c.kept, std::abs (c.kept) * 1e-5f + 1e-5f) << "sent as a plain value";
        }
    }
}

TEST (HostValues, EveryParameterTakesNonFiniteValuesAsItsDefaultOrItsEnds)
{
    VelkProcessor p;
    ASSERT_EQ (p.getParameters().size(), 136);
    for (auto* r : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (r);
        ASSERT_NE (ranged, nullptr);
        SCOPED_TRACE (ranged->getParameterID());
        const auto& range = ranged->getNormalisableRange();

        // Back to a finite value first, so that each case starts away from its outcome.
        r->setValueNotifyingHost (0.5f);
        r->setValueNotifyingHost (kNaN);
        EXPECT_NEAR (r->getValue(), r->getDefaultValue(), 1e-6f);
        r->setValueNotifyingHost (0.5f);
        r->setValueNotifyingHost (kInf);
        EXPECT_EQ (r->getValue(), 1.0f);
        EXPECT_EQ (ranged->convertFrom0to1 (r->getValue()), range.end);
        r->setValueNotifyingHost (0.5f);
        r->setValueNotifyingHost (-kInf);
        EXPECT_EQ (r->getValue(), 0.0f);
        EXPECT_EQ (ranged->convertFrom0to1 (r->getValue()), range.start);

        EXPECT_TRUE (std::isfinite (params::raw (p, ranged->getParameterID())));
    }
}

TEST (HostValues, StraySwitchValuesDoNotOutliveARecall)
{
    for (const auto& id : switchIds())
    {
        SCOPED_TRACE (id);
        for (const bool saved : { false, true })
        {
            SCOPED_TRACE (saved ? "saved on" : "saved off");
            VelkProcessor p;
            auto& sw = param (p, id);
            sw.setValueNotifyingHost (saved ? 1.0f : 0.0f);
            juce::MemoryBlock state;
            p.getStateInformation (state);

            // The host writes a stray value on the saved side of the switch's threshold, so the
            // recall does not move the switch: it must be exact all the same.
            sw.setValueNotifyingHost (saved ? 0.7f : 0.3f);
            HostEar ear (p);
            p.setStateInformation (state.getData(), (int) state.getSize());

            EXPECT_EQ (sw.getValue(), saved ? 1.0f : 0.0f);
            EXPECT_EQ (params::raw (p, id), saved ? 1.0f : 0.0f);

            // A host keeps the value it wrote until it is told another: the recall tells it.
            const auto heard = ear.told.find (sw.getParameterIndex());
            ASSERT_NE (heard, ear.told.end()) << "the host is not told the recalled value";
            EXPECT_EQ (heard->second, saved ? 1.0f : 0.0f);
        }
    }
}

TEST (HostValues, NonFiniteValuesNeverReachTheAudio)
{
    struct Case
    {
        const char* what;
        float written;
        bool allAtOnce;
    };
    const Case cases[] = {
        { "NaN, one at a time", kNaN, false },   { "+inf, one at a time", kInf, false },
        { "-inf, one at a time", -kInf, false }, { "NaN to all", kNaN, true },
        { "+inf to all", kInf, true },           { "-inf to all", -kInf, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VelkProcessor p, target;
        for (auto* proc : { &p, &target })
            rig::prepare (*proc, 48000.0, 512);
        fullchain::everything (p, target);

        juce::Random rng (5);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        auto run = [&] (const juce::String& after)
        {
            for (int block = 0; block < 3; ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (ch, i, 0.5f * (rng.nextFloat() * 2.0f - 1.0f));
                p.processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "after " << after;
            }
        };

        if (c.allAtOnce)
        {
            for (auto* r : p.getParameters())
                r->setValueNotifyingHost (c.written);
            run ("all");
        }
        else
        {
            for (auto* r : p.getParameters())
            {
                r->setValueNotifyingHost (c.written);
                run (dynamic_cast<juce::RangedAudioParameter*> (r)->getParameterID());
                if (HasFatalFailure())
                    return;
            }
        }
    }
}
