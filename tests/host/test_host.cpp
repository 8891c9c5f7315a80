// The built VST3 and LV2 binaries, loaded through JUCE's hosting classes as a DAW loads them.
// Nothing of the engine is linked here: everything goes through the plugin wrappers.

#include "tests/host/ExpectedParameters.h"
#include "tests/host/HostedParameters.h"
#include "tests/host/PluginHost.h"

#include <juce_audio_utils/juce_audio_utils.h>

// The VST3 program list as Steinberg's interface reports it (JUCE's host lists programs only
// through a program-change parameter, which the wrapper makes for more than one program).
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
#pragma clang diagnostic pop

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <vector>

using namespace hosttest;

namespace
{
/** Seeded test signal: noise and two sines per channel, with loud, quiet and silent stretches. */
class Signal
{
public:
    Signal (juce::int64 seed, double sampleRate) : rng (seed), rate (sampleRate) {}

    void fill (juce::AudioBuffer<float>& buffer, int numSamples, float level = 0.3f)
    {
        for (int i = 0; i < numSamples; ++i, ++pos)
        {
            const double t = (double) pos / rate;
            const float l = level * (0.6f * (rng.nextFloat() * 2.0f - 1.0f) + 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t));
            const float r = level * (0.6f * (rng.nextFloat() * 2.0f - 1.0f) + 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 2750.0 * t));
            buffer.setSample (0, i, l);
            if (buffer.getNumChannels() > 1)
                buffer.setSample (1, i, r);
        }
    }

private:
    juce::Random rng;
    double rate;
    juce::int64 pos = 0;
};

bool isDenormal (float x) { return x != 0.0f && std::abs (x) < FLT_MIN; }

/** The first bad sample as text, or empty when every sample is finite and normal. */
std::string findBadSample (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = buffer.getSample (c, i);
            if (! std::isfinite (x) || isDenormal (x))
                return "channel " + std::to_string (c) + " sample " + std::to_string (i) + " = " + std::to_string (x);
        }
    return {};
}

double rms (const juce::AudioBuffer<float>& b, int numSamples)
{
    double sum = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
            sum += (double) b.getSample (c, i) * (double) b.getSample (c, i);
    return std::sqrt (sum / std::max (1, numSamples * b.getNumChannels()));
}

/** A value text as the host shows it. JUCE's LV2 host reads scale point labels byte by byte, as
    if they were Latin-1; the bundle holds correct UTF-8, so decode them again. */
std::string hostText (Format f, juce::AudioProcessorParameter* p, float normalised)
{
    const auto text = p->getText (normalised, 1024);
    if (f != Format::lv2)
        return text.toStdString();
    std::string bytes;
    for (auto c : text)
        if (c < 256)
            bytes.push_back ((char) c);
        else
            return text.toStdString();
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size()).toStdString();
}

/** The texts a host lists for a discrete parameter: its text at every step. */
std::vector<std::string> stepTexts (Format f, juce::AudioProcessorParameter* p, const ExpectedParameter& e)
{
    std::vector<std::string> texts;
    const auto steps = (float) (e.choices.size() - 1);
    for (size_t k = 0; k < e.choices.size(); ++k)
        texts.push_back (hostText (f, p, (float) k / steps));
    return texts;
}

/** Texts whose unit or decimals change right at the value: a value a hair below reads differently. */
/** Random host automation: some parameters anywhere in their range, each module on part of the time. */
void randomiseParameters (Format f, juce::AudioPluginInstance& instance, juce::Random& rng)
{
    const auto params = pluginParameters (instance);
    const auto byId = parametersById (f, instance);
    for (int k = 0; k < 12; ++k)
        params[rng.nextInt (params.size())]->setValue (rng.nextFloat());

    for (const char* sw : { "gate_on", "eq_on", "comp_on", "trans_on", "sat_on", "unmask_on" })
        byId.at (sw)->setValue (rng.nextFloat() < 0.7f ? 1.0f : 0.0f);
    for (int band = 1; band <= 8; ++band)
        byId.at ("eq_b" + std::to_string (band) + "_used")->setValue (rng.nextFloat() < 0.6f ? 1.0f : 0.0f);
}

