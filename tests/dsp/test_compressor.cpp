#include "engine/dsp/Compressor.h"
#include "tests/support/EachBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

/** Textbook feed-forward static curve (hard knee, or a quadratic knee of full width w), as gain change in dB. */
double referenceReductionDb (double x, double t, double ratio, double w)
{
    const double over = x - t;
    if (w <= 0.0)
        return over > 0.0 ? (1.0 / ratio - 1.0) * over : 0.0;
    if (2.0 * over < -w)
        return 0.0;
    if (2.0 * over > w)
        return (1.0 / ratio - 1.0) * over;
    return (1.0 / ratio - 1.0) * (over + w / 2.0) * (over + w / 2.0) / (2.0 * w);
}

/** The detector adds 3 dB to the mean square, so a constant (DC) level of A reads 20 log10 A + 3 dB. */
float dcForLevel (double levelDb) { return (float) std::pow (10.0, (levelDb - 3.0) / 20.0); }

/** Runs a constant pair of samples through the compressor in slices and returns the last slice's gain in dB. */
double settledGainDb (ch::Compressor& comp, const ch::Compressor::Params& p, float value, double seconds)
{
    std::vector<float> l (480), r (480);
    const int slices = (int) (seconds * kRate / 480.0);
    for (int s = 0; s < slices; ++s)
    {
        std::fill (l.begin(), l.end(), value);
        std::fill (r.begin(), r.end(), value);
        comp.process (l.data(), r.data(), 480, p);
    }
    return 20.0 * std::log10 ((double) l.back() / (double) value);
}

/** Time in ms from the start until the reduction first covers 'fraction' of the way from 'from' to 'to'. */
double timeToFraction (ch::Compressor& comp, const ch::Compressor::Params& p, float value, double from, double to,
                       double fraction, double maxMs)
{
    const double mark = from + (to - from) * fraction;
    const int maxSamples = (int) (maxMs * 0.001 * kRate);
    for (int n = 0; n < maxSamples; ++n)
    {
        float l = value, r = value;
        comp.process (&l, &r, 1, p);
        const double g = (double) comp.gainDb;
        const bool reached = to < from ? g <= mark : g >= mark;
        if (reached)
            return (n + 1) * 1000.0 / kRate;
    }
    return maxMs;
}

/** Average of the slice meters over the last 'averageSeconds' of a sine run (stereo, same signal). */
double sineReductionDb (const ch::Compressor::Params& p, double freq, double amp, double seconds, double averageSeconds)
{
    ch::Compressor comp;
    comp.prepare (kRate);
    std::vector<float> l (480), r (480);
    const int slices = (int) (seconds * kRate / 480.0), averaged = (int) (averageSeconds * kRate / 480.0);
    double sum = 0.0;
    long n = 0;
    for (int s = 0; s < slices; ++s)
    {
        for (int i = 0; i < 480; ++i, ++n)
            l[(size_t) i] = r[(size_t) i] = (float) (amp * std::sin (2.0 * kPi * freq * (double) n / kRate));
        const auto m = comp.process (l.data(), r.data(), 480, p);
        if (s >= slices - averaged)
            sum += (double) m.grDb;
    }
    return sum / averaged;
}
} // namespace
/** Runs once for every build of the hot loops. */
class Compressor : public EachBuild
{
};

