#include "engine/dsp/Saturator.h"
#include "tests/support/Prepared.h"
#include "engine/VelkProcessor.h"
#include "tests/support/EachBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

std::vector<float> sine (double freq, double amp, size_t length, double delay = 0.0)
{
    std::vector<float> x (length);
    for (size_t n = 0; n < length; ++n)
        x[n] = (float) (amp * std::sin (2.0 * kPi * freq * ((double) n - delay) / kRate));
    return x;
}

/** Amplitude of one frequency in x[start, start + length), Hann-windowed. */
double amplitudeAt (const std::vector<float>& x, size_t start, size_t length, double freq)
{
    std::complex<double> sum = 0.0;
    double weights = 0.0;
    for (size_t n = 0; n < length; ++n)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * kPi * (double) n / (double) length);
        sum += w * (double) x[start + n] * std::polar (1.0, -2.0 * kPi * freq * (double) n / kRate);
        weights += w;
    }
    return 2.0 * std::abs (sum) / weights;
}

double rms (const std::vector<float>& x, size_t start, size_t length)
{
    double s = 0.0;
    for (size_t n = start; n < start + length; ++n)
        s += (double) x[n] * (double) x[n];
    return std::sqrt (s / (double) length);
}

/** Runs a stereo signal (same on both sides) through the stage in slices of 512. */
std::vector<float> runStage (ch::Saturator& sat, const std::vector<float>& in, float driveDb, float mode, float mixPct)
{
    std::vector<float> l = in, r = in;
    for (size_t start = 0; start < in.size(); start += 512)
    {
        const int n = (int) std::min<size_t> (512, in.size() - start);
        sat.process (l.data() + start, r.data() + start, n, driveDb, mode, mixPct);
    }
    EXPECT_EQ (std::memcmp (l.data(), r.data(), l.size() * sizeof (float)), 0) << "both channels alike";
    return l;
}

// Independent forms of the four curves, for the unoversampled comparison.
double referenceCurve (int mode, double q)
{
    switch (mode)
    {
        case 0: return std::tanh (q + 0.25) - std::tanh (0.25);
        case 1: return q / std::sqrt (q * q + 1.0);
        case 2: return std::tanh (q);
        default: return q / std::pow (1.0 + std::pow (std::abs (q), 6.0), 1.0 / 6.0);
    }
}
} // namespace
/** Runs once for every build of the hot loops. */
class Saturator : public EachBuild
{
};

TEST_P (Saturator, ZeroMixIsTheInputDelayedByTheOversampler)
{
    ch::Saturator sat;
    sat.prepare (kRate, 2);
    const float latency = sat.getLatencyInSamples();
    ASSERT_GT (latency, 0.5f);
    ASSERT_LT (latency, 8.0f);

    // Long enough for the automatic gain to have settled after the start.
    const size_t length = 72000;
    const auto out = runStage (sat, sine (1000.0, 0.5, length), 24.0f, 3.0f, 0.0f);
    const auto delayed = sine (1000.0, 0.5, length, (double) latency);
    const auto undelayed = sine (1000.0, 0.5, length);

    double errDelayed = 0.0, errUndelayed = 0.0, power = 0.0;
    for (size_t n = length - 12000; n < length; ++n)
    {
        errDelayed += std::pow (out[n] - delayed[n], 2.0);
        errUndelayed += std::pow (out[n] - undelayed[n], 2.0);
        power += std::pow (delayed[n], 2.0);
    }
    // What is left is the DC blocker's small phase lead at 1 kHz.
    EXPECT_LT (10.0 * std::log10 (errDelayed / power), -35.0);
    EXPECT_GT (10.0 * std::log10 (errUndelayed / power), -20.0);
    EXPECT_NEAR (sat.autoGain, 1.0f, 0.01f);
}