juce::int64 instanceIdOf (Format f, juce::AudioPluginInstance& instance)
{
    auto xml = pluginXml (f, instance);
    return xml != nullptr ? xml->getStringAttribute ("instance_id").getLargeIntValue() : 0;
}

class Host : public testing::TestWithParam<Format>
{
protected:
    Format format() const { return GetParam(); }
    std::unique_ptr<juce::AudioPluginInstance> create (double rate = 48000.0, int block = 512)
    {
        return PluginHost::get().create (format(), rate, block);
    }
};
} // namespace

TEST_P (Host, SeesEveryParameterWithItsNameRangeDefaultAndTexts)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    prepare (*instance, 48000.0, 512);

    const auto expected = expectedParameters();
    ASSERT_EQ (expected.size(), 136u);
    ASSERT_EQ (pluginParameters (*instance).size(), 136);
    const auto params = inLayoutOrder (format(), *instance);

    const bool vst3 = format() == Format::vst3;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        auto* p = params[i];
        SCOPED_TRACE (e.id);
        ASSERT_NE (p, nullptr) << "the host does not see it";

        // For VST3 this also checks the order, since p was taken by position.
        EXPECT_EQ (p->getName (1024).toStdString(), e.name);

        const auto text = [this, p] (float normalised) { return hostText (format(), p, normalised); };
        switch (e.kind)
        {
            case Kind::floating:
                if (vst3)
                {
                    // The VST3 host shows the plugin's own value texts of the normalised value.
                    EXPECT_EQ (text (0.0f), e.minText);
                    EXPECT_EQ (text (1.0f), e.maxText);
                    // The middle and the defaults include values at unit boundaries ("1.00 kHz",
                    // "10.00 kHz"), which a skewed range only nearly maps back onto.
                    EXPECT_EQ (text (0.5f), e.midText);
                    EXPECT_EQ (text (p->getDefaultValue()), e.defText);
                }
                else
                {
                    // The LV2 host maps plain values linearly over the declared range and prints numbers.
                    const float tol = 1e-4f * (e.max - e.min);
                    EXPECT_NEAR (juce::String (text (0.0f)).getFloatValue(), e.min, tol);
                    EXPECT_NEAR (juce::String (text (1.0f)).getFloatValue(), e.max, tol);
                    EXPECT_NEAR (juce::String (text (p->getDefaultValue())).getFloatValue(), e.def, tol);
                }
                // The host's default is the declared one in its normalised form (ranges and skews).
                EXPECT_NEAR (p->getDefaultValue(), normalised (e, e.def, ! vst3), 1e-5f);
                EXPECT_TRUE (p->isAutomatable());
                break;

            case Kind::boolean:
            case Kind::choice:
            {
                EXPECT_TRUE (p->isDiscrete());
                if (! vst3) // VST3 knows no boolean flag, only a step count
                {
                    EXPECT_EQ (p->isBoolean(), e.kind == Kind::boolean);
                }
                ASSERT_EQ (p->getNumSteps(), (int) e.choices.size());
                const auto steps = (float) (e.choices.size() - 1);
                EXPECT_NEAR (p->getDefaultValue() * steps, e.def, 1e-4f);

                // What a host lists in its menu: the text at every step (for LV2 the bundle's scale
                // points, which must carry indices, not normalised positions).
                EXPECT_EQ (stepTexts (format(), p, e), e.choices);
                break;
            }
        }

        if (vst3) // JUCE's LV2 host treats every parameter as automatable
        {
            EXPECT_EQ (p->isAutomatable(), e.automatable);
        }
    }
}

