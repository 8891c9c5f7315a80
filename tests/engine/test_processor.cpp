// The processor object: construction state, parameter services, fixed answers and bus layouts.

#include "tests/support/Parameters.h"
#include "engine/VelkProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace
{
using params::raw;

/** Records every gesture and value change of every parameter, in order. */
struct ParameterSpy : juce::AudioProcessorParameter::Listener, juce::AudioProcessorListener
{
    // The spy adds itself to each parameter and to the processor, so it hears only what happens
    // after its construction. Build it before the action under test.
    explicit ParameterSpy (VelkProcessor& proc) : p (proc)
    {
        for (auto* param : p.getParameters())
            param->addListener (this);
        p.addListener (this);
    }
    // Removes both registrations. A test must declare the spy after the processor, so that it is
    // destroyed first and the reference p is still valid here.
    ~ParameterSpy() override
    {
        for (auto* param : p.getParameters())
            param->removeListener (this);
        p.removeListener (this);
    }

    void parameterValueChanged (int index, float) override { events.push_back ({ index, 'v' }); }
    // The codes are b for begin, v for value and e for end. One whole gesture on parameter 7 is
    // recorded as {7,b}, {7,v}, {7,e}.
    void parameterGestureChanged (int index, bool starting) override { events.push_back ({ index, starting ? 'b' : 'e' }); }

    // What the host hears.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { host.push_back ({ index, 'v' }); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { host.push_back ({ index, 'b' }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { host.push_back ({ index, 'e' }); }
    // The listener interface requires this override. Other processor changes are dropped, so they
    // never appear in the host list.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Call this right before an action, so that the comparison afterwards covers that action
    // alone.
    void clear()
    {
        events.clear();
        host.clear();
    }

    VelkProcessor& p;
    // The parameter listener fills events and the processor listener fills host. They are separate
    // lists, so each route can be checked in full, but the order between the two is not recorded.
    std::vector<std::pair<int, char>> events, host;
};

// Gives -1 for an unknown ID, which the caller must reject before using the index in an expected
// sequence.
int indexOf (VelkProcessor& p, const juce::String& id)
{
    auto* param = p.parameters.getParameter (id);
    return param != nullptr ? param->getParameterIndex() : -1;
}
} // namespace

TEST (Processor, SetParamIsExactlyOneGesture)
{
    VelkProcessor p;
    ParameterSpy spy (p);
    // A reference to the registry's shared counter, not a copy, so every load below reads its
    // current state.
    auto& version = mix::Registry::get().version;

    struct Case
    {
        const char* id;
        float value;
        float stored;
    };
    // The rows run in order on one processor, so each starts from what the row before left. The
    // first moves comp_ratio to 20, and the second brings the same parameter down to 1.
    const Case cases[] = {
        { "comp_ratio", 50.0f, 20.0f }, // clamped to the top of the range
        { "comp_ratio", -5.0f, 1.0f },
        { "pan", -37.0f, -37.0f },
        { "in_gain", 1.234f, 1.2f },   // snapped to the step
        { "eq_b3_type", (float) eq::highCut, (float) eq::highCut },
        { "role", 25.0f, (float) mix::other },
        { "mix_focus", 1.0f, 1.0f },
        { "eq_on", 0.0f, 0.0f },
        { "eq_b8_freq", 16000.0f, 16000.0f }, // unchanged value: still one whole gesture
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.value));
        const int index = indexOf (p, c.id);
        // An ASSERT, because a mistyped ID would otherwise continue with index -1 and fail with a
        // misleading event mismatch.
        ASSERT_GE (index, 0);
        const int v0 = version.load();
        spy.clear();

        p.setParam (c.id, c.value);

        // Comparing whole vectors checks order, count and index at once. A repeated value message
        // or an event from another parameter fails as well.
        const std::vector<std::pair<int, char>> expected { { index, 'b' }, { index, 'v' }, { index, 'e' } };
        EXPECT_EQ (spy.events, expected);
        EXPECT_EQ (spy.host, expected);
        // The tolerance has a relative part and a small floor, since the stored values span
        // several magnitudes. For 16000 it is 0.16001, and for 0 it is 0.00001.
        EXPECT_NEAR (raw (p, c.id), c.stored, std::abs (c.stored) * 1e-5f + 1e-5f);
        // A plain parameter change must leave the registry counter alone.
        EXPECT_EQ (version.load(), v0);
    }

    // An ID that names nothing: no gesture, nothing sent, nothing changed.
    std::vector<float> before;
    // getValue gives the normalised position from 0 to 1. The values are gathered in parameter
    // order, so before[i] belongs to parameter i in the check at the end.
    for (auto* param : p.getParameters())
        before.push_back (param->getValue());
    // These are near misses of real IDs, such as a trailing space, upper case, a band after the
    // eighth or a missing suffix. The lookup must match exactly.
    for (const char* id : { "", "nope", "comp_ratio ", "COMP_RATIO", "eq_b9_freq", "gate" })
    {
        spy.clear();
        p.setParam (id, 1.0f);
        EXPECT_TRUE (spy.events.empty()) << id;
        EXPECT_TRUE (spy.host.empty()) << id;
    }
    for (int i = 0; i < p.getParameters().size(); ++i)
        EXPECT_EQ (p.getParameters()[i]->getValue(), before[(size_t) i]) << i;
}

