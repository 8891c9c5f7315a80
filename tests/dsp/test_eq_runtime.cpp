// Equaliser band runtime: cadence, fades, glides, dynamic offset and places.

#include "engine/dsp/EqBand.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 48000.0;

struct Stereo
{
    std::vector<float> l, r;
    int size() const { return (int) l.size(); }
};

Stereo noise (int n, int seed, float level = 0.5f)
{
    juce::Random rnd (seed);
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
    {
        s.l[(size_t) i] = level * (2.0f * rnd.nextFloat() - 1.0f);
        s.r[(size_t) i] = level * (2.0f * rnd.nextFloat() - 1.0f);
    }
    return s;
}

Stereo sine (int n, double freq, double amplitude)
{
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
        s.l[(size_t) i] = s.r[(size_t) i] = (float) (amplitude * std::sin (2.0 * kPi * freq * i / kRate));
    return s;
}

eq::BandSettings band (int type, float freq, float gain, float q, int place = eq::stereo)
{
    eq::BandSettings s;
    s.enabled = true;
    s.type = type;
    s.freq = freq;
    s.gain = gain;
    s.q = q;
    s.place = place;
    return s;
}

struct Change
{
    int at;
    eq::BandSettings settings;
};

/** Runs a band over the signal the way a host would: in blocks whose sizes come from nextSize,
    cut again at every settings change (a host block starts there). */
void run (ch::EqBand& b, Stereo& x, const std::vector<Change>& changes, const std::function<int()>& nextSize, bool mono = false)
{
    size_t c = 0;
    eq::BandSettings s = changes.front().settings;
    for (int pos = 0; pos < x.size();)
    {
        while (c < changes.size() && changes[c].at <= pos)
            s = changes[c++].settings;
        int n = std::min (nextSize(), x.size() - pos);
        if (c < changes.size())
            n = std::min (n, changes[c].at - pos);
        b.process (x.l.data() + pos, mono ? nullptr : x.r.data() + pos, n, s);
        pos += n;
    }
}

std::function<int()> fixed (int n) { return [n] { return n; }; }

std::function<int()> pattern (std::vector<int> sizes)
{
    auto i = std::make_shared<size_t> (0);
    return [sizes, i] { return sizes[(*i)++ % sizes.size()]; };
}

std::function<int()> randomSizes (int seed)
{
    auto rnd = std::make_shared<juce::Random> (seed);
    return [rnd] { return 1 + rnd->nextInt (600); };
}

/** The band's filter at fixed settings, run with a continuous state from a given sample on. */
std::vector<double> filtered (const std::vector<float>& x, const eq::BandSettings& s, int from = 0)
{
    const auto c = eq::design (s, s.gain, kRate);
    double st[4][2] {};
    std::vector<double> y (x.size());
    for (size_t i = (size_t) from; i < x.size(); ++i)
        y[i] = c.process ((double) x[i], st);
    return y;
}

double rmsDb (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * (double) x[(size_t) i];
    return 10.0 * std::log10 (sum / (to - from));
}

ch::EqBand preparedBand()
{
    ch::EqBand b;
    b.prepare (kRate);
    return b;
}
} // namespace

// ---------------------------------------------------------------------------------------------