TEST_P (Host, ThreeInstancesHaveDistinctIdsAndShareOneRegistry)
{
    std::unique_ptr<juce::AudioPluginInstance> inst[3];
    juce::int64 id[3] {};
    for (int k = 0; k < 3; ++k)
    {
        inst[k] = create();
        ASSERT_NE (inst[k], nullptr);
        prepare (*inst[k], 48000.0, 512);
        id[k] = instanceIdOf (format(), *inst[k]);
        EXPECT_GT (id[k], 0);
    }
    const std::set<juce::int64> ids (id, id + 3);
    EXPECT_EQ (ids.size(), 3u) << "every instance draws its own id";

    const auto idA = id[0];
    const auto idB = id[1];

    // A duplicated track: B's saved state loaded into a fourth instance. Its id is taken by B in
    // the module's registry, so the copy keeps a fresh id of its own.
    {
        juce::MemoryBlock stateB;
        inst[1]->getStateInformation (stateB);
        auto copy = create();
        ASSERT_NE (copy, nullptr);
        prepare (*copy, 48000.0, 512);
        const auto before = instanceIdOf (format(), *copy);
        copy->setStateInformation (stateB.getData(), (int) stateB.getSize());
        const auto after = instanceIdOf (format(), *copy);
        EXPECT_EQ (after, before) << "B's id must be seen as taken";
        EXPECT_NE (after, idB);
    }

    // A ducks under B through the registry's slots: A gets B as its Unmask target through a saved
    // state; C is the same but points at an id nobody holds. With the same signal everywhere, A
    // must come out quieter than C, which is only possible when A reads what B published.
    const auto link = [this] (juce::AudioPluginInstance& i, juce::int64 target)
    {
        juce::MemoryBlock hostState;
        i.getStateInformation (hostState);
        auto xml = pluginXml (format(), i);
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("unmask_target", juce::String (target));
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == "unmask_on")
                param->setAttribute ("value", 1.0);
        const auto newState = replacePluginState (format(), hostState, *xml);
        ASSERT_GT (newState.getSize(), 0u);
        i.setStateInformation (newState.getData(), (int) newState.getSize());
    };
    link (*inst[0], idB);
    juce::int64 nobody = idA ^ idB ^ 0x5a5a5a5a;
    if (nobody <= 0 || ids.count (nobody) > 0)
        nobody = 12345;
    link (*inst[2], nobody);

    auto xmlA = pluginXml (format(), *inst[0]);
    ASSERT_NE (xmlA, nullptr);
    EXPECT_EQ (xmlA->getStringAttribute ("unmask_target").getLargeIntValue(), idB);
    EXPECT_EQ (instanceIdOf (format(), *inst[0]), idA) << "loading its own state keeps the id";

    juce::AudioBuffer<float> source (2, 512), buffers[3] = { { 2, 512 }, { 2, 512 }, { 2, 512 } };
    juce::MidiBuffer midi;
    Signal signal (7, 48000.0);
    double inSum = 0.0, outSum[3] = {};
    for (int block = 0; block < 140; ++block)
    {
        signal.fill (source, 512);
        for (auto* order : { &buffers[1], &buffers[0], &buffers[2] })
        {
            order->makeCopyOf (source, true);
            inst[order - buffers]->processBlock (*order, midi);
        }
        if (block >= 90) // the cuts settle within a second
        {
            inSum += rms (source, 512);
            for (int k = 0; k < 3; ++k)
                outSum[k] += rms (buffers[k], 512);
        }
    }
    const double levelA = 20.0 * std::log10 (outSum[0] / inSum);
    const double levelC = 20.0 * std::log10 (outSum[2] / inSum);
    EXPECT_NEAR (levelC, 0.0, 0.1) << "no live target: the signal passes at unity";
    EXPECT_LT (levelA, -2.0) << "A must duck under B, which it can only see through the shared registry";
}

TEST_P (Host, RandomAutomationAtEveryRateAndBlockSizeGivesFiniteNormalOutput)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 1, 32, 441, 512, 4096 })
        {
            SCOPED_TRACE (std::to_string ((int) rate) + " Hz, block " + std::to_string (block));
            auto instance = create (rate, block);
            ASSERT_NE (instance, nullptr);
            prepare (*instance, rate, block);

            juce::Random rng ((juce::int64) rate * 7 + block);
            Signal signal ((juce::int64) rate + block, rate);
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;

            // Loud, then very quiet, then silent so the filters decay; a quarter second of audio,
            // less for the tiniest blocks, where the wrapper's cost per call dominates.
            const double seconds = block == 1 ? 0.05 : block < 441 ? 0.1 : 0.25;
            const int total = (int) (seconds * rate);
            const int changeEvery = std::max (1, (int) (0.02 * rate) / block);
            int done = 0, blocks = 0;
            std::string bad;
            while (done < total && bad.empty())
            {
                if (blocks++ % changeEvery == 0)
                    randomiseParameters (format(), *instance, rng);
                const float level = done < total / 2 ? 0.5f : done < total * 3 / 4 ? 1e-6f : 0.0f;
                signal.fill (buffer, block, level);
                instance->processBlock (buffer, midi);
                bad = findBadSample (buffer, block);
                done += block;
            }
            EXPECT_EQ (bad, "") << "after " << done << " samples";
            instance->releaseResources();
        }
}

