#include "engine/dsp/Gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

double dbToAmp (double db) { return std::pow (10.0, db / 20.0); }
int msToSamples (double ms) { return (int) std::lround (ms * 0.001 * kRate); }

/** A run of constant levels on one or both channels, processed one sample per call so every state is visible. */
struct LevelRun
{
    ch::Gate gate;
    ch::Gate::Params params;
    std::vector<bool> open;
    std::vector<double> gain;

    LevelRun() { gate.prepare (kRate); }

    void segment (double leftDb, double ms, double rightDb = -1000.0)
    {
        const float l = (float) dbToAmp (leftDb), r = (float) dbToAmp (rightDb);
        for (int i = 0, n = msToSamples (ms); i < n; ++i)
        {
            float a = l, b = r;
            gate.process (&a, &b, 1, params);
            open.push_back (gate.open);
            gain.push_back (gate.gain);
        }
    }

    bool openAt (double ms) const { return open.at ((size_t) msToSamples (ms)); }
};

/** The detector's 15 ms one-pole release from amplitude a towards b, after t ms. */
double released (double a, double b, double ms) { return b + (a - b) * std::exp (-ms / 15.0); }

/** When that release first falls below the close threshold (ms). */
double crossingMs (double a, double b, double closeDb) { return 15.0 * std::log ((a - b) / (dbToAmp (closeDb) - b)); }
} // namespace

TEST (Gate, OpensAtTheThresholdAndKeepsItsStateInsideTheHysteresis)
{
    // Threshold -40 dB: opens at -40, may close below -43.
    LevelRun run;
    run.params = { -40.0f, 40.0f, 0.05f, 10.0f, 20.0f };

    run.segment (-40.1, 100.0);  // just below the open threshold: stays closed
    run.segment (-39.9, 100.0);  // just above: opens
    run.segment (-41.5, 2000.0); // inside the hysteresis, far longer than the hold: stays open
    run.segment (-50.0, 300.0);  // below the close threshold: closes after the hold
    run.segment (-41.5, 500.0);  // inside the hysteresis again: stays closed

    EXPECT_FALSE (run.openAt (99.0));
    EXPECT_NEAR (run.gain[(size_t) msToSamples (99.0)], 0.01 + 0.99 * std::exp (-99.0 / 20.0), 1e-3); // 20 ms release
    EXPECT_TRUE (run.openAt (100.1));
    EXPECT_TRUE (run.openAt (2199.0));
    EXPECT_NEAR (run.gain[(size_t) msToSamples (2199.0)], 1.0, 1e-9);
    EXPECT_FALSE (run.openAt (2499.0));
    EXPECT_FALSE (run.openAt (2999.0));
    EXPECT_NEAR (run.gain.back(), 0.01, 1e-6);
}

TEST (Gate, HoldCountsOnlyBelowTheCloseThreshold)
{
    struct Case
    {
        double holdMs;
        double betweenMs; // time spent inside the hysteresis before the level drops below it
    };
    const Case cases[] = { { 0.0, 0.0 }, { 20.0, 0.0 }, { 20.0, 100.0 }, { 100.0, 50.0 }, { 0.0, 300.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("hold " + std::to_string (c.holdMs) + " ms, between " + std::to_string (c.betweenMs) + " ms");
        LevelRun run;
        run.params = { -40.0f, 30.0f, 0.05f, (float) c.holdMs, 20.0f };
        run.segment (-30.0, 10.0);
        if (c.betweenMs > 0.0)
            run.segment (-41.5, c.betweenMs);
        run.segment (-60.0, 400.0);

        // The envelope leaves the hysteresis at 'cross'; only then does the hold run down.
        const double start = released (dbToAmp (-30.0), dbToAmp (-41.5), c.betweenMs);
        const double closeAt = 10.0 + c.betweenMs + crossingMs (start, dbToAmp (-60.0), -43.0) + c.holdMs;
        EXPECT_TRUE (run.openAt (closeAt - 0.3));
        EXPECT_FALSE (run.openAt (closeAt + 0.3));
    }
}

TEST (Gate, RangeSetsTheClosedGainAndTheMeterFloor)
{
    struct Case
    {
        float range;
        double settledDb;
    };
    const Case cases[] = { { 0.0f, 0.0 }, { 12.0f, -12.0 }, { 40.0f, -40.0 }, { 80.0f, -80.0 } };

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-0.003f, 0.003f); // about -50 dBFS peak, below a -20 dB threshold

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("range " + std::to_string (c.range));
        ch::Gate gate;
        gate.prepare (kRate);
        const ch::Gate::Params p { -20.0f, c.range, 0.5f, 10.0f, 5.0f };

        std::vector<float> in (512), l (512), r (512);
        float meter = 0.0f, lowestMeter = 0.0f;
        bool identical = true;
        for (int slice = 0; slice < 94; ++slice) // about 1 s
        {
            for (auto& v : in)
                v = noise (rng);
            l = in;
            r = in;
            meter = gate.process (l.data(), r.data(), 512, p);
            lowestMeter = std::min (lowestMeter, meter);
            for (size_t i = 0; i < in.size(); ++i)
                identical = identical && l[i] == in[i] && r[i] == in[i];
        }

        EXPECT_NEAR (meter, c.settledDb, 1e-3);
        EXPECT_GE (lowestMeter, -80.0f);
        EXPECT_NEAR (20.0 * std::log10 (gate.gain), c.settledDb, 1e-3);
        if (c.range == 0.0f)
        {
            EXPECT_TRUE (identical) << "range 0 must leave the signal bit-identical";
        }
    }
}

