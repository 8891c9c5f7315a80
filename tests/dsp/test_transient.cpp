#include "engine/dsp/TransientShaper.h"
#include "tests/support/EachBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

/** One-pole follower driven by a step, at n samples after the step (textbook step response). */
double rise (double tauMs, long n) { return 1.0 - std::exp (-(double) (n + 1) / (tauMs * 0.001 * kRate)); }
double fall (double tauMs, long n) { return std::exp (-(double) (n + 1) / (tauMs * 0.001 * kRate)); }

/** Processes a constant level one sample at a time and records the shaper's gain in dB. */
std::vector<double> runLevel (ch::TransientShaper& ts, float level, double ms, float attackPct, float sustainPct)
{
    std::vector<double> gains;
    for (long i = 0, n = std::lround (ms * 0.001 * kRate); i < n; ++i)
    {
        float l = level, r = 0.25f * level;
        ts.process (&l, &r, 1, attackPct, sustainPct);
        gains.push_back (20.0 * std::log10 ((double) l / (double) level));
    }
    return gains;
}

size_t at (double ms) { return (size_t) std::lround (ms * 0.001 * kRate); }
} // namespace
/** Runs once for every build of the hot loops. */
class Transient : public EachBuild
{
};

TEST_P (Transient, ZeroAmountsPassBitExact)
{
    ch::TransientShaper ts;
    ts.prepare (kRate);

    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int s = 0; s < 40; ++s)
    {
        // Bursts and silences, so every follower moves.
        std::vector<float> inL (512), inR (512);
        const float level = (s % 3 == 0) ? 1.0f : (s % 3 == 1 ? 0.01f : 0.0f);
        for (size_t i = 0; i < 512; ++i)
        {
            inL[i] = level * noise (rng);
            inR[i] = level * noise (rng);
        }
        auto l = inL, r = inR;
        EXPECT_EQ (ts.process (l.data(), r.data(), 512, 0.0f, 0.0f), 0.0f);
        ASSERT_EQ (l, inL);
        ASSERT_EQ (r, inR);
    }
    EXPECT_EQ (ts.gainDb, 0.0);
}

TEST_P (Transient, AttackAmountShapesTheOnset)
{
    // Step from silence to a constant level. Reference: A = 20 a log10 (fast / slow) with one-pole followers
    // of 0.5 ms and 25 ms attack, limited to +-18 dB; the 1 ms smoothing makes the gain lag a little.
    for (float amount : { 100.0f, -100.0f, 50.0f })
    {
        SCOPED_TRACE ("attack " + std::to_string (amount));
        ch::TransientShaper ts;
        ts.prepare (kRate);
        const auto g = runLevel (ts, 0.5f, 300.0, amount, 0.0f);
        const double a = (double) amount / 100.0;

        const double peak = amount > 0 ? *std::max_element (g.begin(), g.end()) : *std::min_element (g.begin(), g.end());
        const double expectedPeak = std::max (-18.0, std::min (18.0, a * 20.0 * std::log10 (rise (0.5, (long) at (5.0)) / rise (25.0, (long) at (5.0)))));
        if (std::abs (a) == 1.0)
            EXPECT_GT (std::abs (peak), 17.0); // the target sits at the limit for the first few ms
        else
            EXPECT_GT (std::abs (peak), std::abs (expectedPeak) - 0.3);
        for (double v : g)
            ASSERT_LE (std::abs (v), 18.0 + 1e-4);

        // The peak comes early (the fast follower leads by up to 25 ms).
        const size_t peakAt = (size_t) (std::find (g.begin(), g.end(), peak) - g.begin());
        EXPECT_LT (peakAt, at (12.0));

        for (double ms : { 30.0, 50.0, 75.0 })
        {
            const long n = (long) at (ms);
            const double reference = a * 20.0 * std::log10 (rise (0.5, n) / rise (25.0, n));
            EXPECT_NEAR (g[(size_t) n], reference, 0.2) << ms << " ms";
        }

        // Back to 0 dB on the constant envelope within about 100 ms.
        EXPECT_LT (std::abs (g[at (100.0)]), 0.25);
        EXPECT_LT (std::abs (g[at (200.0)]), 0.01);
        EXPECT_LT (std::abs (g.back()), 1e-4);
    }
}