TEST_P (Saturator, AutomaticGainKeepsTheLevelOfEveryCurveAtFullDrive)
{
    const size_t length = (size_t) (1.5 * kRate);
    const auto in = sine (997.0, 0.1, length);
    const double inRms = rms (in, length - 9600, 9600);

    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        ch::Saturator sat;
        sat.prepare (kRate, 2);
        const auto out = runStage (sat, in, 30.0f, (float) mode, 100.0f);
        const double levelDb = 20.0 * std::log10 (rms (out, length - 9600, 9600) / inRms);
        EXPECT_NEAR (levelDb, 0.0, 0.5);
        // The curve did bend it: the wet signal alone is quieter than the input, the automatic gain made it up.
        EXPECT_GT (sat.autoGain, 1.2f);
    }
}

TEST_P (Saturator, AutomaticGainStepsAPartOfTwoThousandTowardsItsLimitedTarget)
{
    // Each sample the gain moves 0.0005 of its distance to the target, and the target is held
    // within 0.25..4: from 1 towards 4 the gain after k samples is 4 - 3 * 0.9995^k, towards
    // 0.25 it is 0.25 + 0.75 * 0.9995^k.
    struct Point
    {
        int samples;
        double up, down;
    };
    const Point points[] = {
        { 1, 1.0015, 0.999625 },
        { 2, 1.00299925, 0.99925019 },
        { 512, 1.67772277, 0.83056931 },
        { 4800, 3.72800944, 0.31799764 },
        { 48000, 4.0, 0.25 },
    };

    // The state decides the target: in silence both mean squares decay alike, so their ratio
    // stays. A loud input against a quiet output asks for far more than 4, the reverse for far
    // less than 0.25. Slices of uneven lengths: the step is per sample, not per slice.
    struct Start
    {
        double msIn, msOut;
        bool up;
    };
    for (const Start start : { Start { 1.0, 1.0e-6, true }, Start { 1.0e-12, 1.0, false } })
    {
        SCOPED_TRACE (start.up ? "towards 4" : "towards 0.25");
        ch::Saturator sat;
        sat.prepare (kRate, 2);
        const std::vector<float> silence (512, 0.0f);
        std::vector<float> l, r;
        int done = 0;
        int slice = 1;
        sat.process (l.data(), r.data(), 0, 12.0f, 2.0f, 100.0f); // an empty slice changes nothing
        sat.msIn = start.msIn;
        sat.msOut = start.msOut;

        for (const auto& point : points)
        {
            while (done < point.samples)
            {
                const int n = std::min ({ slice, point.samples - done, 512 });
                l.assign (silence.begin(), silence.begin() + n);
                r = l;
                sat.process (l.data(), r.data(), n, 12.0f, 2.0f, 100.0f);
                done += n;
                slice = slice >= 512 ? 37 : slice * 3 + 1;
            }
            EXPECT_NEAR (sat.autoGain, start.up ? point.up : point.down, 2.0e-6 * (start.up ? point.up : 1.0)) << done;
            EXPECT_GE (sat.autoGain, 0.25f);
            EXPECT_LE (sat.autoGain, 4.0f);
        }
    }

    // A real signal: driven far over full scale into the "Band" curve at 30 dB, the shaped signal
    // is at most 1 / 16.3 of full scale while the input reads several times it; the target is held
    // at 4 from the first slice, and the gain climbs along the same curve.
    ch::Saturator sat;
    sat.prepare (kRate, 2);
    const auto loud = sine (1000.0, 8.0, 4800);
    runStage (sat, loud, 30.0f, 1.0f, 100.0f);
    EXPECT_NEAR (sat.autoGain, 3.72800944, 1.0e-5);
    runStage (sat, sine (1000.0, 8.0, 48000), 30.0f, 1.0f, 100.0f);
    EXPECT_NEAR (sat.autoGain, 4.0, 1.0e-5);
    EXPECT_LE (sat.autoGain, 4.0f);
}