TEST (EqRuntime, OutputDoesNotDependOnHowTheHostCutsItsBlocks)
{
    // Fades, glides, place changes and the dynamic offset all move once per 16 samples of audio,
    // so every cutting gives the same samples.
    auto dyn = band (eq::bell, 2000, 3, 2);
    dyn.range = -9;
    dyn.thresh = -40;
    dyn.attack = 1;
    auto cut = band (eq::lowCut, 300, 0, 1.2f);
    cut.slope = 4;
    auto off = cut;
    off.enabled = false;
    auto side = band (eq::highShelf, 4000, 6, 0.7f, eq::side);

    const std::vector<Change> changes = {
        { 0, band (eq::bell, 1000, 9, 1) },
        { 1024, band (eq::bell, 5000, -6, 3) }, // glide of frequency, gain and Q
        { 2048, dyn },                   // dynamic bell
        { 3072, cut },                   // type change to a 36 dB/oct cut
        { 4096, off },                   // fade out
        { 5120, side },                  // fade in on the side signal
        { 6144, band (eq::lowShelf, 150, -8, 0.5f, eq::left) },
    };

    const auto input = noise (8000, 7);
    auto reference = input;
    auto refBand = preparedBand();
    run (refBand, reference, changes, fixed (512));

    const std::pair<const char*, std::function<int()>> cuttings[] = {
        { "1", fixed (1) }, { "7", fixed (7) }, { "13,1,100", pattern ({ 13, 1, 100 }) },
        { "4096", fixed (4096) }, { "random", randomSizes (3) },
    };
    for (const auto& [name, sizes] : cuttings)
    {
        auto x = input;
        auto b = preparedBand();
        run (b, x, changes, sizes);
        for (int i = 0; i < x.size(); ++i)
        {
            ASSERT_EQ (x.l[(size_t) i], reference.l[(size_t) i]) << "blocks " << name << " sample " << i;
            ASSERT_EQ (x.r[(size_t) i], reference.r[(size_t) i]) << "blocks " << name << " sample " << i;
        }
    }

    // And the band did something in every section of the run.
    for (size_t c = 0; c < changes.size(); ++c)
    {
        const int end = c + 1 < changes.size() ? changes[c + 1].at : input.size();
        float largest = 0.0f;
        for (int i = changes[c].at; i < end; ++i)
            largest = std::max (largest, std::abs (reference.l[(size_t) i] - input.l[(size_t) i]));
        EXPECT_GT (largest, 0.01f) << "section from " << changes[c].at;
    }
}

TEST (EqRuntime, FadesSpan64SamplesAndEndBitExactWhateverTheBlockSize)
{
    const auto on = band (eq::bell, 1000, 12, 1);
    auto off = on;
    off.enabled = false;
    const int offAt = 512;

    const auto input = noise (1024, 11);
    const auto yl = filtered (input.l, on);
    const auto yr = filtered (input.r, on);

    for (int size : { 1, 7, 64, 512 })
    {
        auto x = input;
        auto b = preparedBand();
        run (b, x, { { 0, on }, { offAt, off } }, fixed (size));

        for (int i = 0; i < x.size(); ++i)
        {
            // A linear crossfade from dry to filtered over 64 samples, and back.
            const double w = i < offAt ? std::min ((i + 1) / 64.0, 1.0) : std::max (1.0 - (i - offAt + 1) / 64.0, 0.0);
            const double dl = (double) input.l[(size_t) i], dr = (double) input.r[(size_t) i];
            const double el = dl + w * (yl[(size_t) i] - dl), er = dr + w * (yr[(size_t) i] - dr);
            ASSERT_NEAR ((double) x.l[(size_t) i], el, 1e-6 * (1.0 + std::abs (el))) << "block " << size << " sample " << i;
            ASSERT_NEAR ((double) x.r[(size_t) i], er, 1e-6 * (1.0 + std::abs (er))) << "block " << size << " sample " << i;
            if (i >= offAt + 64)
            {
                ASSERT_EQ (x.l[(size_t) i], input.l[(size_t) i]) << "block " << size << " sample " << i;
                ASSERT_EQ (x.r[(size_t) i], input.r[(size_t) i]) << "block " << size << " sample " << i;
            }
        }
        EXPECT_FALSE (b.current.enabled);
        EXPECT_EQ (b.fade, 0.0f);
    }
}

