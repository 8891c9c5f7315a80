#include "engine/dsp/TransientShaper.h"
#include "tests/EachBuild.h"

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
    // After the tone stops, the 350 ms follower stays above the 40 ms one:
    // S = 20 log10 (exp (-t / 350) / exp (-t / 40)), weighted by 0.7 and the amount.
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
        for (double ms : { 20.0, 50.0, 80.0 })
        {
            const long n = (long) at (ms);
            const double reference = std::max (-18.0, std::min (18.0, 0.7 * (double) amount / 100.0 * 20.0 * std::log10 (fall (350.0, n) / fall (40.0, n))));
            EXPECT_NEAR (gain[(size_t) n], reference, 0.2) << ms << " ms";
        }
        EXPECT_GT (gain[at (50.0)] * (double) amount, 0.0) << "positive sustain raises the tail, negative shortens it";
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