TEST_P (Saturator, OversamplingKeepsAliasesFarBelowTheUnoversampledCurve)
{
    // 15 kHz at 48 kHz: the third harmonic (45 kHz) folds to 3 kHz without oversampling; at twice the rate
    // it lies below the new Nyquist frequency and the down-sampling filter removes it. The second harmonic
    // of the asymmetric curve folds to 18 kHz the same way.
    const size_t length = 19200;
    const double amp = 0.5, driveDb = 12.0;
    const double drive = std::pow (10.0, driveDb / 20.0);
    const auto in = sine (15000.0, amp, length);

    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        ch::Saturator sat;
        sat.prepare (kRate, 2);
        const auto out = runStage (sat, in, (float) driveDb, (float) mode, 100.0f);

        std::vector<float> naive (length);
        for (size_t n = 0; n < length; ++n)
            naive[n] = (float) referenceCurve (mode, drive * (double) in[n]);

        const size_t start = length - 9600;
        auto aliasDb = [&] (const std::vector<float>& x, double f)
        { return 20.0 * std::log10 (amplitudeAt (x, start, 9600, f) / amplitudeAt (x, start, 9600, 15000.0)); };

        const double naiveThird = aliasDb (naive, 3000.0), stageThird = aliasDb (out, 3000.0);
        EXPECT_GT (naiveThird, -40.0) << "the curve is driven hard enough to alias";
        EXPECT_LT (stageThird, naiveThird - 40.0);
        if (mode == 0)
        {
            const double naiveSecond = aliasDb (naive, 18000.0), stageSecond = aliasDb (out, 18000.0);
            EXPECT_LT (stageSecond, naiveSecond - 40.0);
        }
    }
}

TEST_P (Saturator, AsymmetricCurveAddsEvenHarmonicsButNoOffset)
{
    const size_t length = 48000;
    const auto in = sine (500.0, 0.9, length);

    struct Case
    {
        int mode;
        bool evenHarmonic;
    };
    for (const Case c : { Case { 0, true }, Case { 2, false } })
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode));
        ch::Saturator sat;
        sat.prepare (kRate, 1);
        std::vector<float> x = in;
        for (size_t start = 0; start < length; start += 512)
            sat.process (x.data() + start, nullptr, (int) std::min<size_t> (512, length - start), 12.0f, (float) c.mode, 100.0f);

        double mean = 0.0;
        for (size_t n = length - 9600; n < length; ++n)
            mean += (double) x[n];
        mean /= 9600.0;
        EXPECT_LT (std::abs (mean), 1e-3);

        const double secondDb = 20.0 * std::log10 (amplitudeAt (x, length - 9600, 9600, 1000.0) / amplitudeAt (x, length - 9600, 9600, 500.0));
        if (c.evenHarmonic)
            EXPECT_GT (secondDb, -40.0);
        else
            EXPECT_LT (secondDb, -80.0);
    }
}

TEST_P (Saturator, ResetReturnsToRestAndNonFiniteValuesDoNotStick)
{
    ch::Saturator sat;
    sat.prepare (kRate, 2);
    auto x = sine (1000.0, 0.1, 4800);
    runStage (sat, x, 30.0f, 2.0f, 100.0f);
    EXPECT_GT (sat.autoGain, 1.0f);

    sat.reset();
    EXPECT_EQ (sat.autoGain, 1.0f);
    EXPECT_EQ (sat.msIn, 1.0e-6);
    EXPECT_EQ (sat.msOut, 1.0e-6);
    EXPECT_EQ (sat.dcOut[0], 0.0);

    // A fresh stage and a reset one give the same output.
    ch::Saturator fresh;
    fresh.prepare (kRate, 2);
    EXPECT_EQ (runStage (sat, x, 18.0f, 1.0f, 70.0f), runStage (fresh, x, 18.0f, 1.0f, 70.0f));

    // A non-finite sample reaching the stage directly poisons at most its own slice.
    auto bad = x;
    bad[100] = std::numeric_limits<float>::quiet_NaN();
    bad[700] = std::numeric_limits<float>::infinity();
    const auto out = runStage (sat, bad, 18.0f, 0.0f, 100.0f);
    for (size_t n = 1024; n < out.size(); ++n)
        ASSERT_TRUE (std::isfinite (out[n])) << n;
    EXPECT_TRUE (std::isfinite (sat.autoGain));
    EXPECT_TRUE (std::isfinite (sat.msIn) && std::isfinite (sat.msOut));
}