TEST_P (Host, SavedStateRestoredIntoAFreshInstanceGivesSameValuesAndOutput)
{
    auto a = create();
    ASSERT_NE (a, nullptr);
    prepare (*a, 48000.0, 512);

    juce::Random rng (99);
    randomiseParameters (format(), *a, rng);
    randomiseParameters (format(), *a, rng);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    Signal warmUp (3, 48000.0);
    warmUp.fill (buffer, 512);
    a->processBlock (buffer, midi); // hands the host's changes to the plugin

    juce::MemoryBlock state;
    a->getStateInformation (state);

    auto b = create();
    ASSERT_NE (b, nullptr);
    prepare (*b, 48000.0, 512);
    b->setStateInformation (state.getData(), (int) state.getSize());
    b->processBlock (buffer, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // The plugin's own view of its values...
    auto xa = pluginXml (format(), *a);
    auto xb = pluginXml (format(), *b);
    ASSERT_NE (xa, nullptr);
    ASSERT_NE (xb, nullptr);
    int compared = 0;
    for (auto* pa : xa->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = pa->getStringAttribute ("id");
        auto* pb = xb->getChildByAttribute ("id", id);
        ASSERT_NE (pb, nullptr) << id;
        EXPECT_EQ (pa->getDoubleAttribute ("value"), pb->getDoubleAttribute ("value")) << id;
        ++compared;
    }
    EXPECT_EQ (compared, 136);

    // ...and the host's view of the restored instance: the plain values A saved, in the host's
    // normalised form (A's own host view still holds the raw values it sent, before the plugin
    // snapped them to their steps, so it is not the reference).
    const auto expected = expectedParameters();
    const auto hostB = inLayoutOrder (format(), *b);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        auto* saved = xa->getChildByAttribute ("id", juce::String (e.id));
        ASSERT_NE (saved, nullptr) << e.id;
        ASSERT_NE (hostB[i], nullptr) << e.id;
        const auto plain = (float) saved->getDoubleAttribute ("value");
        EXPECT_NEAR (hostB[i]->getValue(), normalised (e, plain, format() == Format::lv2), 1e-4f) << e.id;
    }

    // Both start from rest and get the same audio: the output must be the same.
    for (auto* i : { a.get(), b.get() })
    {
        i->releaseResources();
        prepare (*i, 48000.0, 512);
    }
    Signal sa (5, 48000.0), sb (5, 48000.0);
    juce::AudioBuffer<float> ba (2, 512), bb (2, 512);
    float worst = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        sa.fill (ba, 512);
        sb.fill (bb, 512);
        a->processBlock (ba, midi);
        b->processBlock (bb, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                worst = std::max (worst, std::abs (ba.getSample (c, i) - bb.getSample (c, i)));
    }
    EXPECT_EQ (worst, 0.0f);
}

TEST_P (Host, AcceptsMonoAndStereoAndRefusesOtherLayouts)
{
    using CS = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        CS in, out;
        bool accepted;
    };
    // LV2 bundles declare a fixed set of ports (the default stereo pair), so an LV2 host cannot
    // offer mono to the plugin; it is refused there by the host, not by the plugin.
    const bool lv2 = format() == Format::lv2;
    const Case cases[] = {
        { "mono", CS::mono(), CS::mono(), ! lv2 },
        { "stereo", CS::stereo(), CS::stereo(), true },
        { "mono in, stereo out", CS::mono(), CS::stereo(), false },
        { "stereo in, mono out", CS::stereo(), CS::mono(), false },
        { "LCR", CS::createLCR(), CS::createLCR(), false },
        { "quadraphonic", CS::quadraphonic(), CS::quadraphonic(), false },
        { "5.1", CS::create5point1(), CS::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto instance = create();
        ASSERT_NE (instance, nullptr);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted);
        EXPECT_EQ (instance->setBusesLayout (layout), c.accepted);
        if (! c.accepted)
            continue;

        const int channels = c.out.size();
        instance->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (channels, 512), input (channels, 512);
        juce::MidiBuffer midi;
        Signal signal (11, 48000.0);

        // At its defaults the strip passes the signal unchanged.
        signal.fill (input, 512);
        buffer.makeCopyOf (input);
        instance->processBlock (buffer, midi);
        float worst = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 512; ++i)
                worst = std::max (worst, std::abs (buffer.getSample (ch, i) - input.getSample (ch, i)));
        EXPECT_LT (worst, 1e-5f);

        // And with every module on it keeps working on this layout.
        juce::Random rng (21);
        for (int block = 0; block < 50; ++block)
        {
            randomiseParameters (format(), *instance, rng);
            signal.fill (buffer, 512);
            instance->processBlock (buffer, midi);
            ASSERT_EQ (findBadSample (buffer, 512), "");
        }
        instance->releaseResources();
    }
}