TEST (Processor, IsModuleOnFollowsTheSwitches)
{
    VelkProcessor p;
    // A new instance: only the equaliser among the switchable modules; output and mix always.
    const bool fresh[] = { false, true, false, false, false, false, true, true };
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ (p.isModuleOn (m), fresh[m]) << m;

    // The order must follow the module indices 0 to 5, because switches[m] is expected to control
    // module m.
    const char* switches[] = { "gate_on", "eq_on", "comp_on", "trans_on", "sat_on", "unmask_on" };
    // Clears every switch first. The equaliser starts on, and without this it would break the
    // expectation that one switch at a time is on.
    for (auto* id : switches)
        p.setParam (id, 0.0f);
    // Each pass turns on one switch and then turns it off again for the next. With m = 2, comp_on,
    // the modules reported on are 2, 6 and 7.
    for (int m = 0; m < 6; ++m)
    {
        SCOPED_TRACE (switches[m]);
        p.setParam (switches[m], 1.0f);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (p.isModuleOn (k), k == m || k >= 6) << k;
        p.setParam (switches[m], 0.0f);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (p.isModuleOn (k), k >= 6) << k;
    }
    // A host's position reads on from one half up, and exactly where the tree's raw value turns on.
    auto* compOn = p.parameters.getParameter ("comp_on");
    // This call takes the normalised position, unlike setParam, which takes the parameter's own
    // value. 0.4999 and 0.5 lie on either side of the threshold.
    compOn->setValueNotifyingHost (0.4999f);
    EXPECT_FALSE (p.isModuleOn (modules::comp));
    EXPECT_EQ (raw (p, "comp_on"), 0.0f);
    compOn->setValueNotifyingHost (0.5f);
    EXPECT_TRUE (p.isModuleOn (modules::comp));
    EXPECT_EQ (raw (p, "comp_on"), 1.0f);
    // Nothing switches output and mix off.
    EXPECT_TRUE (p.isModuleOn (modules::out));
    EXPECT_TRUE (p.isModuleOn (modules::mix));
}