TEST_P (Transient, SustainAmountShapesTheTail)
{
    // After the tone stops, the followers still read its level while it is held (6 to 6.5 ms);
    // then the 350 ms follower stays above the 40 ms one: S = 20 log10 (exp (-t / 350) / exp (-t / 40))
    // with t counted from the end of the hold, weighted by 0.7 and the amount.
    for (float amount : { 100.0f, -100.0f })
    {
        SCOPED_TRACE ("sustain " + std::to_string (amount));
        ch::TransientShaper ts;
        ts.prepare (kRate);
        runLevel (ts, 0.5f, 2000.0, 0.0f, amount); // long enough for every follower to settle
        EXPECT_NEAR (ts.gainDb, 0.0, 1e-3);

        // The tail is silence here, so the gain is read from the shaper's state rather than from the output.
        std::vector<float> tail (at (120.0), 0.0f);
        std::vector<double> gain;
        for (auto& v : tail)
        {
            ts.process (&v, nullptr, 1, 0.0f, amount);
            gain.push_back (ts.gainDb);
        }
        for (size_t n = 0; n < at (6.0); ++n)
            ASSERT_NEAR (gain[n], 0.0, 1e-3) << "held, sample " << n;

        auto reference = [&] (long n)
        {
            return n < 0 ? 0.0 : std::max (-18.0, std::min (18.0, 0.7 * (double) amount / 100.0 * 20.0 * std::log10 (fall (350.0, n) / fall (40.0, n))));
        };
        for (double ms : { 20.0, 50.0, 80.0 })
        {
            const long n = (long) at (ms);
            const double early = reference (n - (long) at (6.0)), late = reference (n - (long) at (6.5));
            EXPECT_GE (gain[(size_t) n], std::min (early, late) - 0.2) << ms << " ms";
            EXPECT_LE (gain[(size_t) n], std::max (early, late) + 0.2) << ms << " ms";
        }
        EXPECT_GT (gain[at (50.0)] * (double) amount, 0.0) << "positive sustain raises the tail, negative shortens it";
    }
}

// A steady tone comes back to 0 dB: the followers of different attack and release compare the
// held peak, which a tone's ripple does not reach. Every 512-sample block of the last 0.3 s of a
// second of tone has its largest gain within a quarter dB of 0.
TEST_P (Transient, SteadyTonesComeBackToZeroDecibels)
{
    struct Amounts { float attack, sustain; };
    const Amounts amounts[] = { { 100.0f, 0.0f }, { -100.0f, 0.0f }, { 0.0f, 100.0f }, { 0.0f, -100.0f },
                                { 100.0f, 100.0f }, { -100.0f, -100.0f } };
    constexpr double kPiHere = 3.14159265358979323846;

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const double freq : { 50.0, 63.0, 100.0, 250.0, 1000.0, 2500.0, 5000.0 })
            for (const auto& amount : amounts)
            {
                SCOPED_TRACE (std::to_string ((int) rate) + " Hz rate, " + std::to_string ((int) freq) + " Hz tone, attack "
                              + std::to_string ((int) amount.attack) + ", sustain " + std::to_string ((int) amount.sustain));
                ch::TransientShaper ts;
                ts.prepare (rate);
                const int total = (int) rate;
                std::vector<float> block (512);
                double largest = 0.0;
                for (int start = 0; start < total; start += 512)
                {
                    const int n = std::min (512, total - start);
                    for (int i = 0; i < n; ++i)
                        block[(size_t) i] = (float) (0.5 * std::sin (2.0 * kPiHere * freq * (start + i) / rate + 0.4));
                    const float meter = ts.process (block.data(), nullptr, n, amount.attack, amount.sustain);
                    if (start >= total - (int) (0.3 * rate))
                        largest = std::max (largest, std::abs ((double) meter));
                }
                EXPECT_LE (largest, 0.25);
            }
}