TEST_P (Host, EditorsOpenAndCloseWhileAudioRuns)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "hosted editors embed X windows; ctest runs this under xvfb-run";

    auto instance = create();
    ASSERT_NE (instance, nullptr);
    prepare (*instance, 48000.0, 512);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> badOutput { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        Signal signal (13, 48000.0);
        while (running.load())
        {
            signal.fill (buffer, 512);
            instance->processBlock (buffer, midi);
            if (! findBadSample (buffer, 512).empty())
                badOutput = true;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    for (int round = 0; round < 3; ++round)
    {
        // The plugin's own editor, as the host embeds it.
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            // On the desktop, so the host attaches the plugin's view and the plugin builds its editor.
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (150);

            // Closed the way a host closes it: hidden first, then the events still queued for it
            // are delivered (JUCE's X11 embedding posts callbacks that hold a raw pointer to the
            // embedding), and only then is it deleted.
            editor->setVisible (false);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            deliverPendingMessages();
        }
        EXPECT_EQ (instance->getActiveEditor(), nullptr);

        // A host's generic editor over the hosted parameters.
        {
            juce::GenericAudioProcessorEditor generic (*instance);
            generic.setSize (600, 400);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_FALSE (badOutput.load());
}

TEST_P (Host, EditorsOpenAtTheirDesignSizeAndKeepTheirLimitsAndRatio)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "hosted editors embed X windows; ctest runs this under xvfb-run";

    auto instance = create();
    ASSERT_NE (instance, nullptr);
    prepare (*instance, 48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    // Each size is waited for (up to a bound, on a loaded machine a resize can take long); the
    // checks then say which part of it is wrong.
    const auto sized = [&] (int w, int h) { return editor->getWidth() == w && editor->getHeight() == h; };
    EXPECT_TRUE (messages::pumpUntil ([&] { return editor->isShowing() && sized (1100, 760); }, 5000));
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 760);

    // Three quarters, twice and back to the design size: each is kept as asked.
    for (auto [w, h] : { std::pair { 825, 570 }, std::pair { 2200, 1520 }, std::pair { 1100, 760 } })
    {
        editor->setSize (w, h);
        EXPECT_TRUE (messages::pumpUntil ([&, w = w, h = h] { return sized (w, h); }, 5000));
        EXPECT_EQ (editor->getWidth(), w);
        EXPECT_EQ (editor->getHeight(), h);
    }

    // Sizes outside the limits or off the ratio. JUCE's VST3 host asks the plugin's constraint
    // before it resizes; its LV2 host tells the plugin the new size and does not read one back,
    // so there only the plugin's own window can hold the limits (it must survive the request).
    for (auto [w, h] : { std::pair { 500, 500 }, std::pair { 3000, 1000 }, std::pair { 900, 1400 } })
    {
        const int widthBefore = editor->getWidth();
        editor->setSize (w, h);
        if (GetParam() == Format::vst3)
        {
            // Every size asked for here is answered with another width than the one before.
            EXPECT_TRUE (messages::pumpUntil ([&] { return editor->getWidth() != widthBefore; }, 5000)) << w << " x " << h;
            const int width = editor->getWidth(), height = editor->getHeight();
            EXPECT_GE (width, 825) << w << " x " << h;
            EXPECT_LE (width, 2200) << w << " x " << h;
            EXPECT_NEAR ((double) width / (double) height, 1100.0 / 760.0, 0.005) << width << " x " << height;
        }
        else
        {
            messages::pumpUntil ([&, w = w, h = h] { return sized (w, h); }, 5000);
            deliverPendingMessages();
        }
    }

    editor->setVisible (false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    deliverPendingMessages();
    editor.reset();
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P (Formats, Host, testing::Values (Format::vst3, Format::lv2),
                          [] (const testing::TestParamInfo<Format>& format) { return std::string (formatName (format.param)); });

namespace
{
/** The hosted switches: polarity, the six modules, each band's two. */
std::vector<std::string> switchIds()
{
    std::vector<std::string> ids { "phase", "gate_on", "eq_on", "comp_on", "trans_on", "sat_on", "unmask_on" };
    for (int band = 1; band <= 8; ++band)
        for (const char* suffix : { "used", "on" })
            ids.push_back ("eq_b" + std::to_string (band) + "_" + suffix);
    return ids;
}

/** A silent block: delivers what the host wrote to the plugin, and (LV2) what the plugin reports back. */
void deliver (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}

/** What the host was told of each parameter's value, as the host's own parameters hear it: from
    the plugin's announcements (LV2 patch:Set, VST3 performEdit) and from the values the host reads
    back when the plugin asks it to (VST3 restartComponent). */
class ToldValues final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ToldValues (const std::map<std::string, juce::AudioProcessorParameter*>& byId)
    {
        for (const auto& [id, p] : byId)
        {
            ids[p->getParameterIndex()] = id;
            p->addListener (this);
            params.push_back (p);
        }
    }

    ~ToldValues() override
    {
        for (auto* p : params)
            p->removeListener (this);
    }

    void clear()
    {
        const juce::ScopedLock lock (mutex);
        told.clear();
    }

    /** The last value the host was told of each parameter since clear(). */
    std::map<std::string, float> last() const
    {
        const juce::ScopedLock lock (mutex);
        return told;
    }

private:
    void parameterValueChanged (int index, float value) override
    {
        const juce::ScopedLock lock (mutex);
        const auto it = ids.find (index);
        if (it != ids.end())
            told[it->second] = value;
    }

    void parameterGestureChanged (int, bool) override {}

    std::map<int, std::string> ids;
    std::vector<juce::AudioProcessorParameter*> params;
    juce::CriticalSection mutex;
    std::map<std::string, float> told;
};

float peak (const juce::AudioBuffer<float>& b)
{
    float p = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        p = std::max (p, b.getMagnitude (c, 0, b.getNumSamples()));
    return p;
}
} // namespace

TEST_P (Host, SwitchesHoldExactlyTheirSavedValueAfterARecall)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    prepare (*instance, 48000.0, 512);
    const auto byId = parametersById (format(), *instance);
    const auto switches = switchIds();
    ASSERT_EQ (switches.size(), 23u);

    // A project saved with every switch off, and one with every switch on.
    juce::MemoryBlock saved[2];
    for (int on = 0; on < 2; ++on)
    {
        for (const auto& id : switches)
            byId.at (id)->setValue ((float) on);
        deliver (*instance);
        instance->getStateInformation (saved[on]);
    }

    struct Case
    {
        float written;
        bool savedOn;
    };
    // The stray value on the saved side of the threshold is the one a recall used to leave alone.
    const Case cases[] = { { 0.3f, false }, { 0.7f, true }, { 0.3f, true }, { 0.7f, false } };
    ToldValues told (byId);
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("written " + std::to_string (c.written) + ", recalled " + (c.savedOn ? "on" : "off"));
        for (const auto& id : switches)
            byId.at (id)->setValue (c.written);
        deliver (*instance);

        // Everything the host hears from here on is the recall's doing.
        deliverPendingMessages();
        told.clear();
        const auto& state = saved[c.savedOn ? 1 : 0];
        instance->setStateInformation (state.getData(), (int) state.getSize());
        deliver (*instance);
        deliverPendingMessages();

        // A recall tells the host every value again, also those it left as they were, and a
        // switch's value is exactly the one saved.
        const auto heard = told.last();
        for (const auto& [id, p] : byId)
            EXPECT_EQ (heard.count (id), 1u) << id << ": the host was not told its value after the recall";
        for (const auto& id : switches)
        {
            const auto it = heard.find (id);
            if (it != heard.end())
                EXPECT_EQ (it->second, c.savedOn ? 1.0f : 0.0f) << id << ": the host was told another value than the one saved";
            EXPECT_EQ (byId.at (id)->getValue(), c.savedOn ? 1.0f : 0.0f) << id << ": the host reads what the plugin uses";
        }
    }
}

