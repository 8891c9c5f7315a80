// The processor's signal path: slicing, transparency at defaults, input and output stages,
// non-finite input and processing before the first prepare.

#include "engine/VelkProcessor.h"
#include "tests/support/Prepared.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// The 30 ms ramps come to whole sample counts at all three rates: 1323, 1440 and 2880.
const double kRates[] = { 44100.0, 48000.0, 96000.0 };

// The processor is prepared with its defaults, so parameters a test sets afterwards arrive as
// changes to a running processor and the output stage ramps towards them. Tests that need a value
// in force from the first sample build the processor themselves and set it before rig::prepare.
std::unique_ptr<VelkProcessor> makeProcessor (double rate = 48000.0)
{
    auto p = std::make_unique<VelkProcessor>();
    rig::prepare (*p, rate, 512);
    return p;
}

// The samples depend only on the arguments, so a test can call this again with the same seed to
// get its input back instead of keeping a copy. Values lie within plus or minus level.
juce::AudioBuffer<float> noise (int channels, int n, int seed, float level = 0.5f)
{
    juce::Random rnd (seed);
    juce::AudioBuffer<float> b (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, level * (2.0f * rnd.nextFloat() - 1.0f));
    return b;
}

/** Feeds the buffer to the processor in host blocks whose sizes come from nextSize. */
void processInBlocks (VelkProcessor& p, juce::AudioBuffer<float>& buffer, const std::function<int()>& nextSize)
{
    juce::MidiBuffer midi;
    for (int pos = 0; pos < buffer.getNumSamples();)
    {
        // The last block is cut to what is left: 9000 samples in blocks of 4096 become 4096, 4096
        // and 808. nextSize must return at least 1, or pos stops advancing and the loop does not
        // end.
        const int n = std::min (nextSize(), buffer.getNumSamples() - pos);
        // This buffer refers to the caller's memory at pos and copies nothing, so the processor's
        // output replaces the input in place.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos, n);
        p.processBlock (block, midi);
        pos += n;
    }
}

void processAll (VelkProcessor& p, juce::AudioBuffer<float>& buffer)
{
    processInBlocks (p, buffer, [] { return 512; });
}

// The comparison is exact, with no tolerance, and a NaN fails it even against another NaN. Only
// the first channels are compared, which lets a test leave out the ones beyond stereo; b must be
// at least as long as a.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
{
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}

// Values are in plain units, such as 900 for a frequency, and bandId joins the band number and the
// suffix into the parameter id. Parameters not listed keep their current value.
void setBand (VelkProcessor& p, int band, std::initializer_list<std::pair<const char*, float>> values)
{
    for (const auto& [suffix, value] : values)
        p.setParam (VelkProcessor::bandId (band, suffix), value);
}

struct Cutting
{
    const char* name;
    // Called once per host block. The function may carry state, so two runs with the same Cutting
    // need not get the same sizes.
    std::function<int()> sizes;
};

std::vector<Cutting> cuttings()
{
    // The generator is shared because std::function copies its target: copies of the lambda must
    // advance one sequence, and it has to live on after this function returns. The fixed seed
    // makes a failure repeatable.
    auto rnd = std::make_shared<juce::Random> (42);
    std::vector<Cutting> c;
    // 511, 512 and 513 sit on both sides of the internal slice length, 1 and 7 are far below it,
    // and 1000 and 4096 need several slices.
    for (int n : { 1, 7, 511, 512, 513, 1000, 4096 })
        c.push_back ({ "fixed", [n] { return n; } });
    // nextInt (3000) gives 0 to 2999, so the added 1 rules out an empty block.
    c.push_back ({ "random", [rnd] { return 1 + rnd->nextInt (3000); } });
    return c;
}
} // namespace

// ---------------------------------------------------------------------------------------------

TEST (SignalPath, DefaultsAreBitTransparentForAnyBlockPatternAndRate)
{
    for (double rate : kRates)
    {
        for (const auto& cut : cuttings())
        {
            for (int channels : { 2, 1 })
            {
                // A new processor for every combination keeps filter or ramp state of one run out
                // of the next.
                auto p = makeProcessor (rate);
                const auto input = noise (channels, 9000, 3);
                // Processing overwrites its buffer, so the input is kept apart for the comparison.
                auto x = input;
                processInBlocks (*p, x, cut.sizes);
                EXPECT_TRUE (sameSamples (x, input, channels)) << cut.name << " " << rate << " Hz, " << channels << " channels";
            }
        }
    }
}