TEST (Processor, ConstructionState)
{
    VelkProcessor p;

    // The typed parameters are the tree's own, each under its ID, and together all of them.
    const auto& pp = p.params();
    const std::pair<const juce::RangedAudioParameter*, const char*> channel[] = {
        { pp.inGain, "in_gain" }, { pp.outGain, "out_gain" }, { pp.pan, "pan" }, { pp.width, "width" },
        { pp.phase, "phase" }, { pp.analyzer, "analyzer" }, { pp.eqScale, "eq_scale" }, { pp.role, "role" },
        { pp.mixInclude, "mix_include" }, { pp.mixFocus, "mix_focus" }, { pp.taIntensity, "ta_intensity" },
        { pp.gateOn, "gate_on" }, { pp.eqOn, "eq_on" }, { pp.compOn, "comp_on" }, { pp.transOn, "trans_on" },
        { pp.satOn, "sat_on" }, { pp.unmaskOn, "unmask_on" }, { pp.gateThresh, "gate_thresh" },
        { pp.gateRange, "gate_range" }, { pp.gateAttack, "gate_attack" }, { pp.gateHold, "gate_hold" },
        { pp.gateRelease, "gate_release" }, { pp.compThresh, "comp_thresh" }, { pp.compRatio, "comp_ratio" },
        { pp.compAttack, "comp_attack" }, { pp.compRelease, "comp_release" }, { pp.compKnee, "comp_knee" },
        { pp.compMakeup, "comp_makeup" }, { pp.compMix, "comp_mix" }, { pp.compSc, "comp_sc" },
        { pp.transAttack, "trans_attack" }, { pp.transSustain, "trans_sustain" }, { pp.satDrive, "sat_drive" },
        { pp.satMode, "sat_mode" }, { pp.satMix, "sat_mix" }, { pp.unmaskAmount, "unmask_amount" },
        { pp.unmaskSens, "unmask_sens" }, { pp.unmaskSpeed, "unmask_speed" }, { pp.unmaskLow, "unmask_low" },
        { pp.unmaskHigh, "unmask_high" },
    };
    // Collects distinct pointers. A typed field pointing at a parameter already seen adds nothing,
    // which leaves the final count short.
    std::set<const juce::AudioProcessorParameter*> seen;
    for (const auto& [param, id] : channel)
    {
        // Compares addresses, not values: the typed pointer must be the very object the tree
        // holds.
        EXPECT_EQ (param, p.parameters.getParameter (id)) << id;
        seen.insert (param);
    }

    // The order must match the list of band fields below, and both must have the twelve entries
    // that the inner loop runs over.
    const char* suffixes[] = { "used", "on", "type", "freq", "gain", "q", "slope", "range", "thresh", "attack", "release", "place" };
    for (int b = 0; b < kEqBands; ++b)
    {
        const auto& bp = pp.bands[b];
        const juce::RangedAudioParameter* bf[] = { bp.used, bp.on, bp.type, bp.freq, bp.gain, bp.q,
                                                   bp.slope, bp.range, bp.thresh, bp.attack, bp.release, bp.place };
        for (size_t s = 0; s < 12; ++s)
        {
            // IDs count bands from one while the array counts from zero, so b = 0 with s = 3 gives
            // eq_b1_freq.
            const juce::String id = "eq_b" + juce::String (b + 1) + "_" + suffixes[s];
            EXPECT_EQ (bf[s], p.parameters.getParameter (id)) << id;
            seen.insert (bf[s]);
        }
        EXPECT_EQ (p.meters.eqBandDynDb[b].load(), 0.0f);
    }
    // A null field must not count as a parameter. After this, equal sizes mean that no parameter
    // of the processor lacks a typed field.
    seen.erase (nullptr);
    EXPECT_EQ ((int) seen.size(), p.getParameters().size());
    // Stops at 6 because the last two modules have no switch. The module keys must be in the same
    // order as moduleSwitch.
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ (pp.moduleSwitch (m), p.parameters.getParameter (juce::String (kModuleKeys[m]) + "_on")) << m;

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (p.meters.unmaskOwnDb[i].load(), -120.0f);
        EXPECT_EQ (p.meters.unmaskTargetDb[i].load(), -120.0f);
        EXPECT_EQ (p.meters.unmaskGainDb[i].load(), 0.0f);
    }
    const auto& mix = p.getMixAnalysis();
    EXPECT_EQ (mix.integratedLufs.load(), -120.0f);
    EXPECT_EQ (mix.gatedSeconds.load(), 0.0f);
    EXPECT_EQ (mix.peakDb.load(), -120.0f);
    EXPECT_EQ (mix.rmsDb.load(), -120.0f);
    // The band levels start at -140, lower than the -120 used for the overall levels above.
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ (mix.bandDb[i].load(), -140.0f) << i;

    EXPECT_FALSE (p.meters.unmaskLive.load());
    EXPECT_EQ (p.currentModule.load(), modules::eq);
    EXPECT_EQ (p.mixView.load(), 0);
    EXPECT_EQ (p.meters.inPeakHold.load(), -120.0f);
    EXPECT_EQ (p.meters.outPeakHold.load(), -120.0f);
    EXPECT_EQ (p.meters.outShortTerm.load(), -120.0f);
    EXPECT_EQ (p.meters.inPeakNow.load(), -120.0f);
    EXPECT_EQ (p.meters.compInPeak.load(), -120.0f);
    EXPECT_EQ (p.meters.gateGrDb.load(), 0.0f);
    EXPECT_EQ (p.meters.compGrDb.load(), 0.0f);
    EXPECT_EQ (p.meters.transGainDb.load(), 0.0f);
    // ID 0, slot -1 and generation 0 belong together and mean that no unmask target is set.
    EXPECT_EQ (p.getUnmaskTargetId(), 0);
    EXPECT_EQ (p.getTargetSlot(), -1);
    EXPECT_EQ (p.getTargetGeneration(), 0);
    EXPECT_FALSE (p.isTrackListening());
    EXPECT_EQ (p.getTrackActiveSeconds(), 0.0f);
    EXPECT_FALSE (p.canUndoTrackSuggestion());
    EXPECT_EQ (p.getTrackColour(), 0u);
    // Only the prefix is checked, so the test does not depend on what follows it.
    EXPECT_TRUE (p.getTrackName().startsWith ("Kanal "));
    EXPECT_EQ (p.parameters.state.getType().toString(), "ZARNHOLT");
    // The tree records no undo history. Undoing a track suggestion is a separate service of the
    // processor.
    EXPECT_EQ (p.parameters.undoManager, nullptr);
}