TEST (EqRuntime, ABandThatComesBackFadesInFromItsClearedState)
{
    const auto on = band (eq::bell, 1000, 12, 1);
    auto off = on;
    off.enabled = false;
    const auto input = noise (256, 5);

    // Fully on, then the equaliser is switched off and on again while the band is off.
    auto b = preparedBand();
    auto x = input;
    b.process (x.l.data(), x.r.data(), 256, on);
    ASSERT_EQ (b.fade, 1.0f);
    b.resetForEqOff();
    x = input;
    b.process (x.l.data(), x.r.data(), 256, off);

    // Switched on later: from a cleared filter, and faded in over 64 samples, not at full weight.
    x = input;
    b.process (x.l.data(), x.r.data(), 256, on);
    const auto y = filtered (input.l, on);
    for (int i = 0; i < 80; ++i)
    {
        const double w = std::min ((i + 1) / 64.0, 1.0);
        const double d = (double) input.l[(size_t) i];
        ASSERT_NEAR ((double) x.l[(size_t) i], d + w * (y[(size_t) i] - d), 1e-6) << "sample " << i;
    }

    // A band that stays on while the equaliser is off and on comes back at once, without a fade.
    auto c = preparedBand();
    x = input;
    c.process (x.l.data(), x.r.data(), 256, on);
    c.resetForEqOff();
    x = input;
    c.process (x.l.data(), x.r.data(), 256, on);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR ((double) x.l[(size_t) i], y[(size_t) i], 1e-6) << "sample " << i;
}

TEST (EqRuntime, FrequencyGainAndQGlideAtTheSameSpeedForEveryBlockSize)
{
    // Each sub-block of 16 samples covers 30 % of the remaining way (log domain for frequency and Q).
    const auto from = band (eq::bell, 100, 0, 1);
    const auto to = band (eq::bell, 10000, 12, 4);
    for (int size : { 1, 7, 512 })
    {
        auto b = preparedBand();
        auto x = noise (160 + 16 * 10, 2);
        int pos = 0;
        auto step = [&] (int n, const eq::BandSettings& s)
        {
            for (int done = 0; done < n;)
            {
                const int k = std::min (size, n - done);
                b.process (x.l.data() + pos, x.r.data() + pos, k, s);
                done += k;
                pos += k;
            }
        };
        step (160, from);
        for (int subBlocks = 1; subBlocks <= 10; ++subBlocks)
        {
            step (16, to);
            const double left = std::pow (0.7, subBlocks);
            EXPECT_NEAR ((double) b.current.freq, 100.0 * std::pow (100.0, 1.0 - left), 0.001 * (double) b.current.freq) << size << " after " << subBlocks;
            EXPECT_NEAR ((double) b.current.gain, 12.0 * (1.0 - left), 1e-4) << size << " after " << subBlocks;
            EXPECT_NEAR ((double) b.current.q, std::pow (4.0, 1.0 - left), 1e-4) << size << " after " << subBlocks;
        }
    }

    // The first sub-block takes 100 Hz to 398 Hz.
    auto b = preparedBand();
    auto x = noise (32, 1);
    b.process (x.l.data(), x.r.data(), 16, from);
    b.process (x.l.data() + 16, x.r.data() + 16, 16, to);
    EXPECT_NEAR ((double) b.current.freq, 398.1, 0.1);
}

// ---------------------------------------------------------------------------------------------
// Dynamic offset.

TEST (EqRuntime, DynamicOffsetFollowsTheLevelAndSettlesAtItsRange)
{
    struct Case
    {
        const char* name;
        int type;
        float freq, q, range, thresh, attack, release;
        double toneHz, toneDb;
        double expectedDb; // 0.75 dB per dB above the threshold, capped by the range
        double tolerance;
    };
    const Case cases[] = {
        { "bell capped", eq::bell, 1000, 1, -6, -30, 10, 120, 1000, -10, -6.0, 0.05 },
        { "bell boost capped", eq::bell, 1000, 1, 4, -30, 10, 120, 1000, -10, 4.0, 0.05 },
        // A fast attack and a very slow release hold the envelope at the tone's peak.
        { "bell proportional", eq::bell, 1000, 1, 12, -30, 0.1f, 2000, 1000, -20, 7.5, 0.15 },
        { "bell proportional cut", eq::bell, 2000, 2, -20, -40, 0.1f, 2000, 2000, -24, -12.0, 0.15 },
        { "low shelf", eq::lowShelf, 500, 0.7071f, -6, -40, 10, 120, 50, -10, -6.0, 0.1 },
        { "high shelf", eq::highShelf, 1000, 0.7071f, -6, -40, 10, 120, 12000, -10, -6.0, 0.1 },
        { "below threshold", eq::bell, 1000, 1, -6, -5, 10, 120, 1000, -10, 0.0, 0.05 },
    };

    for (const auto& c : cases)
    {
        auto s = band (c.type, c.freq, 0, c.q);
        s.range = c.range;
        s.thresh = c.thresh;
        s.attack = c.attack;
        s.release = c.release;

        const int n = 24000;
        const double amplitude = std::pow (10.0, c.toneDb / 20.0);
        auto x = sine (n, c.toneHz, amplitude);
        const auto dry = x;
        auto b = preparedBand();
        run (b, x, { { 0, s } }, fixed (512));

        EXPECT_NEAR ((double) b.getDynDb(), c.expectedDb, c.tolerance) << c.name;
        // The band's gain at the tone, measured on the audio, is the offset (its static gain is 0 dB).
        const double measured = rmsDb (x.l, n - 4800, n) - rmsDb (dry.l, n - 4800, n);
        EXPECT_NEAR (measured, c.expectedDb, c.tolerance + 0.05) << c.name;
    }
}