TEST (DynModules, SwitchedOffPassesUnchangedAndRestartsFromRest)
{
    // Bursts of a tone with silences, the same on both channels so the output stage is exact.
    std::vector<float> in (9600);
    for (size_t n = 0; n < in.size(); ++n)
        in[n] = ((n / 1200) % 2 == 0) ? (float) (0.3 * std::sin (2.0 * kPi * 440.0 * (double) n / kRate)) : 0.0f;

    // Each stage on its own: what it keeps while it runs, and that switching off (its reset) clears it.
    auto stereoOf = [&] { return std::pair<std::vector<float>, std::vector<float>> (in, in); };
    auto restsAfterReset = [&] (auto& stage, auto&& process, auto&& atRest)
    {
        auto [l, r] = stereoOf();
        for (size_t start = 0; start < l.size(); start += 512)
            process (stage, l.data() + start, r.data() + start, (int) std::min<size_t> (512, l.size() - start));
        const bool restedWhileOn = atRest (stage);
        stage.reset();
        return ! restedWhileOn && atRest (stage);
    };

    struct Module
    {
        const char* onId;
        std::vector<std::pair<const char*, float>> settings;
        std::function<bool (VelkProcessor&)> metersAtRest;
        std::function<bool()> stageRestsAfterReset;
    };
    const Module modules[] = {
        { "gate_on", { { "gate_thresh", -20.0f }, { "gate_range", 60.0f } },
          [] (VelkProcessor& p) { return p.meters.gateGrDb.load() == 0.0f; },
          [&] {
              ch::Gate gate;
              gate.prepare (kRate);
              ch::Gate::Params gp;
              gp.thresh = -20.0f;
              gp.range = 60.0f;
              return restsAfterReset (gate, [&] (ch::Gate& g, float* l, float* r, int n) { g.process (l, r, n, gp); },
                                      [] (const ch::Gate& g) { return g.gain == 1.0 && ! g.open && g.env == 0.0; });
          } },
        { "comp_on", { { "comp_thresh", -40.0f }, { "comp_ratio", 8.0f }, { "comp_makeup", 6.0f } },
          [] (VelkProcessor& p) { return p.meters.compGrDb.load() == 0.0f; },
          [&] {
              ch::Compressor comp;
              comp.prepare (kRate);
              ch::Compressor::Params cp;
              cp.thresh = -40.0f;
              cp.ratio = 8.0f;
              cp.makeup = 6.0f;
              return restsAfterReset (comp, [&] (ch::Compressor& c, float* l, float* r, int n) { c.process (l, r, n, cp); },
                                      [] (const ch::Compressor& c) { return c.gainDb == 0.0f && c.meanSquare == 0.0; });
          } },
        { "trans_on", { { "trans_attack", 100.0f }, { "trans_sustain", -60.0f } },
          [] (VelkProcessor& p) { return p.meters.transGainDb.load() == 0.0f; },
          [&] {
              ch::TransientShaper shaper;
              shaper.prepare (kRate);
              return restsAfterReset (shaper,
                                      [] (ch::TransientShaper& t, float* l, float* r, int n) { t.process (l, r, n, 100.0f, -60.0f); },
                                      [] (const ch::TransientShaper& t) { return t.gainDb == 0.0 && t.slowReleaseEnv == 0.0; });
          } },
        { "sat_on", { { "sat_drive", 30.0f }, { "sat_mode", 1.0f }, { "sat_mix", 100.0f } },
          [] (VelkProcessor&) { return true; },
          [&] {
              ch::Saturator sat;
              sat.prepare (kRate, 2);
              return restsAfterReset (sat,
                                      [] (ch::Saturator& t, float* l, float* r, int n) { t.process (l, r, n, 30.0f, 1.0f, 100.0f); },
                                      [] (const ch::Saturator& t) { return t.autoGain == 1.0f && t.msOut == 1.0e-6; });
          } },
    };

    auto run = [&] (VelkProcessor& p)
    {
        juce::AudioBuffer<float> buffer (2, (int) in.size());
        buffer.copyFrom (0, 0, in.data(), (int) in.size());
        buffer.copyFrom (1, 0, in.data(), (int) in.size());
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    };

    for (const auto& m : modules)
    {
        SCOPED_TRACE (m.onId);
        auto setUp = [&] (VelkProcessor& p)
        {
            p.setParam ("eq_on", 0.0f);
            for (const auto& [id, v] : m.settings)
                p.setParam (id, v);
            p.setParam (m.onId, 1.0f);
            rig::prepare (p, kRate, 512);
        };

        EXPECT_TRUE (m.stageRestsAfterReset());

        VelkProcessor p;
        setUp (p);
        EXPECT_NE (run (p), in) << "the module acts while on";

        p.setParam (m.onId, 0.0f);
        EXPECT_EQ (run (p), in) << "switched off: bit-exact and undelayed";
        EXPECT_TRUE (m.metersAtRest (p));

        p.setParam (m.onId, 1.0f);
        VelkProcessor fresh;
        setUp (fresh);
        EXPECT_EQ (run (p), run (fresh)) << "switched on again it starts from rest";
    }
}