TEST_P (Host, NonFiniteHostValuesLeaveTheOutputAsTheClampedValuesWould)
{
    // Each non-finite value and what it stands for: NaN the default, the infinities the ends.
    struct Value
    {
        const char* what;
        float written;
        std::function<float (juce::AudioProcessorParameter*)> clamped;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Value values[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN(), [] (juce::AudioProcessorParameter* p) { return p->getDefaultValue(); } },
        { "+inf", inf, [] (juce::AudioProcessorParameter*) { return 1.0f; } },
        { "-inf", -inf, [] (juce::AudioProcessorParameter*) { return 0.0f; } },
    };

    for (const auto& v : values)
        for (const bool allAtOnce : { false, true })
        {
            SCOPED_TRACE (std::string (v.what) + (allAtOnce ? " to all at once" : " to one parameter at a time"));
            // Two instances on the same audio: one gets the non-finite values, the reference the
            // values they stand for, written at the same moments.
            auto tested = create();
            auto reference = create();
            ASSERT_NE (tested, nullptr);
            ASSERT_NE (reference, nullptr);
            prepare (*tested, 48000.0, 512);
            prepare (*reference, 48000.0, 512);
            const auto params = inLayoutOrder (format(), *tested);
            const auto refParams = inLayoutOrder (format(), *reference);

            // Every module on, so that every parameter is heard.
            const auto byId = parametersById (format(), *tested);
            const auto refById = parametersById (format(), *reference);
            for (const char* sw : { "gate_on", "eq_on", "comp_on", "trans_on", "sat_on", "unmask_on", "eq_b2_used", "eq_b7_used" })
            {
                byId.at (sw)->setValue (1.0f);
                refById.at (sw)->setValue (1.0f);
            }

            Signal signal (31, 48000.0);
            juce::AudioBuffer<float> input (2, 512), out (2, 512), refOut (2, 512);
            juce::MidiBuffer midi;
            std::string bad;
            float worstExcess = 0.0f;
            auto run = [&] (int blocks)
            {
                for (int b = 0; b < blocks && bad.empty(); ++b)
                {
                    signal.fill (input, 512);
                    out.makeCopyOf (input);
                    refOut.makeCopyOf (input);
                    tested->processBlock (out, midi);
                    reference->processBlock (refOut, midi);
                    bad = findBadSample (out, 512);
                    worstExcess = std::max (worstExcess, peak (out) - peak (refOut) * 1.001f - 1e-6f);
                }
            };
            run (2);

            // The LV2 describes switches and choices as booleans and integers, which cannot hold a
            // non-finite value: a host sends those as whole numbers (JUCE's LV2 host would convert
            // the float itself, which is undefined for NaN), so only its floats are written here.
            const auto canCarry = [this] (size_t k)
            { return format() == Format::vst3 || expectedParameters()[k].kind == Kind::floating; };

            const size_t count = params.size();
            for (size_t k = 0; k < count && bad.empty(); ++k)
            {
                ASSERT_NE (params[k], nullptr);
                if (! canCarry (k))
                    continue;
                params[k]->setValue (v.written);
                refParams[k]->setValue (v.clamped (refParams[k]));
                if (! allAtOnce)
                    run (1);
            }
            run (4);
            EXPECT_EQ (bad, "") << "the output must stay finite";
            EXPECT_LE (worstExcess, 0.0f) << "the output must not exceed what the clamped values give";

            // The host reads back what the plugin uses once it reads the plugin's values again:
            // a saved project recalled, then a block (LV2 reports with it).
            juce::MemoryBlock state;
            tested->getStateInformation (state);
            tested->setStateInformation (state.getData(), (int) state.getSize());
            deliver (*tested);
            for (size_t k = 0; k < count; ++k)
            {
                const float read = params[k]->getValue();
                ASSERT_TRUE (std::isfinite (read)) << expectedParameters()[k].id;
                EXPECT_NEAR (read, refParams[k]->getValue(), 1e-4f) << expectedParameters()[k].id;
            }
        }
}

