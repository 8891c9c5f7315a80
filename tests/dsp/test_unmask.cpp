#include "engine/VelkProcessor.h"
#include "tests/support/Prepared.h"
#include "engine/dsp/Unmask.h"
#include "tests/support/EachBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

/** Band centres as the textbook half-octave series, independent of the code's own table. */
double centre (int band) { return 62.5 * std::pow (2.0, band / 2.0); }

/** A running sum of sines; each call continues where the previous one stopped. */
struct Tones
{
    double sampleRate = 48000.0;
    std::vector<std::pair<double, double>> parts; // frequency, amplitude
    long long n = 0;

    void fill (float* out, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i, ++n)
        {
            double x = 0.0;
            for (auto [f, a] : parts)
                x += a * std::sin (2.0 * kPi * f * (double) n / sampleRate);
            out[i] = (float) x;
        }
    }
};

std::vector<float> levels (float value)
{
    return std::vector<float> (16, value);
}

/** Runs a ducker over a tone signal in host blocks of the given size; returns the processed signal. */
std::vector<float> runDucker (um::Ducker& d, Tones& tones, double seconds, const float* target,
                              const um::Settings& s, bool enabled, int blockSize = 512)
{
    const int total = (int) (seconds * tones.sampleRate);
    std::vector<float> out ((size_t) total);
    tones.fill (out.data(), total);
    for (int start = 0; start < total; start += blockSize)
        d.process (out.data() + start, nullptr, std::min (blockSize, total - start), target, s, enabled);
    return out;
}

/** Level in dB of the component at frequency f (one bin of a Hann-windowed DFT). */
double toneDb (const float* x, int n, double f, double sampleRate)
{
    std::complex<double> acc;
    for (int i = 0; i < n; ++i)
    {
        const double hann = 0.5 - 0.5 * std::cos (2.0 * kPi * i / n);
        acc += hann * (double) x[i] * std::polar (1.0, -2.0 * kPi * f * i / sampleRate);
    }
    return 20.0 * std::log10 (4.0 * std::abs (acc) / n);
}
} // namespace

//==============================================================================
/** Runs once for every build of the hot loops. */
class UnmaskDucker : public EachBuild
{
};

// Own band levels: a band-pass of Q 2.9 at each centre, then a 5 ms / 120 ms power follower,
// read +3 dB. The reference takes the band-pass's analytic magnitude (bilinear, prewarped at the
// centre) and runs the follower on the squared sine, so it shares no filter code with the stage.
TEST_P (UnmaskDucker, BandLevelsFollowBandPassAndPowerFollower)
{
    struct Case { double sampleRate; double toneHz; double amplitude; };
    const Case cases[] = { { 48000.0, 1000.0, 0.5 }, { 44100.0, 250.0, 0.1 }, { 96000.0, 5000.0, 0.8 } };

    for (const auto& c : cases)
    {
        um::Ducker d;
        d.prepare (c.sampleRate);
        Tones tones { c.sampleRate, { { c.toneHz, c.amplitude } } };
        um::Settings s;

        const int total = (int) (0.6 * c.sampleRate) / 32 * 32;
        std::vector<float> x ((size_t) total);
        tones.fill (x.data(), total);


        // One pass of the stage, reading its own levels at the end of every 32 samples.
        double measured[16] {};
        int reads = 0;
        const int tail = total - (int) (0.1 * c.sampleRate);
        for (int start = 0; start < total; start += 32)
        {
            d.process (x.data() + start, nullptr, 32, nullptr, s, true);
            if (start + 32 > tail)
            {
                for (int b = 0; b < 16; ++b)
                    measured[b] += (double) d.ownDb[b];
                ++reads;
            }
        }

        const double atk = std::exp (-1.0 / (0.005 * c.sampleRate));
        const double rel = std::exp (-1.0 / (0.12 * c.sampleRate));

        for (int band = 0; band < 16; ++band)
        {
            const double fc = std::max (std::min (centre (band), 0.45 * c.sampleRate), 5.0);
            const double k = 1.0 / 2.9;
            const std::complex<double> sj (0.0, std::tan (kPi * c.toneHz / c.sampleRate) / std::tan (kPi * fc / c.sampleRate));
            const double mag = std::abs (k * sj / (sj * sj + k * sj + 1.0));

            // The follower over the sampled squared sine, read at the same instants.
            double env = 0.0, refSum = 0.0;
            for (int i = 0; i < total; ++i)
            {
                const double y = mag * c.amplitude * std::sin (2.0 * kPi * c.toneHz * i / c.sampleRate);
                const double p = y * y;
                env = p + (env - p) * (p > env ? atk : rel);
                if ((i + 1) % 32 == 0 && i + 1 > tail)
                    refSum += 10.0 * std::log10 (std::max (env, 1e-12)) + 3.0;
            }
            EXPECT_NEAR (measured[band] / reads, refSum / reads, 0.25)
                << "rate " << c.sampleRate << " tone " << c.toneHz << " band " << band;
        }
    }
}