TEST (SignalPath, EqualiserOutputDoesNotDependOnHostBlockSizes)
{
    for (double rate : kRates)
    {
        // Declared per rate, because the filters give different output at each rate. The first
        // cutting, blocks of one sample, fills it and the others are held against it.
        juce::AudioBuffer<float> reference;
        for (const auto& cut : cuttings())
        {
            auto p = makeProcessor (rate);
            // A negative range with a threshold makes this band react to the signal level, so its
            // level detection must be as independent of the block size as the filters are.
            setBand (*p, 0, { { "used", 1 }, { "type", eq::bell }, { "freq", 900 }, { "gain", 8 }, { "q", 2 }, { "range", -6 }, { "thresh", -30 } });
            setBand (*p, 3, { { "used", 1 }, { "type", eq::lowCut }, { "freq", 120 }, { "slope", 5 } });
            setBand (*p, 5, { { "used", 1 }, { "type", eq::highShelf }, { "freq", 6000 }, { "gain", -5 }, { "place", eq::side } });
            auto x = noise (2, 9000, 8);
            processInBlocks (*p, x, cut.sizes);
            // An empty reference marks the first cutting. Without the check in this branch, an
            // equaliser that did nothing would pass the whole test.
            if (reference.getNumSamples() == 0)
            {
                reference = x;
                EXPECT_FALSE (sameSamples (x, noise (2, 9000, 8), 2)); // the bands did act
            }
            else
            {
                EXPECT_TRUE (sameSamples (x, reference, 2)) << rate << " Hz";
            }
        }
    }
}

TEST (SignalPath, EmptyBlocksChangeNothingAndExtraChannelsComeBackSilent)
{
    auto p = makeProcessor();
    juce::MidiBuffer midi;
    auto& registry = mix::Registry::get();

    // Something heard in a listening period of both assistants; then both start a new one.
    registry.startListening();
    p->startTrackListening();
    // 14400 samples are 0.3 s at 48 kHz, and noise of level 0.5 peaks close to -6 dB, which is
    // what the two limits below rely on.
    auto heard = noise (2, 14400, 4);
    p->processBlock (heard, midi);
    const float heardSeconds = p->getTrackActiveSeconds();
    const float heardPeak = p->getMixAnalysis().peakDb.load();
    ASSERT_GT (heardSeconds, 0.2f);
    ASSERT_GT (heardPeak, -10.0f);
    // This second start must leave the old measurements in place until a block with samples
    // arrives; the empty blocks below check exactly that.
    registry.startListening();
    p->startTrackListening();

    // A marker value: a slice of silence would lower it by 1.5 dB and a louder one would raise it,
    // so finding it unchanged shows that no slice ran.
    p->meters.inPeakHold.store (-50.0f);
    juce::AudioBuffer<float> noChannels (0, 256);
    juce::AudioBuffer<float> noSamples (2, 0);
    p->processBlock (noChannels, midi);
    p->processBlock (noSamples, midi);
    EXPECT_EQ (p->meters.inPeakHold.load(), -50.0f);
    EXPECT_EQ (p->getTrackActiveSeconds(), heardSeconds) << "not even the restart of the measurements ran";
    EXPECT_EQ (p->getMixAnalysis().peakDb.load(), heardPeak);
    // The scope still holds exactly the samples of the first block, so the empty blocks added
    // none.
    EXPECT_EQ (p->inputScope.getNumReady(), 14400);

    // The first real block restarts both for the new periods.
    const auto input = noise (4, 700, 5, 0.05f);
    auto x = input;
    p->processBlock (x, midi);
    p->stopTrackListening();
    registry.stopListening();
    // 700 samples hold one full measuring block of 480 samples; the remaining 220 are not counted
    // yet.
    EXPECT_FLOAT_EQ (p->getTrackActiveSeconds(), 0.01f) << "one 10 ms block of the new period";
    EXPECT_LT (p->getMixAnalysis().peakDb.load(), -20.0f) << "the peak of the new period only";
    EXPECT_TRUE (sameSamples (x, input, 2));
    // Channels 2 and 3 went in with noise, so silence here means the processor cleared them and
    // did not just leave them alone.
    for (int c = 2; c < 4; ++c)
        for (int i = 0; i < 700; ++i)
            ASSERT_EQ (x.getSample (c, i), 0.0f) << "channel " << c << " sample " << i;
}