namespace
{
/** The shaper's followers on the raw magnitude of the signal, as the textbook writes them: the
    way the shaper read a hit before it held the peak, for comparing how it moves a hit now. */
std::vector<float> shapeOnRawMagnitude (const std::vector<float>& in, double rate, double a, double s)
{
    auto coeff = [rate] (double ms) { return std::exp (-1.0 / (ms * 0.001 * rate)); };
    const double fast = coeff (0.5), slow = coeff (25.0), hit = coeff (80.0), shortTail = coeff (40.0),
                 longTail = coeff (350.0), smooth = coeff (1.0);
    double fastAttack = 0.0, slowAttack = 0.0, fastRelease = 0.0, slowRelease = 0.0, gain = 0.0;
    auto follow = [] (double& e, double x, double up, double down) { e = x + (e - x) * (x > e ? up : down); };
    std::vector<float> out (in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        const double x = std::abs ((double) in[i]);
        follow (fastAttack, x, fast, hit);
        follow (slowAttack, x, slow, hit);
        follow (fastRelease, x, fast, shortTail);
        follow (slowRelease, x, fast, longTail);
        const double target = std::max (-18.0, std::min (18.0, 20.0 * a * std::log10 ((fastAttack + 1e-9) / (slowAttack + 1e-9))
                                                                  + 0.7 * 20.0 * s * std::log10 ((slowRelease + 1e-9) / (fastRelease + 1e-9))));
        gain = target + (gain - target) * smooth;
        out[i] = in[i] * (float) std::pow (10.0, 0.05 * gain);
    }
    return out;
}

/** Level change in dB from `in` to `out` over a stretch of time after the hit's start. */
double changeDb (const std::vector<float>& in, const std::vector<float>& out, double rate, double onset,
                 double fromMs, double toMs)
{
    double a = 0.0, b = 0.0;
    for (size_t i = (size_t) ((onset + fromMs * 0.001) * rate); i < (size_t) ((onset + toMs * 0.001) * rate); ++i)
    {
        a += (double) in[i] * (double) in[i];
        b += (double) out[i] * (double) out[i];
    }
    return 10.0 * std::log10 (b / a);
}
} // namespace

// A drum hit on its own, mono, at 8 kHz as the transient page draws it and at 48 kHz: 50 ms of
// silence, a 1.5 ms rise into a 30 ms decay with a quarter of the level decaying over 0.25 s.
// Holding the peak leaves its onset as the followers on the raw magnitude shaped it and moves its
// tail by less than a dB (the followers see the decay 6 ms late); amounts at 0 pass it untouched.
TEST_P (Transient, HitOnsetAndTailMoveAsOnTheRawMagnitude)
{
    for (const double rate : { 8000.0, 48000.0 })
    {
        const double onset = 0.05;
        std::vector<float> hit ((size_t) (0.4 * rate));
        for (size_t n = 0; n < hit.size(); ++n)
        {
            const double t = (double) n / rate - onset;
            hit[n] = t < 0.0 ? 0.0f
                             : (float) (0.5 * (1.0 - std::exp (-t / 0.0015)) * (0.75 * std::exp (-t / 0.03) + 0.25 * std::exp (-4.0 * t)));
        }

        struct Case { float attack, sustain; };
        for (const Case c : { Case { 0.0f, 0.0f }, Case { 100.0f, 0.0f }, Case { -100.0f, 0.0f }, Case { 0.0f, 100.0f },
                              Case { 0.0f, -100.0f }, Case { 60.0f, -40.0f } })
        {
            SCOPED_TRACE (std::to_string ((int) rate) + " Hz, attack " + std::to_string ((int) c.attack) + ", sustain "
                          + std::to_string ((int) c.sustain));
            ch::TransientShaper ts;
            ts.prepare (rate);
            auto out = hit;
            ts.process (out.data(), nullptr, (int) out.size(), c.attack, c.sustain);

            if (c.attack == 0.0f && c.sustain == 0.0f)
            {
                EXPECT_EQ (out, hit);
                continue;
            }

            const auto before = shapeOnRawMagnitude (hit, rate, (double) c.attack / 100.0, (double) c.sustain / 100.0);
            const double onsetNow = changeDb (hit, out, rate, onset, 0.0, 10.0);
            const double onsetBefore = changeDb (hit, before, rate, onset, 0.0, 10.0);
            const double tailNow = changeDb (hit, out, rate, onset, 30.0, 300.0);
            const double tailBefore = changeDb (hit, before, rate, onset, 30.0, 300.0);
            // The held peak is carried across calls: host blocks of any length give the same hit.
            for (const int block : { 1, 37, 500 })
            {
                ch::TransientShaper pieces;
                pieces.prepare (rate);
                auto byBlocks = hit;
                for (size_t start = 0; start < byBlocks.size(); start += (size_t) block)
                    pieces.process (byBlocks.data() + start, nullptr, (int) std::min ((size_t) block, byBlocks.size() - start),
                                    c.attack, c.sustain);
                for (size_t i = 0; i < hit.size(); ++i)
                    ASSERT_NEAR (byBlocks[i], out[i], 1e-5f * hit[i]) << "blocks of " << block << ", sample " << i;
            }

            EXPECT_NEAR (onsetNow, onsetBefore, 0.25);
            EXPECT_NEAR (tailNow, tailBefore, 0.75);
            EXPECT_GT (tailNow * tailBefore, 0.0) << "the tail moves the same way";
            if (c.attack != 0.0f)
            {
                EXPECT_GT (onsetNow * (double) c.attack, 10.0 * std::abs ((double) c.attack) / 100.0)
                    << "a positive attack raises the onset, a negative one lowers it";
            }
        }
    }
}