TEST_P (Compressor, StaticCurveMatchesTheFeedForwardFormulas)
{
    struct Case
    {
        double levelDb;
        double thresh, ratio, knee;
    };
    const Case cases[] = {
        { -10.0, -20.0, 4.0, 0.0 },  // the classic: +10 dB over at 4:1 gives -7.5 dB
        { -25.0, -20.0, 4.0, 0.0 },  // below: nothing
        { -20.0, -20.0, 4.0, 0.0 },  // at the threshold: nothing
        { -6.0, -30.0, 2.0, 0.0 },   // -12 dB
        { 0.0, -40.0, 20.0, 0.0 },   // near-limiting
        { -23.5, -20.0, 4.0, 6.0 },  // below the knee
        { -22.0, -20.0, 4.0, 6.0 },  // inside the knee
        { -20.0, -20.0, 4.0, 6.0 },  // knee centre
        { -18.0, -20.0, 4.0, 6.0 },  // inside the knee, above the threshold
        { -17.0, -20.0, 4.0, 6.0 },  // where the knee meets the line
        { -10.0, -20.0, 4.0, 6.0 },  // well above the knee: the hard-knee figure
        { -10.0, -20.0, 3.0, 24.0 }, // wide knee
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("level " + std::to_string (c.levelDb) + " thresh " + std::to_string (c.thresh) + " ratio "
                      + std::to_string (c.ratio) + " knee " + std::to_string (c.knee));
        ch::Compressor comp;
        comp.prepare (kRate);
        const ch::Compressor::Params p { (float) c.thresh, (float) c.ratio, 1.0f, 5.0f, (float) c.knee, 0.0f, 100.0f, 20.0f };
        const double expected = referenceReductionDb (c.levelDb, c.thresh, c.ratio, c.knee);
        EXPECT_NEAR (settledGainDb (comp, p, dcForLevel (c.levelDb), 0.3), expected, 0.01);
        EXPECT_NEAR (comp.gainDb, expected, 0.01);
    }

    // A full-scale sine on both channels reads about 0 dB: 10 dB over a -10 dB threshold at 2:1 gives -5 dB.
    const ch::Compressor::Params p { -10.0f, 2.0f, 50.0f, 50.0f, 0.0f, 0.0f, 100.0f, 20.0f };
    EXPECT_NEAR (sineReductionDb (p, 1000.0, 1.0, 0.5, 0.1), -5.0, 0.05);
}