namespace
{
/** The names in the hosted VST3's program lists, read through its IUnitInfo as a validator does. */
juce::StringArray vst3ProgramNames (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance.getExtensions (visitor);

    juce::StringArray names;
    Steinberg::Vst::IUnitInfo* units = nullptr;
    if (visitor.component == nullptr
        || visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units) != Steinberg::kResultOk
        || units == nullptr)
        return names;
    for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Steinberg::Vst::ProgramListInfo info {};
        if (units->getProgramListInfo (list, info) != Steinberg::kResultOk)
            continue;
        for (Steinberg::int32 k = 0; k < info.programCount; ++k)
        {
            Steinberg::Vst::String128 name {};
            if (units->getProgramName (info.id, k, name) == Steinberg::kResultOk)
                names.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
        }
    }
    units->release();
    return names;
}
} // namespace

TEST_P (Host, TheOneProgramHasAName)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    prepare (*instance, 48000.0, 512);
    // VST3: the wrapper's program list; LV2: the label of the bundle's one preset, read by lilv.
    if (format() == Format::vst3)
    {
        EXPECT_EQ (vst3ProgramNames (*instance).joinIntoString ("|"), "Standard");
    }
    else
    {
        ASSERT_EQ (instance->getNumPrograms(), 1);
        EXPECT_EQ (instance->getProgramName (0), "Standard");
    }

    // Choosing it keeps the plugin as it is: a host's program change is no recall of defaults.
    const auto byId = parametersById (format(), *instance);
    byId.at ("gate_on")->setValue (1.0f);
    deliver (*instance);
    instance->setCurrentProgram (0);
    deliver (*instance);
    EXPECT_EQ (byId.at ("gate_on")->getValue(), 1.0f);
}