TEST_P (Transient, MeterKeepsTheGainOfLargestMagnitude)
{
    ch::TransientShaper ts;
    ts.prepare (kRate);

    // A slice holding a +18 dB onset and its decay reads +18.
    std::vector<float> l (512, 0.5f);
    const float onset = ts.process (l.data(), nullptr, 512, 100.0f, 0.0f);
    EXPECT_GT (onset, 17.0f);
    EXPECT_LE (onset, 18.0f);

    // Settled slices read (nearly) 0; a cut onset reads negative.
    ch::TransientShaper cut;
    cut.prepare (kRate);
    std::vector<float> silence (512, 0.0f), hit (512, 0.5f);
    cut.process (silence.data(), nullptr, 512, -100.0f, 0.0f);
    const float cutOnset = cut.process (hit.data(), nullptr, 512, -100.0f, 0.0f);
    EXPECT_LT (cutOnset, -17.0f);
    EXPECT_GE (cutOnset, -18.0f);
    for (int s = 0; s < 40; ++s)
    {
        std::fill (hit.begin(), hit.end(), 0.5f);
        cut.process (hit.data(), nullptr, 512, -100.0f, 0.0f);
    }
    std::fill (hit.begin(), hit.end(), 0.5f);
    EXPECT_NEAR (cut.process (hit.data(), nullptr, 512, -100.0f, 0.0f), 0.0f, 1e-3f);

    // Sign changes within a slice: onset cut by attack, then the tail raised by sustain.
    ch::TransientShaper both;
    both.prepare (kRate);
    std::vector<float> burst (4800, 0.0f);
    std::fill (burst.begin(), burst.begin() + 2400, 0.5f);
    const float m = both.process (burst.data(), nullptr, 4800, -15.0f, 100.0f);
    EXPECT_LT (std::abs ((double) m - both.gainDb), 1e-3) << "tail gain is the largest here";
    EXPECT_GT (m, 3.0f);
}

TEST_P (Transient, NonFiniteValuesDoNotStickAndResetRests)
{
    ch::TransientShaper ts;
    ts.prepare (kRate);
    std::vector<float> l (512, 0.2f), r (512, 0.2f);
    l[5] = std::numeric_limits<float>::quiet_NaN();
    r[6] = std::numeric_limits<float>::infinity();
    ts.process (l.data(), r.data(), 512, 100.0f, 100.0f);

    for (int s = 0; s < 40; ++s)
    {
        std::fill (l.begin(), l.end(), 0.2f);
        std::fill (r.begin(), r.end(), 0.2f);
        ts.process (l.data(), r.data(), 512, 100.0f, 100.0f);
    }
    EXPECT_TRUE (std::isfinite (ts.gainDb));
    EXPECT_NEAR (l.back(), 0.2f, 1e-3f) << "a steady level comes out at 0 dB";

    ts.reset();
    EXPECT_EQ (ts.gainDb, 0.0);
    EXPECT_EQ (ts.fastAttackEnv + ts.slowAttackEnv + ts.fastReleaseEnv + ts.slowReleaseEnv, 0.0);
}

ZARNHOLT_FOR_EACH_BUILD (Transient);