TEST_P (Compressor, AttackAndReleaseSetTheReductionTimes)
{
    // A level step from 20 dB under to 10 dB over a -20 dB threshold at 4:1 (target -7.5 dB) and back.
    // The 5 ms detector adds a little to either time; the reduction follows one-pole curves in dB.
    struct Case
    {
        double attackMs, releaseMs;
    };
    const Case cases[] = { { 10.0, 300.0 }, { 50.0, 100.0 }, { 100.0, 30.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("attack " + std::to_string (c.attackMs) + " release " + std::to_string (c.releaseMs));
        ch::Compressor comp;
        comp.prepare (kRate);
        const ch::Compressor::Params p { -20.0f, 4.0f, (float) c.attackMs, (float) c.releaseMs, 0.0f, 0.0f, 100.0f, 20.0f };

        settledGainDb (comp, p, dcForLevel (-40.0), 0.1);
        const double attackTime = timeToFraction (comp, p, dcForLevel (-10.0), 0.0, -7.5, 1.0 - std::exp (-1.0), 2000.0);
        EXPECT_GT (attackTime, 0.95 * c.attackMs);
        EXPECT_LT (attackTime, 1.1 * c.attackMs + 3.0);

        settledGainDb (comp, p, dcForLevel (-10.0), 1.5);
        ASSERT_NEAR (comp.gainDb, -7.5, 0.01);
        const double releaseTime = timeToFraction (comp, p, dcForLevel (-40.0), -7.5, 0.0, 1.0 - std::exp (-1.0), 2000.0);
        EXPECT_GT (releaseTime, 0.95 * c.releaseMs);
        EXPECT_LT (releaseTime, 1.1 * c.releaseMs + 8.0);
    }
}

TEST_P (Compressor, UnityRatioAndZeroMixPassBitExact)
{
    struct Case
    {
        const char* name;
        float ratio, knee, makeup, mix;
        bool expectReduction; // the meter still shows the computed reduction
    };
    const Case cases[] = {
        { "ratio 1, hard knee", 1.0f, 0.0f, 0.0f, 100.0f, false },
        { "ratio 1, soft knee", 1.0f, 12.0f, 0.0f, 100.0f, false },
        { "mix 0 with make-up", 8.0f, 6.0f, 12.0f, 0.0f, true },
        { "mix 0 without make-up", 20.0f, 0.0f, 0.0f, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ch::Compressor comp;
        comp.prepare (kRate);
        const ch::Compressor::Params p { -40.0f, c.ratio, 5.0f, 50.0f, c.knee, c.makeup, c.mix, 120.0f };

        std::mt19937 rng (3);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        float deepest = 0.0f;
        for (int s = 0; s < 20; ++s)
        {
            std::vector<float> inL (512), inR (512);
            for (size_t i = 0; i < 512; ++i)
            {
                inL[i] = noise (rng);
                inR[i] = 0.5f * noise (rng);
            }
            auto l = inL, r = inR;
            deepest = std::min (deepest, comp.process (l.data(), r.data(), 512, p).grDb);
            ASSERT_EQ (l, inL);
            ASSERT_EQ (r, inR);
        }
        if (c.expectReduction)
            EXPECT_LT (deepest, -10.0f);
        else
            EXPECT_EQ (deepest, 0.0f);
    }

    // Ratio 1 with make-up: a plain gain, whatever the level.
    ch::Compressor comp;
    comp.prepare (kRate);
    const ch::Compressor::Params p { -40.0f, 1.0f, 5.0f, 50.0f, 0.0f, 6.0f, 100.0f, 20.0f };
    std::vector<float> l (512, 0.25f);
    comp.process (l.data(), nullptr, 512, p);
    for (float v : l)
        ASSERT_NEAR (v, 0.25 * std::pow (10.0, 6.0 / 20.0), 1e-6);
}

TEST_P (Compressor, ParallelMixBlendsTheUntouchedAndTheCompressedSignal)
{
    // A steady level settles at a reduction r; the compressed signal with make-up is G = 10^((makeup + r) / 20)
    // times the input, and the mix m blends it with the untouched one: (1 - m) + m G. At 50 % this is the mean of
    // the two signals, not the mean of their levels in dB (10^(-7.5 / 40) = 0.649 would be that).
    struct Case
    {
        double levelDb;
        float ratio, makeup, mix;
        double factor;
    };
    const Case cases[] = {
        // 10 dB over -20 dB at 4:1: r = -7.5 dB, G = 0.42170.
        { -10.0, 4.0f, 0.0f, 25.0f, 0.855424 },
        { -10.0, 4.0f, 0.0f, 50.0f, 0.710848 },
        { -10.0, 4.0f, 0.0f, 75.0f, 0.566272 },
        { -10.0, 4.0f, 0.0f, 100.0f, 0.421697 },
        // Ratio 1: only the 6 dB make-up, G = 1.99526.
        { -10.0, 1.0f, 6.0f, 25.0f, 1.248816 },
        { -10.0, 1.0f, 6.0f, 50.0f, 1.497631 },
        { -10.0, 1.0f, 6.0f, 75.0f, 1.746447 },
        // Both: G = 10^(-1.5 / 20) = 0.84140.
        { -10.0, 4.0f, 6.0f, 25.0f, 0.960349 },
        { -10.0, 4.0f, 6.0f, 50.0f, 0.920698 },
        { -10.0, 4.0f, 6.0f, 75.0f, 0.881046 },
        // Below the threshold only the make-up is blended.
        { -30.0, 4.0f, 6.0f, 50.0f, 1.497631 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("ratio " + std::to_string (c.ratio) + " make-up " + std::to_string (c.makeup) + " mix "
                      + std::to_string (c.mix));
        ch::Compressor comp;
        comp.prepare (kRate);
        const ch::Compressor::Params p { -20.0f, c.ratio, 1.0f, 5.0f, 0.0f, c.makeup, c.mix, 20.0f };
        const float in = dcForLevel (c.levelDb);
        settledGainDb (comp, p, in, 0.3);

        float l = in, r = -in;
        comp.process (&l, &r, 1, p);
        EXPECT_NEAR ((double) l / (double) in, c.factor, 2.0e-6);
        EXPECT_NEAR ((double) r / (double) -in, c.factor, 2.0e-6);
    }
}

TEST_P (Compressor, SideChainHighPassSwitchesInAbove25HzAndHasAButterworthResponse)
{
    // A constant level is all low end: with the high-pass in, the detector sees nothing after it settles.
    struct Switch
    {
        float hz;
        double expectedDb;
    };
    const Switch switches[] = { { 20.0f, -7.5 }, { 25.0f, -7.5 }, { 26.0f, 0.0 }, { 120.0f, 0.0 } };
    for (const auto& c : switches)
    {
        SCOPED_TRACE ("side chain " + std::to_string (c.hz) + " Hz");
        ch::Compressor comp;
        comp.prepare (kRate);
        const ch::Compressor::Params p { -20.0f, 4.0f, 1.0f, 5.0f, 0.0f, 0.0f, 100.0f, c.hz };
        EXPECT_NEAR (settledGainDb (comp, p, dcForLevel (-10.0), 1.5), c.expectedDb, 0.01);
        EXPECT_EQ (comp.scOn, c.hz > 25.0f);
    }

    // Measured response of the side chain: at 20:1 far above the threshold the reduction falls by
    // 0.95 dB for each dB the filter takes off; second-order Butterworth: |H|^2 = f^4 / (f^4 + fc^4).
    const double fc = 500.0;
    const double freqs[] = { 250.0, 500.0, 1000.0, 2000.0 };
    for (double f : freqs)
    {
        SCOPED_TRACE ("tone " + std::to_string (f) + " Hz");
        const ch::Compressor::Params off { -50.0f, 20.0f, 100.0f, 100.0f, 0.0f, 0.0f, 100.0f, 20.0f };
        auto on = off;
        on.sidechainHz = (float) fc;
        const double expectedDropDb = -10.0 * std::log10 (std::pow (f, 4.0) / (std::pow (f, 4.0) + std::pow (fc, 4.0)));
        const double measuredDropDb = (sineReductionDb (on, f, 0.5, 1.5, 0.3) - sineReductionDb (off, f, 0.5, 1.5, 0.3)) / 0.95;
        EXPECT_NEAR (measuredDropDb, expectedDropDb, 0.1);
    }
}

TEST_P (Compressor, MetersAndReset)
{
    ch::Compressor comp;
    comp.prepare (kRate);
    const ch::Compressor::Params p { -30.0f, 4.0f, 1.0f, 50.0f, 0.0f, 0.0f, 100.0f, 20.0f };

    std::vector<float> silent (256, 0.0f);
    auto m = comp.process (silent.data(), silent.data(), 256, p);
    EXPECT_EQ (m.inPeakDb, -120.0f);
    EXPECT_EQ (m.grDb, 0.0f);

    std::vector<float> l (256, 0.1f), r (256, -0.5f);
    m = comp.process (l.data(), r.data(), 256, p);
    EXPECT_NEAR (m.inPeakDb, 20.0 * std::log10 (0.5), 1e-4); // the louder channel, before compression
    EXPECT_LT (m.grDb, -1.0f);
    EXPECT_FLOAT_EQ (m.grDb, comp.gainDb); // still deepening at the end of the slice

    comp.reset();
    EXPECT_EQ (comp.gainDb, 0.0f);
    EXPECT_EQ (comp.meanSquare, 0.0);
}

TEST_P (Compressor, NonFiniteValuesDoNotStick)
{
    for (float sidechain : { 20.0f, 200.0f })
    {
        SCOPED_TRACE ("side chain " + std::to_string (sidechain));
        ch::Compressor comp;
        comp.prepare (kRate);
        const ch::Compressor::Params p { -20.0f, 4.0f, 1.0f, 20.0f, 6.0f, 0.0f, 100.0f, sidechain };

        std::vector<float> l (512, 0.0f), r (512, 0.0f);
        l[10] = std::numeric_limits<float>::quiet_NaN();
        r[20] = -std::numeric_limits<float>::infinity();
        comp.process (l.data(), r.data(), 512, p);

        // A quiet, low-level tone afterwards: no reduction, finite output.
        for (int s = 0; s < 20; ++s)
        {
            for (int i = 0; i < 512; ++i)
                l[(size_t) i] = r[(size_t) i] = 0.01f * (float) std::sin (2.0 * kPi * 1000.0 * i / kRate);
            const auto m = comp.process (l.data(), r.data(), 512, p);
            for (float v : l)
                ASSERT_TRUE (std::isfinite (v));
            if (s == 19)
            {
                EXPECT_NEAR (m.grDb, 0.0f, 1e-6);
            }
        }
    }

    // Nothing in the level computation can produce a NaN from silence (log of 0).
    ch::Compressor comp;
    comp.prepare (kRate);
    std::vector<float> silent (512, 0.0f);
    const auto m = comp.process (silent.data(), nullptr, 512, { -60.0f, 20.0f, 0.1f, 5.0f, 0.0f, 24.0f, 100.0f, 500.0f });
    EXPECT_EQ (m.grDb, 0.0f);
    EXPECT_TRUE (std::isfinite (comp.gainDb));
}

ZARNHOLT_FOR_EACH_BUILD (Compressor);