namespace
{
/** Runs a Debian LV2 tool on the built bundle's folder alone and returns what it printed. */
juce::String runLv2Tool (const juce::StringArray& command)
{
    const auto folder = juce::File (ZARNHOLT_LV2_BUNDLE_DIR).getParentDirectory();
    // The child inherits the environment: LV2_PATH names only the build's bundle.
    setenv ("LV2_PATH", folder.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess tool;
    if (! tool.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    auto out = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (20000);
    unsetenv ("LV2_PATH");
    return out;
}
} // namespace

TEST (HostLv2Description, NamesTheMakersPageAndItsOneProgram)
{
    if (! juce::File ("/usr/bin/lv2info").existsAsFile())
        GTEST_SKIP() << "lv2info (Debian lilv-utils, in scripts/packages.txt) is not installed";

    const auto info = runLv2Tool ({ "/usr/bin/lv2info", "https://oskelwerk.de/plugins/zarnholt" });
    ASSERT_TRUE (info.contains ("Zarnholt")) << info;

    juce::StringArray lines;
    lines.addLines (info);
    auto field = [&] (const char* label)
    {
        for (const auto& line : lines)
            if (line.upToFirstOccurrenceOf (":", false, false).trim() == label)
                return line.fromFirstOccurrenceOf (":", false, false).trim();
        return juce::String();
    };

    EXPECT_EQ (field ("Author"), "Oskel Werk");
    // The page the editor header's link opens, not the description file itself.
    EXPECT_EQ (field ("Author Homepage"), "https://oskelwerk.de");
    // The maker gives no e-mail address: none is named (an empty one is the description file).
    EXPECT_EQ (field ("Author Email"), "");
    for (const auto& line : lines)
        if (line.trim().startsWith ("Author"))
            EXPECT_FALSE (line.contains ("file:")) << line;

    // The one program as the bundle describes it: a preset with a label.
    juce::StringArray presets;
    presets.addLines (info.fromFirstOccurrenceOf ("Presets:", false, false).upToFirstOccurrenceOf ("\n\n", false, false));
    presets.trim();
    presets.removeEmptyStrings();
    EXPECT_EQ (presets.joinIntoString ("|"), "Standard") << info;
}