// The offset is taken without the level in dB where it cannot depend on it: well below the
// threshold and well above threshold plus range. At the edges of those shortcuts it must be the
// very value the formula gives, to the bit, for boosts and cuts, at any envelope.
TEST (EqRuntime, DynamicOffsetIsTheFormulaToTheBitAroundThresholdAndRange)
{
    struct Case
    {
        float thresh, range;
    };
    const Case cases[] = { { -30, -6 }, { -36, 4 }, { -0.5f, 24 }, { -80, -0.01f }, { -140, 3 }, { -150, -12 } };
    // Relative steps around each edge: inside the shortcuts' margin, at it and beyond it.
    const double steps[] = { -1e-6, -2e-9, -1e-9, -5e-10, -1e-12, -1e-15, 0.0, 1e-15, 1e-12, 5e-10, 1e-9, 2e-9, 1e-6 };

    for (const auto& c : cases)
    {
        const double full = (double) c.thresh + std::abs ((double) c.range) / 0.75;
        std::vector<double> envelopes { 0.0, 1e-8, 1e-7, 1.0, 1e3 };
        for (const double edgeDb : { (double) c.thresh, full })
        {
            const double edge = std::pow (10.0, edgeDb / 20.0);
            for (const double step : steps)
                envelopes.push_back (edge * (1.0 + step));
            envelopes.push_back (std::nextafter (edge, 0.0));
            envelopes.push_back (std::nextafter (edge, 1e9));
        }

        for (const double env : envelopes)
        {
            auto s = band (eq::bell, 1000, 0, 1);
            s.range = c.range;
            s.thresh = c.thresh;
            ch::EqBand b;
            b.prepare (kRate);
            b.detectorEnv = env;
            float l[ch::EqBand::kSubBlock] {}, r[ch::EqBand::kSubBlock] {};
            b.process (l, r, ch::EqBand::kSubBlock, s);

            const double e = 20.0 * std::log10 (std::max (env, 1e-7));
            const double amount = std::min (0.75 * std::max (e - (double) c.thresh, 0.0), (double) std::abs (c.range));
            const float expected = (float) (c.range < 0 ? -amount : amount);
            EXPECT_EQ (b.getDynDb(), expected) << "thresh " << c.thresh << " range " << c.range << " envelope " << env;
        }
    }
}