// The wanted cut per band: half the excess of own level plus out_gain over the target's level
// minus the sensitivity, capped at the amount, only for target bands above -65 dB and within
// 30 dB of the target's loudest band, only inside unmask_low..unmask_high and below 0.45 fs.
TEST_P (UnmaskDucker, WantedCutFollowsTheRules)
{
    struct Case
    {
        const char* name;
        double sampleRate = 48000.0;
        int band = 8;               // the tone sits at this band's centre
        double toneHz = 0.0;        // 0: the band's centre
        bool relative = true;       // target relative to the own level, else absolute dB
        float target = 0.0f;
        int otherBand = -1;         // a second target band and its level
        float otherLevel = -100.0f;
        float amount = 12.0f, sens = 0.0f, outGain = 0.0f, low = 40.0f, high = 16000.0f;
        float expected = 0.0f;
    };

    std::vector<Case> cases;
    auto add = [&] (const char* name, auto&& edit) { Case c; c.name = name; edit (c); cases.push_back (c); };
    add ("8 dB over: half the excess", [] (Case& c) { c.target = -8.0f; c.expected = -4.0f; });
    add ("capped at the amount", [] (Case& c) { c.target = -20.0f; c.amount = 3.0f; c.expected = -3.0f; });
    add ("sensitivity 50 % moves the target 10 dB down", [] (Case& c) { c.target = 2.0f; c.sens = 50.0f; c.expected = -4.0f; });
    add ("out_gain counts with the own level", [] (Case& c) { c.target = 0.0f; c.outGain = 6.0f; c.expected = -3.0f; });
    add ("below the target: no cut", [] (Case& c) { c.target = 3.0f; });
    add ("amount 0 never cuts", [] (Case& c) { c.target = -20.0f; c.amount = 0.0f; });
    add ("target at -65 dB is ignored", [] (Case& c) { c.relative = false; c.target = -65.0f; });
    add ("target at -64 dB counts", [] (Case& c) { c.relative = false; c.target = -64.0f; c.amount = 5.0f; c.expected = -5.0f; });
    add ("30 dB under the loudest target band is ignored",
         [] (Case& c) { c.relative = false; c.target = -40.0f; c.otherBand = 2; c.otherLevel = -10.0f; });
    add ("just within 30 dB counts",
         [] (Case& c) { c.relative = false; c.target = -39.5f; c.otherBand = 2; c.otherLevel = -10.0f; c.amount = 6.0f; c.expected = -6.0f; });
    add ("below unmask_low", [] (Case& c) { c.target = -20.0f; c.low = 1200.0f; });
    add ("unmask_low at the centre counts", [] (Case& c) { c.target = -20.0f; c.low = 1000.0f; c.amount = 2.0f; c.expected = -2.0f; });
    add ("above unmask_high", [] (Case& c) { c.band = 9; c.target = -20.0f; c.high = 1000.0f; });
    add ("below 0.45 fs counts", [] (Case& c) { c.sampleRate = 16000.0; c.band = 13; c.target = -20.0f; c.amount = 4.0f; c.expected = -4.0f; });
    add ("at or above 0.45 fs never cuts", [] (Case& c) { c.sampleRate = 16000.0; c.band = 14; c.toneHz = 7000.0; c.target = -20.0f; });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double toneHz = c.toneHz > 0.0 ? c.toneHz : centre (c.band);

        // The own level of the tone in its band, measured by the stage itself without a target.
        um::Settings s;
        s.amount = c.amount;
        s.sensitivity = c.sens / 100.0f;
        s.outGain = c.outGain;
        s.low = c.low;
        s.high = c.high;
        s.speed = 20.0f;

        um::Ducker probe;
        probe.prepare (c.sampleRate);
        Tones probeTone { c.sampleRate, { { toneHz, 0.4 } } };
        runDucker (probe, probeTone, 0.5, nullptr, um::Settings {}, true);
        const float own = probe.ownDb[c.band];
        ASSERT_GT (own, -20.0f);

        auto target = levels (-100.0f);
        target[(size_t) c.band] = c.relative ? own + c.target : c.target;
        if (c.otherBand >= 0)
            target[(size_t) c.otherBand] = c.otherLevel;

        um::Ducker d;
        d.prepare (c.sampleRate);
        Tones tone { c.sampleRate, { { toneHz, 0.4 } } };
        runDucker (d, tone, 0.8, target.data(), s, true);

        for (int b = 0; b < 16; ++b)
        {
            const float want = b == c.band ? c.expected : 0.0f;
            EXPECT_NEAR (d.wantDb[b], want, 0.2f) << "band " << b;
            EXPECT_LE (d.wantDb[b], 0.0f) << "band " << b;
            EXPECT_GE (d.wantDb[b], -std::max (c.amount, 0.0f) - 1e-4f) << "band " << b;
        }
        EXPECT_NEAR (d.ownDb[c.band], own + c.outGain, 0.3f);
    }
}