TEST (SignalPath, HostBlocksAreCutIntoSlicesOf512)
{
    // Each slice lowers the input peak hold by 1.5 dB on silence, so the fall counts the slices.
    struct Case { int block; float fall; };
    // The fall is 1.5 dB times the block length divided by 512, rounded up: 1025 samples need
    // three slices, hence 4.5 dB, and 4096 need eight, hence 12 dB.
    const Case cases[] = { { 1, 1.5f }, { 511, 1.5f }, { 512, 1.5f }, { 513, 3.0f }, { 1000, 3.0f }, { 1025, 4.5f }, { 4096, 12.0f } };
    auto p = makeProcessor();
    juce::MidiBuffer midi;
    for (const auto& c : cases)
    {
        // The hold is set again for each case, so the falls do not add up and stay far from the
        // -120 dB floor.
        p->meters.inPeakHold.store (-20.0f);
        juce::AudioBuffer<float> silence (2, c.block);
        silence.clear();
        p->processBlock (silence, midi);
        EXPECT_FLOAT_EQ (p->meters.inPeakHold.load(), -20.0f - c.fall) << c.block;
        EXPECT_EQ (p->meters.inPeakNow.load(), -120.0f);
        EXPECT_EQ (p->meters.outPeakHold.load(), -120.0f);
    }

    // The hold never falls below -120 dB; a loud slice raises it at once.
    p->meters.inPeakHold.store (-119.0f);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    p->processBlock (silence, midi);
    EXPECT_EQ (p->meters.inPeakHold.load(), -120.0f);
    juce::AudioBuffer<float> loud (2, 64);
    loud.clear();
    // A negative sample on the second channel shows that the meter takes the absolute value and
    // looks at both channels: 0.5 is -6.0206 dB.
    loud.setSample (1, 10, -0.5f);
    p->processBlock (loud, midi);
    EXPECT_NEAR (p->meters.inPeakHold.load(), -6.0206f, 1e-4f);
    EXPECT_NEAR (p->meters.inPeakNow.load(), -6.0206f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// Input and output stages.

TEST (SignalPath, OutputStageMatchesItsClosedFormAfterTheRamps)
{
    const int settle = 2400; // 50 ms at 48 kHz, past the 30 ms ramps
    for (float pan : { -100.0f, 0.0f, 100.0f })
    {
        for (float width : { 0.0f, 100.0f, 200.0f })
        {
            for (bool invert : { false, true })
            {
                auto p = makeProcessor();
                p->setParam ("pan", pan);
                p->setParam ("width", width);
                p->setParam ("phase", invert ? 1.0f : 0.0f);
                p->setParam ("out_gain", -3.0f);

                // This block only runs the ramps out. The next call continues on the same
                // processor, so all of its 1024 samples see the final gains.
                auto warm = noise (2, settle, 1);
                processAll (*p, warm);
                const auto input = noise (2, 1024, 2);
                auto x = input;
                processAll (*p, x);

                // Mid/side with the width on the side, pan attenuating the opposite side linearly.
                const double q = (double) pan / 100.0, w = (double) width / 100.0, g = std::pow (10.0, -3.0 / 20.0) * (invert ? -1.0 : 1.0);
                // At pan 100, q is 1, so a is 0 and the left side is silent while b stays 1. At
                // pan 0 both factors are 1, so the centre has no attenuation.
                const double a = q > 0 ? 1 - q : 1, b = q < 0 ? 1 + q : 1;
                for (int i = 0; i < 1024; ++i)
                {
                    const double l = (double) input.getSample (0, i), r = (double) input.getSample (1, i);
                    const double m = (l + r) / 2, s = (l - r) / 2;
                    // With width 200, w is 2: an input of l = 0.4 and r = 0 gives m = s = 0.2, so
                    // before pan and gain the left is 0.6 and the right -0.2.
                    const double el = a * g * (m + w * s), er = b * g * (m - w * s);
                    ASSERT_NEAR (x.getSample (0, i), el, 1e-6) << "pan " << pan << " width " << width << " invert " << invert << " at " << i;
                    ASSERT_NEAR (x.getSample (1, i), er, 1e-6) << "pan " << pan << " width " << width << " invert " << invert << " at " << i;
                }
            }
        }
    }
}

TEST (SignalPath, OutputRampsTake30Milliseconds)
{
    for (double rate : kRates)
    {
        auto p = makeProcessor (rate);
        // Set after prepare, so the width starts from its default and has to ramp; set earlier,
        // there would be no ramp to measure.
        p->setParam ("width", 0.0f);
        const int steps = (int) std::floor (0.03 * rate);
        juce::AudioBuffer<float> x (2, steps + 100);
        for (int i = 0; i < x.getNumSamples(); ++i)
        {
            x.setSample (0, i, 1.0f);
            x.setSample (1, i, 0.0f);
        }
        processAll (*p, x);
        // L = M + w S with M = S = 0.5 and w falling linearly from 1 to 0 over the ramp.
        for (int i : { 0, steps / 4, steps / 2, steps - 2, steps - 1, steps, steps + 99 })
        {
            // The first sample already carries one step, hence i + 1, and w reaches 0 at i = steps
            // - 1. At 48 kHz, i = 360 gives w = 1 - 361 / 1440 = 0.7493 and a left sample of
            // 0.8747.
            const double w = std::max (1.0 - (i + 1.0) / steps, 0.0);
            EXPECT_NEAR (x.getSample (0, i), 0.5 + 0.5 * w, 1e-4) << rate << " at " << i;
            EXPECT_NEAR (x.getSample (1, i), 0.5 - 0.5 * w, 1e-4) << rate << " at " << i;
        }
    }
}

TEST (SignalPath, MonoPassesWithTheOutputGainOnly)
{
    auto p = std::make_unique<VelkProcessor>();
    // In stereo, this pan would silence the left channel and zero width would fold the signal to
    // mono. A single channel has to ignore both.
    p->setParam ("pan", 100.0f);
    p->setParam ("width", 0.0f);
    p->setParam ("out_gain", 6.0f);
    // Preparing after the parameters are set puts the gain in force at once, which is why the
    // comparison can start at sample 0.
    rig::prepare (*p, 48000.0, 512);
    const auto input = noise (1, 4000, 4);
    auto x = input;
    processAll (*p, x);
    const double g = std::pow (10.0, 6.0 / 20.0);
    for (int i = 0; i < 4000; ++i)
        ASSERT_NEAR (x.getSample (0, i), g * (double) input.getSample (0, i), 1e-6) << i;
}

TEST (SignalPath, InputGainAndPolarity)
{
    auto p = std::make_unique<VelkProcessor>();
    p->setParam ("in_gain", -12.0f);
    p->setParam ("phase", 1.0f);
    rig::prepare (*p, 48000.0, 512);
    const auto input = noise (2, 2000, 6);
    auto x = input;
    processAll (*p, x);
    // Gain and polarity make one factor, about -0.2512. Both channels must get it from the first
    // sample, as the values were set before prepare.
    const double g = -std::pow (10.0, -12.0 / 20.0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2000; ++i)
            ASSERT_NEAR (x.getSample (c, i), g * (double) input.getSample (c, i), 1e-6) << c << " " << i;
}

// ---------------------------------------------------------------------------------------------
// Robustness.

namespace
{
void activeEqualiser (VelkProcessor& p)
{
    // The low threshold and non-zero range make the band's dynamic gain move on the test noise,
    // which the band meter checks need.
    setBand (p, 0, { { "used", 1 }, { "type", eq::bell }, { "freq", 1000 }, { "gain", 12 }, { "q", 4 }, { "range", 6 }, { "thresh", -40 } });
    setBand (p, 1, { { "used", 1 }, { "type", eq::lowCut }, { "freq", 80 }, { "slope", 5 } });
    setBand (p, 2, { { "used", 1 }, { "type", eq::highCut }, { "freq", 9000 }, { "slope", 2 }, { "place", eq::mid } });
}
} // namespace

TEST (SignalPath, NonFiniteInputIsReplacedBySilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Index and value of each bad sample; the channel is the index modulo 2, so 700 and 701 strike
    // left and right one sample apart.
    const std::pair<int, float> bad[] = { { 3, nan }, { 700, inf }, { 701, -inf }, { 1500, nan }, { 3000, inf } };

    auto poisoned = noise (2, 6000, 10);
    auto clean = poisoned;
    for (const auto& [at, v] : bad)
    {
        poisoned.setSample (at % 2, at, v);
        // Only the struck channel gets the zero. The other channel's sample at that index must
        // pass as it is.
        clean.setSample (at % 2, at, 0.0f);
    }

    auto p = makeProcessor();
    auto q = makeProcessor();
    activeEqualiser (*p);
    activeEqualiser (*q);
    processInBlocks (*p, poisoned, [] { return 333; });
    processInBlocks (*q, clean, [] { return 333; });

    // Exact equality shows that the replacement happens before the filters: a NaN in a recursive
    // filter's state would spoil the samples after it as well.
    EXPECT_TRUE (sameSamples (poisoned, clean, 2));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6000; ++i)
            ASSERT_TRUE (std::isfinite (poisoned.getSample (c, i))) << c << " " << i;
    EXPECT_TRUE (std::isfinite (p->meters.inPeakHold.load()));
    EXPECT_TRUE (std::isfinite (p->meters.outPeakHold.load()));
    EXPECT_TRUE (std::isfinite (p->meters.eqBandDynDb[0].load()));
}

TEST (SignalPath, ProcessingBeforePrepareWorksAsIfPreparedAt48k)
{
    // Never prepared: saturation is asked for but skipped (no oversampler yet).
    auto unprepared = std::make_unique<VelkProcessor>();
    activeEqualiser (*unprepared);
    unprepared->setParam ("sat_on", 1.0f);

    auto prepared = makeProcessor (48000.0);
    activeEqualiser (*prepared);

    auto a = noise (2, 5000, 12);
    auto b = a;
    // No prepare has run here, so the processor must set itself up for 48 kHz to match the
    // prepared one sample for sample.
    processAll (*unprepared, a);
    processAll (*prepared, b);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5000; ++i)
            ASSERT_TRUE (std::isfinite (a.getSample (c, i))) << c << " " << i;
    EXPECT_TRUE (sameSamples (a, b, 2));
    // Two processors that both passed the input through would also agree, so the output must
    // differ from the input too.
    EXPECT_FALSE (sameSamples (a, noise (2, 5000, 12), 2));
}