TEST (EqRuntime, OnlyBellsAndShelvesApplyADynamicOffset)
{
    for (int type = eq::lowCut; type <= eq::bandPass; ++type)
    {
        for (float range : { 12.0f, -12.0f })
        {
            auto s = band (type, 1000, 6, 1);
            s.range = range;
            s.thresh = -80;
            auto plain = s;
            plain.range = 0;

            auto x = sine (4096, 1000, 0.9);
            auto y = x;
            auto b = preparedBand(), p = preparedBand();
            for (int pos = 0; pos < x.size(); pos += 512)
            {
                b.process (x.l.data() + pos, x.r.data() + pos, 512, s);
                p.process (y.l.data() + pos, y.r.data() + pos, 512, plain);
                ASSERT_EQ (b.getDynDb(), 0.0f) << "type " << type;
            }
            EXPECT_EQ (x.l, y.l) << "type " << type;
            EXPECT_EQ (x.r, y.r) << "type " << type;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Places.

TEST (EqRuntime, PlacesFilterTheRightSignals)
{
    const auto bell = [] (int place) { return band (eq::bell, 1500, 10, 1.5f, place); };
    const int n = 2048;
    const auto input = noise (n, 9);

    // Stereo: both channels through the same filter.
    auto stereo = input;
    auto bs = preparedBand();
    run (bs, stereo, { { 0, bell (eq::stereo) } }, fixed (512));
    ASSERT_NE (stereo.l, input.l);
    ASSERT_NE (stereo.r, input.r);

    auto runPlace = [&] (int place, Stereo x, bool mono = false)
    {
        auto b = preparedBand();
        run (b, x, { { 0, bell (place) } }, fixed (512), mono);
        return x;
    };

    // Left and right: one channel exactly as stereo filters it, the other bit-identical.
    const auto left = runPlace (eq::left, input);
    EXPECT_EQ (left.l, stereo.l);
    EXPECT_EQ (left.r, input.r);
    const auto right = runPlace (eq::right, input);
    EXPECT_EQ (right.l, input.l);
    EXPECT_EQ (right.r, stereo.r);

    // Mid and side on signals that are purely one or the other.
    Stereo mid = input, side = input;
    for (int i = 0; i < n; ++i)
    {
        mid.r[(size_t) i] = mid.l[(size_t) i];
        side.r[(size_t) i] = -side.l[(size_t) i];
    }
    auto midStereo = runPlace (eq::stereo, mid);

    const auto midOnMid = runPlace (eq::mid, mid);
    const auto sideOnSide = runPlace (eq::side, side);
    for (int i = 0; i < n; ++i)
    {
        EXPECT_FLOAT_EQ (midOnMid.l[(size_t) i], midStereo.l[(size_t) i]) << i;
        EXPECT_FLOAT_EQ (midOnMid.r[(size_t) i], midStereo.l[(size_t) i]) << i;
        EXPECT_FLOAT_EQ (sideOnSide.l[(size_t) i], midStereo.l[(size_t) i]) << i;
        EXPECT_FLOAT_EQ (sideOnSide.r[(size_t) i], -midStereo.l[(size_t) i]) << i;
    }
    const auto midOnSide = runPlace (eq::mid, side);
    EXPECT_EQ (midOnSide.l, side.l);
    EXPECT_EQ (midOnSide.r, side.r);
    const auto sideOnMid = runPlace (eq::side, mid);
    EXPECT_EQ (sideOnMid.l, mid.l);
    EXPECT_EQ (sideOnMid.r, mid.r);

    // Mono: side and right do nothing; stereo, left and mid filter the one channel alike.
    EXPECT_EQ (runPlace (eq::side, input, true).l, input.l);
    EXPECT_EQ (runPlace (eq::right, input, true).l, input.l);
    EXPECT_EQ (runPlace (eq::left, input, true).l, stereo.l);
    EXPECT_EQ (runPlace (eq::mid, input, true).l, stereo.l);
    EXPECT_EQ (runPlace (eq::stereo, input, true).l, stereo.l);
}

TEST (EqRuntime, PlaceChangeClearsFilterMemoryButNotTheDetector)
{
    auto s = band (eq::bell, 1000, 6, 1);
    s.range = -6;
    s.thresh = -40;
    auto x = sine (2048, 1000, 0.5);
    auto b = preparedBand();
    b.process (x.l.data(), x.r.data(), 2048, s);
    const double env = b.detectorEnv;
    ASSERT_GT (env, 0.1);

    // One sample at the new place: the right channel's sections were not used, so they stay cleared.
    s.place = eq::left;
    b.process (x.l.data(), x.r.data(), 1, s);
    for (auto& section : b.bandState[1])
    {
        EXPECT_EQ (section[0], 0.0);
        EXPECT_EQ (section[1], 0.0);
    }
    EXPECT_GT (b.detectorEnv, 0.5 * env);
    EXPECT_NEAR (b.getDynDb(), -6.0f, 1e-6);
}