// The bells realise the wanted cuts: a lone band is lowered by exactly its cut (a bell's gain at
// its centre), neighbouring cuts share the work so that each centre gets about its cut, and no
// frequency is ever raised.
TEST_P (UnmaskDucker, BellsRealiseTheWantedCutsWithoutBoosting)
{
    const double sr = 48000.0;
    um::Settings s;
    s.amount = 12.0f;
    s.sensitivity = 0.0f;
    s.speed = 20.0f;
    s.low = 40.0f;
    s.high = 16000.0f;

    struct Case { const char* name; std::vector<int> cutBands; std::vector<float> excess; };
    const Case cases[] = {
        { "one band", { 8 }, { 10.0f } },
        { "three adjacent bands", { 6, 7, 8 }, { 8.0f, 12.0f, 6.0f } },
        { "two bands an octave apart", { 4, 6 }, { 14.0f, 8.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Tones at the centres of bands 2..13, all equally loud.
        Tones tones { sr, {} };
        for (int b = 2; b <= 13; ++b)
            tones.parts.push_back ({ centre (b), 0.05 });

        um::Ducker probe;
        probe.prepare (sr);
        Tones probeTones = tones;
        runDucker (probe, probeTones, 0.5, nullptr, s, true);

        auto target = levels (-100.0f);
        for (size_t i = 0; i < c.cutBands.size(); ++i)
            target[(size_t) c.cutBands[i]] = probe.ownDb[c.cutBands[i]] - c.excess[i];

        um::Ducker d;
        d.prepare (sr);
        Tones dryTones = tones;
        auto wet = runDucker (d, tones, 1.0, target.data(), s, true);
        std::vector<float> dry (wet.size());
        dryTones.fill (dry.data(), (int) dry.size());

        // The last half second; the window keeps the other tones out of each reading.
        const int n = 24000;
        const float* w = wet.data() + wet.size() - n;
        const float* x = dry.data() + dry.size() - n;

        for (int b = 2; b <= 13; ++b)
        {
            const double change = toneDb (w, n, centre (b), sr) - toneDb (x, n, centre (b), sr);
            EXPECT_LT (change, 0.05) << "band " << b << " raised";

            bool cut = false;
            for (int cb : c.cutBands)
                cut = cut || cb == b;
            if (cut)
                EXPECT_NEAR (change, (double) d.wantDb[b], c.cutBands.size() == 1 ? 0.1 : 0.25) << "band " << b;
            else
                EXPECT_NEAR (d.wantDb[b], 0.0f, 1e-3f) << "band " << b;
        }
    }
}

// With the stage switched off the audio is untouched to the bit while the measurement, the
// wanted cuts and the own levels keep moving. The cadence of the cuts is carried across calls, so
// the cuts do not depend on how the host cuts its blocks, and neither does the audio while the
// blocks are whole sub-blocks. A block that ends inside a sub-block lets the samples it holds of it
// through the bells of the sub-block before (their own cuts are not measured yet), which may move
// them by a step of the smoothed cut, never more.
TEST_P (UnmaskDucker, OffIsBitTransparentAndBlockSizeDoesNotMatter)
{
    const double sr = 48000.0;
    um::Settings s;
    auto target = levels (-100.0f);
    target[8] = -30.0f;

    {
        um::Ducker d;
        d.prepare (sr);
        Tones tones { sr, { { 1000.0, 0.5 }, { 180.0, 0.2 } } };
        Tones dryTones = tones;
        auto out = runDucker (d, tones, 0.5, target.data(), s, false);
        std::vector<float> dry (out.size());
        dryTones.fill (dry.data(), (int) dry.size());
        EXPECT_EQ (0, std::memcmp (out.data(), dry.data(), out.size() * sizeof (float)));
        EXPECT_LT (d.wantDb[8], -3.0f);
        EXPECT_GT (d.ownDb[8], -10.0f);
    }

    std::vector<float> reference;
    float referenceWant[16] {}, referenceOwn[16] {};
    for (int blockSize : { 512, 32, 96, 37, 1, 500 })
    {
        SCOPED_TRACE (blockSize);
        um::Ducker d;
        d.prepare (sr);
        Tones tones { sr, { { 1000.0, 0.5 }, { 180.0, 0.2 } } };
        auto out = runDucker (d, tones, 0.3, target.data(), s, true, blockSize);
        if (reference.empty())
        {
            reference = out;
            std::memcpy (referenceWant, d.wantDb, sizeof referenceWant);
            std::memcpy (referenceOwn, d.ownDb, sizeof referenceOwn);
            EXPECT_LT (d.wantDb[8], -3.0f);
            continue;
        }

        EXPECT_EQ (0, std::memcmp (d.wantDb, referenceWant, sizeof referenceWant));
        EXPECT_EQ (0, std::memcmp (d.ownDb, referenceOwn, sizeof referenceOwn));
        if (blockSize % um::Ducker::subBlock == 0)
        {
            EXPECT_EQ (0, std::memcmp (out.data(), reference.data(), out.size() * sizeof (float)));
        }
        else
        {
            double largest = 0.0;
            for (size_t i = 0; i < out.size(); ++i)
                largest = std::max (largest, std::abs ((double) out[i] - (double) reference[i]));
            // About 40 dB under the 0.7 peak of the signal.
            EXPECT_LT (largest, 7e-3);
        }
    }
}

// Every band cutting at once, mono and stereo: the bells run as long chains side by side, and
// however the host cuts its blocks (down to single samples, shorter than the chain) the cuts are
// the same to the bit, and so is the audio wherever the blocks are whole sub-blocks; blocks that
// end inside a sub-block stay within a step of the smoothed cuts of it.
TEST_P (UnmaskDucker, AllBandsCuttingDoesNotDependOnBlockSize)
{
    const double sr = 48000.0;
    um::Settings s;
    s.sensitivity = 1.0f;
    s.low = 40.0f;
    s.high = 16000.0f;
    const auto target = levels (-20.0f);
    const int total = (int) (0.25 * sr);

    for (const bool stereo : { false, true })
    {
        SCOPED_TRACE (stereo ? "stereo" : "mono");
        std::vector<float> referenceLeft, referenceRight;
        float referenceWant[16] {};
        for (int blockSize : { 512, 32, 64, 1, 37, 5, 500 })
        {
            SCOPED_TRACE (blockSize);
            Tones left { sr, {} }, right { sr, {} };
            for (int b = 0; b < 16; ++b)
            {
                left.parts.push_back ({ centre (b), 0.05 });
                right.parts.push_back ({ centre (b) * 1.03, 0.04 });
            }
            std::vector<float> l ((size_t) total), r ((size_t) total);
            left.fill (l.data(), total);
            right.fill (r.data(), total);

            um::Ducker d;
            d.prepare (sr);
            for (int start = 0; start < total; start += blockSize)
                d.process (l.data() + start, stereo ? r.data() + start : nullptr, std::min (blockSize, total - start),
                           target.data(), s, true);

            if (referenceLeft.empty())
            {
                for (int b = 0; b < 16; ++b)
                    EXPECT_LT (d.wantDb[b], -1.0f) << "band " << b;
                referenceLeft = l;
                referenceRight = r;
                std::memcpy (referenceWant, d.wantDb, sizeof referenceWant);
                continue;
            }

            EXPECT_EQ (0, std::memcmp (d.wantDb, referenceWant, sizeof referenceWant));
            double largest = 0.0;
            for (int ch = 0; ch < (stereo ? 2 : 1); ++ch)
            {
                const auto& out = ch == 0 ? l : r;
                const auto& ref = ch == 0 ? referenceLeft : referenceRight;
                if (blockSize % um::Ducker::subBlock == 0)
                {
                    EXPECT_EQ (0, std::memcmp (out.data(), ref.data(), out.size() * sizeof (float))) << "channel " << ch;
                }
                for (size_t i = 0; i < out.size(); ++i)
                    largest = std::max (largest, std::abs ((double) out[i] - (double) ref[i]));
            }
            // About 40 dB under the 0.7 peak of the signal.
            EXPECT_LT (largest, 7e-3);
        }
    }
}

//==============================================================================
namespace
{
/** A processor prepared at 48 kHz that plays a tone through itself block by block. */
struct Player
{
    std::unique_ptr<VelkProcessor> p = std::make_unique<VelkProcessor>();
    Tones tones;
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;

    explicit Player (double amplitude = 0.5)
    {
        rig::prepare (*p, 48000.0, 256);
        tones = Tones { 48000.0, { { 1000.0, amplitude } } };
    }

    void set (const char* id, float v) { p->setParam (id, v); }

    void block()
    {
        tones.fill (buffer.getWritePointer (0), buffer.getNumSamples());
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
        p->processBlock (buffer, midi);
    }

    float gain (int band) const { return p->meters.unmaskGainDb[band].load(); }
};

void playBoth (Player& target, Player& follower, int blocks)
{
    for (int i = 0; i < blocks; ++i)
    {
        target.block();
        follower.block();
    }
}
} // namespace

// The link through the registry with real processors: live while the target publishes; dead a
// quarter second after the target stops processing; cleared at once when the target is destroyed.
TEST (UnmaskLink, LivenessFollowsTheTargetThroughTheRegistry)
{
    Player b (0.5), a (0.5);
    a.set ("unmask_on", 1.0f);
    a.p->setUnmaskTarget (b.p->getInstanceId());
    ASSERT_EQ (a.p->getTargetSlot(), b.p->getOwnSlot());

    playBoth (b, a, 60);
    EXPECT_TRUE (a.p->meters.unmaskLive.load());
    EXPECT_NEAR (a.p->meters.unmaskTargetDb[8].load(),
                 mix::Registry::get().getSlot (b.p->getOwnSlot()).bandDb[8].load(), 1.0f);
    EXPECT_GT (a.p->meters.unmaskTargetDb[8].load(), -20.0f);
    EXPECT_LT (a.gain (8), -3.0f) << "equal levels with 50 % sensitivity must cut";

    // The target's host stops processing it.
    int samplesUntilDead = -1;
    for (int i = 1; i <= 100 && samplesUntilDead < 0; ++i)
    {
        a.block();
        if (! a.p->meters.unmaskLive.load())
            samplesUntilDead = i * 256;
    }
    // The first block after the stop still sees the last publication as new.
    EXPECT_GE (samplesUntilDead, 12000);
    EXPECT_LE (samplesUntilDead, 12000 + 2 * 256);
    for (int b2 = 0; b2 < 16; ++b2)
        EXPECT_EQ (a.p->meters.unmaskTargetDb[b2].load(), -120.0f);

    // Without a live target the cuts release to nothing.
    for (int i = 0; i < 400; ++i)
        a.block();
    EXPECT_GT (a.gain (8), -0.01f);

    // Live again when the target resumes; then the target is destroyed.
    playBoth (b, a, 60);
    ASSERT_TRUE (a.p->meters.unmaskLive.load());
    ASSERT_LT (a.gain (8), -3.0f);
    const int oldSlot = b.p->getOwnSlot();
    const int oldGeneration = mix::Registry::get().getSlot (oldSlot).generation.load();
    b.p.reset();
    EXPECT_EQ (a.p->getTargetSlot(), -1);
    a.block();
    EXPECT_FALSE (a.p->meters.unmaskLive.load());
    for (int band = 0; band < 16; ++band)
        EXPECT_EQ (a.gain (band), 0.0f) << band;

    // A new instance claims the freed slot with a new generation; the old target id does not
    // name it, so nothing follows it. (A reader still holding the old slot and generation is the
    // link's own test below.)
    Player c (0.5);
    ASSERT_EQ (c.p->getOwnSlot(), oldSlot);
    EXPECT_EQ (mix::Registry::get().getSlot (oldSlot).generation.load(), oldGeneration + 2);
    playBoth (c, a, 60);
    EXPECT_EQ (a.p->getTargetSlot(), -1);
    EXPECT_FALSE (a.p->meters.unmaskLive.load());
    EXPECT_GT (a.gain (8), -0.01f);
}

// The link's reading of a slot on its own: live only while the slot is owned by the generation the
// target was found at and keeps publishing; a silence of any length never wraps into "live".
TEST (UnmaskLink, ReadsTheTargetSlotOnlyWhileItsOwnerPublishes)
{
    UnmaskLink link;
    link.prepare (48000.0);
    UnmaskSlot slot;
    slot.used = true;
    slot.generation = 5;
    for (int b = 0; b < 16; ++b)
        slot.bandDb[b] = -30.0f + (float) b;
    link.setTarget (3, 5);
    EXPECT_EQ (link.getTargetSlot(), 3);
    EXPECT_EQ (link.getTargetGeneration(), 5);

    float levels[16] {};
    auto publishedSlice = [&] { slot.publishCount.fetch_add (1); return link.readTarget (slot, 256, levels); };

    ASSERT_TRUE (publishedSlice());
    for (int b = 0; b < 16; ++b)
        EXPECT_EQ (levels[b], -30.0f + (float) b);

    // The owner stops publishing: live for a quarter second (12000 samples), then not.
    int slices = 0;
    while (link.readTarget (slot, 256, levels) && slices < 1000)
        ++slices;
    EXPECT_EQ (slices, 12000 / 256);

    // Half a day and more of silence in long steps: the count stops at its limit.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE (link.readTarget (slot, std::numeric_limits<int>::max() / 4, levels)) << i;
    EXPECT_TRUE (publishedSlice()) << "a publication makes it live again at once";

    // A new owner of the slot, seen by a reader still holding the old generation (as if it had not
    // been found again): ignored however busily it publishes.
    slot.generation = 7;
    for (int i = 0; i < 60; ++i)
        EXPECT_FALSE (publishedSlice()) << i;
    link.setTarget (3, 7);
    EXPECT_TRUE (publishedSlice());

    // A slot given back.
    slot.used = false;
    EXPECT_FALSE (publishedSlice());
}

// unmask_on off: with a live target the processor's output is bit-identical to a twin without
// any target, while the Unmask meters still show levels and the cut it would make.
TEST (UnmaskLink, SwitchedOffLeavesTheAudioAloneButMeters)
{
    Player b (0.5), a (0.5), twin (0.5);
    a.set ("unmask_on", 0.0f);
    twin.set ("unmask_on", 0.0f);
    a.p->setUnmaskTarget (b.p->getInstanceId());

    for (int i = 0; i < 60; ++i)
    {
        b.block();
        a.block();
        twin.block();
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (0, std::memcmp (a.buffer.getReadPointer (ch), twin.buffer.getReadPointer (ch),
                                       sizeof (float) * (size_t) a.buffer.getNumSamples()))
                << "block " << i << " channel " << ch;
    }

    EXPECT_TRUE (a.p->meters.unmaskLive.load());
    EXPECT_LT (a.gain (8), -3.0f);
    EXPECT_GT (a.p->meters.unmaskOwnDb[8].load(), -20.0f);
    EXPECT_GT (a.p->meters.unmaskTargetDb[8].load(), -20.0f);
}

ZARNHOLT_FOR_EACH_BUILD (UnmaskDucker);