TEST (Gate, LouderChannelDrivesOneGainForBoth)
{
    struct Case
    {
        const char* name;
        double leftDb, rightDb;
    };
    const Case cases[] = { { "left alone", -30.0, -1000.0 }, { "right alone", -1000.0, -30.0 }, { "right louder", -70.0, -30.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ch::Gate gate;
        gate.prepare (kRate);
        const ch::Gate::Params p { -40.0f, 40.0f, 0.5f, 10.0f, 50.0f };
        const float lv = (float) dbToAmp (c.leftDb), rv = (float) dbToAmp (c.rightDb);

        std::vector<float> l (4800, lv), r (4800, rv);
        gate.process (l.data(), r.data(), 4800, p);

        EXPECT_TRUE (gate.open);
        // Both channels came out with the same gain, and the gate is fully open at the end.
        EXPECT_FLOAT_EQ (l.back(), lv * (float) gate.gain);
        EXPECT_FLOAT_EQ (r.back(), rv * (float) gate.gain);
        EXPECT_NEAR (gate.gain, 1.0, 1e-6);
    }
}

TEST (Gate, GainRampsFollowAttackAndReleaseTimes)
{
    // One-pole ramps: 63 % of the way after one time constant.
    struct Case
    {
        double attackMs, releaseMs;
    };
    const Case cases[] = { { 1.0, 50.0 }, { 10.0, 200.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("attack " + std::to_string (c.attackMs) + " release " + std::to_string (c.releaseMs));
        LevelRun run;
        run.params = { -40.0f, 40.0f, (float) c.attackMs, 0.0f, (float) c.releaseMs };
        run.segment (-60.0, 1500.0); // closed: settles at -40 dB
        const size_t openStart = run.gain.size();
        run.segment (-20.0, 300.0);
        const size_t closeStart = run.gain.size();
        run.segment (-80.0, 1500.0);

        const double floorGain = 0.01;
        const double rise = floorGain + (1.0 - floorGain) * (1.0 - std::exp (-1.0));
        size_t n = openStart;
        while (run.gain[n] < rise)
            ++n;
        EXPECT_NEAR ((double) (n - openStart) * 1000.0 / kRate, c.attackMs, 0.05 * c.attackMs + 0.05);

        // The envelope first needs to fall below -43 dB; the ramp starts there.
        const size_t crossing = closeStart + (size_t) std::ceil (crossingMs (dbToAmp (-20.0), dbToAmp (-80.0), -43.0) * 0.001 * kRate);
        const double fall = floorGain + (1.0 - floorGain) * std::exp (-1.0);
        n = crossing;
        while (run.gain[n] > fall)
            ++n;
        EXPECT_NEAR ((double) (n - crossing) * 1000.0 / kRate, c.releaseMs, 0.05 * c.releaseMs);
    }
}

TEST (Gate, RestsAfterResetAndSurvivesANonFiniteSample)
{
    ch::Gate gate;
    gate.prepare (kRate);
    const ch::Gate::Params p { -40.0f, 40.0f, 0.5f, 10.0f, 20.0f };

    std::vector<float> l (2400, 0.1f), r (2400, 0.1f);
    l[100] = std::numeric_limits<float>::quiet_NaN();
    r[200] = std::numeric_limits<float>::infinity();
    gate.process (l.data(), r.data(), 2400, p);
    for (int i = 201; i < 2400; ++i)
        ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i])) << i;

    // The next slice starts from a usable envelope again.
    std::fill (l.begin(), l.end(), 0.1f);
    std::fill (r.begin(), r.end(), 0.1f);
    gate.process (l.data(), r.data(), 2400, p);
    EXPECT_TRUE (std::isfinite (gate.env));
    EXPECT_TRUE (std::isfinite (gate.gain));
    for (int i = 0; i < 2400; ++i)
        ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i])) << i;

    // Quiet input: closes; then the switch-off reset puts it back at rest.
    std::vector<float> q (48000, 0.0f);
    EXPECT_LT (gate.process (q.data(), nullptr, 48000, p), -39.0f);
    gate.reset();
    EXPECT_EQ (gate.gain, 1.0);
    EXPECT_EQ (gate.env, 0.0);
    EXPECT_FALSE (gate.open);
    EXPECT_EQ (gate.holdLeft, 0);
}