TEST (SignalPath, EqualiserOffPassesUnchangedAndClearsTheBandMeters)
{
    auto p = makeProcessor();
    activeEqualiser (*p);
    auto x = noise (2, 4096, 13);
    processAll (*p, x);
    // The meter must first have moved, or finding it at 0 later would prove nothing.
    EXPECT_GT (p->meters.eqBandDynDb[0].load(), 0.0f);

    p->setParam ("eq_on", 0.0f);
    const auto input = noise (2, 2048, 14);
    x = input;
    processInBlocks (*p, x, [] { return 100; });
    // Filters still hold state from the first run when the equaliser goes off, yet the output must
    // equal the input from the first sample, with no tail or fade.
    EXPECT_TRUE (sameSamples (x, input, 2));
    for (int b = 0; b < kEqBands; ++b)
        EXPECT_EQ (p->meters.eqBandDynDb[b].load(), 0.0f) << b;
}

TEST (SignalPath, HugeFiniteInputStaysFiniteThroughEveryGain)
{
    // Finite host samples near the float limit, with every module on and every gain at its top,
    // would overflow to infinity inside the chain unless the input is limited first.
    auto p = makeProcessor();
    for (const auto& [id, v] : std::initializer_list<std::pair<const char*, float>> {
             { "in_gain", 24.0f }, { "out_gain", 24.0f }, { "gate_on", 1.0f }, { "comp_on", 1.0f },
             { "comp_makeup", 24.0f }, { "comp_ratio", 1.0f }, { "trans_on", 1.0f }, { "trans_attack", 100.0f },
             { "sat_on", 1.0f }, { "sat_drive", 30.0f }, { "unmask_on", 1.0f } })
        p->setParam (id, v);
    for (int b = 0; b < 2; ++b)
    {
        p->setParam (VelkProcessor::bandId (b, "used"), 1.0f);
        p->setParam (VelkProcessor::bandId (b, "freq"), b == 0 ? 1000.0f : 8000.0f);
        p->setParam (VelkProcessor::bandId (b, "gain"), 30.0f);
        p->setParam (VelkProcessor::bandId (b, "range"), 30.0f);
        p->setParam (VelkProcessor::bandId (b, "thresh"), -80.0f);
    }

    auto buffer = noise (2, 4096, 21, 1.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, buffer.getSample (c, i) >= 0.0f ? 3.0e38f : -3.0e38f);

    processInBlocks (*p, buffer, [] { return 512; });

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << c << " " << i;
    EXPECT_TRUE (std::isfinite (p->meters.outShortTerm.load()));
}