TEST (Saturator, CurvesMatchLongDoubleReferencesOverTheWholeRange)
{
    // Independent references in long double, densely, including tiny, huge and negative arguments and
    // the join of the sixth-root curve's two pieces at |q| = 1.
    const auto reference = [] (int mode, long double q) -> long double {
        switch (mode)
        {
            case 0: return std::tanh (q + 0.25L) - 0.24491866L;
            case 1: return q / std::sqrt (q * q + 1.0L);
            case 2: return std::tanh (q);
            default: return q / std::pow (1.0L + std::pow (std::fabs (q), 6.0L), 1.0L / 6.0L);
        }
    };

    std::vector<double> grid;
    for (double m = 1.0e-300; m < 1.0e150; m *= 1.0173)
        grid.push_back (m);
    for (int i = 0; i <= 200000; ++i)
        grid.push_back (i * 1.0e-4); // 0..20, dense over the bend of every curve
    for (double m : { 0.05, 0.25, 1.0, 354.0, 350.0, 1.0e8, 1.0e60 })
        for (double d : { -1.0e-15, 0.0, 1.0e-15 })
            grid.push_back (m * (1.0 + d));
    const size_t positives = grid.size();
    for (size_t i = 0; i < positives; ++i)
        grid.push_back (-grid[i]);

    for (int mode = 0; mode < 4; ++mode)
    {
        double worst = 0.0, worstAt = 0.0;
        for (double q : grid)
        {
            const long double want = reference (mode, (long double) q);
            const double got = ch::Saturator::curve (mode, q);
            // Relative error; the tube curve is an offset tanh, so near its zero crossing relative to 0.01.
            const long double scale = std::max (std::fabs (want), mode == 0 ? 1.0e-2L : 1.0e-300L);
            const double err = (double) (std::fabs ((long double) got - want) / scale);
            if (! (err <= worst))
            {
                worst = err;
                worstAt = q;
            }
        }
        EXPECT_LT (worst, 1.0e-13) << "mode " << mode << " worst at q = " << worstAt;
    }

    EXPECT_EQ (ch::Saturator::curve (2, std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ (ch::Saturator::curve (1, -1.0e30), -1.0);
    EXPECT_EQ (ch::Saturator::curve (3, -std::numeric_limits<double>::infinity()), -1.0);
    EXPECT_EQ (ch::Saturator::curve (2, 0.0), 0.0);
    EXPECT_EQ (ch::Saturator::curve (3, 0.0), 0.0);
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_TRUE (std::isnan (ch::Saturator::curve (mode, std::numeric_limits<double>::quiet_NaN()))) << mode;
}

TEST (Saturator, SmoothCurvesAreTanhToAFractionOfAFloatUlp)
{
    // The soft curve is tanh, the tube curve an offset tanh; both are computed without libm.
    // Their error, in ulps of the float the chain keeps, over stretches that cover the series
    // near 0, its hand-over to the exponential form at 1/8, the bend and the saturation. The
    // tube curve crosses zero at q = -0.25, where its offset leaves a few double ulps of 0.25:
    // there it is held to the float ulps of 0.01.
    struct Range
    {
        double from, to;
    };
    const Range ranges[] = { { 1.0e-300, 1.0e-8 }, { 1.0e-8, 0.1 }, { 0.1, 0.15 }, { 0.15, 1.0 }, { 1.0, 10.0 }, { 10.0, 800.0 } };

    const auto floatUlps = [] (double got, double want, double floor) {
        const double size = std::max (std::fabs (want), floor);
        const double ulp = std::max ((double) std::nextafter ((float) size, 1.0e30f) - (double) (float) size,
                                     (double) std::numeric_limits<float>::denorm_min());
        return std::fabs (got - want) / ulp;
    };

    for (const Range& r : ranges)
    {
        double worstSoft = 0.0, worstTube = 0.0;
        const double step = std::pow (r.to / r.from, 1.0 / 20000.0);
        for (double m = r.from; m <= r.to; m *= step)
            for (const double q : { m, -m })
            {
                worstSoft = std::max (worstSoft, floatUlps (ch::Saturator::curve (2, q), std::tanh (q), 0.0));
                worstTube = std::max (worstTube, floatUlps (ch::Saturator::curve (0, q), std::tanh (q + 0.25) - 0.24491866, 0.01));
            }
        EXPECT_LT (worstSoft, 1.0e-6) << "soft curve, " << r.from << " .. " << r.to;
        EXPECT_LT (worstTube, 1.0e-6) << "tube curve, " << r.from << " .. " << r.to;
    }
}

TEST_P (Saturator, InputMeanSquareFollowsItsSmootherAcrossSlicesOfAnyLength)
{
    // The 300 ms mean square of the input, sample by sample, against the stage's value after slices
    // of uneven lengths, stereo and mono.
    const double c = std::exp (-1.0 / (0.3 * kRate));
    for (const bool stereo : { true, false })
    {
        SCOPED_TRACE (stereo ? "stereo" : "mono");
        ch::Saturator sat;
        sat.prepare (kRate, stereo ? 2 : 1);
        juce::Random rng (5);
        double want = 1.0e-6;
        for (const int n : { 1, 512, 37, 300, 511, 2, 512 })
        {
            std::vector<float> l ((size_t) n), r ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                l[(size_t) i] = rng.nextFloat() - 0.5f;
                r[(size_t) i] = 0.3f * (rng.nextFloat() - 0.5f);
                const double a = (double) l[(size_t) i], b = (double) r[(size_t) i];
                const double p = stereo ? (a * a + b * b) * 0.5 : a * a;
                want = c * want + (1.0 - c) * p;
            }
            sat.process (l.data(), stereo ? r.data() : nullptr, n, 12.0f, 2.0f, 100.0f);
            EXPECT_NEAR (sat.msIn / want, 1.0, 1.0e-12) << "after a slice of " << n;
        }
    }
}

ZARNHOLT_FOR_EACH_BUILD (Saturator);