TEST (Processor, FixedAnswers)
{
    VelkProcessor p;
    EXPECT_EQ (p.getName(), "Zarnholt");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    // Null tells the host side that no parameter of the processor acts as its bypass.
    EXPECT_EQ (p.getBypassParameter(), nullptr);

    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Hosts list the one program by name and show an empty one as a blank entry.
    EXPECT_EQ (p.getProgramName (0), juce::String ("Standard"));
    EXPECT_EQ (p.getProgramName (1), juce::String());
    // Neither call may have an effect, so the index and the name are read again afterwards.
    p.setCurrentProgram (0);
    p.changeProgramName (0, "Neu");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), juce::String ("Standard"));
}

TEST (Processor, BusLayouts)
{
    VelkProcessor p;

    // ASSERTs, because getBus returns null for a missing bus and the lines below dereference it.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabledByDefault());

    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        // Lists rather than single sets, so that a row can have no bus at all, which is a
        // different layout from one disabled bus.
        std::vector<Set> ins, outs;
        bool accepted;
    };
    // Accepted are mono to mono and stereo to stereo. The rejected rows include equal sets on both
    // sides, so matching input and output is not enough.
    const Case cases[] = {
        { "mono", { Set::mono() }, { Set::mono() }, true },
        { "stereo", { Set::stereo() }, { Set::stereo() }, true },
        { "mono to stereo", { Set::mono() }, { Set::stereo() }, false },
        { "stereo to mono", { Set::stereo() }, { Set::mono() }, false },
        { "5.1", { Set::create5point1() }, { Set::create5point1() }, false },
        { "quadraphonic", { Set::quadraphonic() }, { Set::quadraphonic() }, false },
        { "LCR", { Set::createLCR() }, { Set::createLCR() }, false },
        { "disabled buses", { Set::disabled() }, { Set::disabled() }, false },
        { "disabled input", { Set::disabled() }, { Set::stereo() }, false },
        { "no input bus", {}, { Set::stereo() }, false },
        { "no output bus", { Set::stereo() }, {}, false },
        { "no buses", {}, {}, false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        for (const auto& s : c.ins)
            layout.inputBuses.add (s);
        for (const auto& s : c.outs)
            layout.outputBuses.add (s);
        // This only asks. The processor keeps its current layout whatever the answer.
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << c.what;
    }

    // Through the framework as a host would.
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (Set::mono());
    mono.outputBuses.add (Set::mono());
    // This applies the layout. The default is stereo, so a count of one input channel shows that
    // the change took effect.
    EXPECT_TRUE (p.setBusesLayout (mono));
    EXPECT_EQ (p.getTotalNumInputChannels(), 1);
    juce::AudioProcessor::BusesLayout wide;
    wide.inputBuses.add (Set::mono());
    wide.outputBuses.add (Set::stereo());
    // A refused layout must leave the previous one in place, so the output still has one channel
    // and not two.
    EXPECT_FALSE (p.setBusesLayout (wide));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
}
