// Filter design checked against references that do not come from the design code:
// the measured response of the per-sample code (impulse + FFT), the audio-EQ cookbook biquads
// (bilinear transform, prewarped at the centre frequency) and the analog Butterworth magnitude.

#include "engine/dsp/EqDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kButterworthQ = 0.70710678;
const double kRates[] = { 44100.0, 48000.0, 96000.0 };

using eq::bell, eq::lowShelf, eq::highShelf, eq::lowCut, eq::highCut, eq::notch, eq::bandPass;

eq::BandSettings settings (int type, double freq, double q, int slope = 3)
{
    eq::BandSettings s;
    s.type = type;
    s.freq = (float) freq;
    s.q = (float) q;
    s.slope = slope;
    return s;
}

std::string describe (const eq::BandSettings& s, double gainDb, double rate)
{
    return "type " + std::to_string (s.type) + " f " + std::to_string (s.freq) + " q " + std::to_string (s.q)
         + " slope " + std::to_string (s.slope) + " gain " + std::to_string (gainDb) + " rate " + std::to_string (rate);
}

/** Iterative radix-2 FFT in double precision (in place). */
void fft (std::vector<std::complex<double>>& x)
{
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * kPi / (double) len;
        const std::complex<double> step (std::cos (angle), std::sin (angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto a = x[i + k];
                const auto b = x[i + k + len / 2] * w;
                x[i + k] = a + b;
                x[i + k + len / 2] = a - b;
                w *= step;
            }
        }
    }
}

/** Magnitude spectrum of the cascade's impulse response, run sample by sample. */
std::vector<double> measuredMagnitude (const eq::Cascade& c, size_t n)
{
    double states[4][2] {};
    std::vector<std::complex<double>> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = c.process (i == 0 ? 1.0 : 0.0, states);
    fft (x);
    std::vector<double> mag (n / 2 + 1);
    for (size_t i = 0; i < mag.size(); ++i)
        mag[i] = std::abs (x[i]);
    return mag;
}

double db (double magnitude) { return 20.0 * std::log10 (std::max (magnitude, 1e-9)); }

/** Compares analytic and measured responses on every FFT bin from 20 Hz to 20 kHz. */
void expectMeasuredMatchesAnalytic (const eq::BandSettings& s, double gainDb, double rate)
{
    const eq::Cascade c = eq::design (s, (float) gainDb, rate);
    // Long enough for the slowest ring-out in the table (a pole pair of Q 7.3, time constant
    // 2Q / (2 pi f)) to die away to well below the tolerance: about eleven time constants.
    size_t n = 4096;
    while ((double) n < 24.0 * rate / (double) s.freq)
        n *= 2;
    const auto mag = measuredMagnitude (c, n);

    double worst = 0.0;
    double worstAt = 0.0;
    for (size_t k = 1; k < mag.size(); ++k)
    {
        const double f = (double) k * rate / (double) n;
        if (f < 20.0 || f > 20000.0)
            continue;
        const double analytic = c.responseDb (f, rate);
        // Deep in a stop band the decibels of tiny numbers say little; compare magnitudes there.
        const double err = analytic > -60.0 ? std::abs (db (mag[k]) - analytic)
                                            : std::abs (mag[k] - std::pow (10.0, analytic / 20.0)) * 1e3;
        if (err > worst)
        {
            worst = err;
            worstAt = f;
        }
    }
    EXPECT_LT (worst, 0.01) << describe (s, gainDb, rate) << " worst at " << worstAt << " Hz";
}

/** Audio-EQ cookbook biquad (b0, b1, b2, a0, a1, a2). */
struct Biquad
{
    double b0, b1, b2, a0, a1, a2;

    double magnitudeDb (double f, double rate) const
    {
        const std::complex<double> z1 = std::polar (1.0, -2.0 * kPi * f / rate);
        const auto h = (b0 + b1 * z1 + b2 * z1 * z1) / (a0 + a1 * z1 + a2 * z1 * z1);
        return 20.0 * std::log10 (std::abs (h));
    }
};

Biquad cookbook (int type, double f0, double q, double gainDb, double rate)
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * kPi * f0 / rate;
    const double cw = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    const double sa = 2.0 * std::sqrt (A) * alpha;

    switch (type)
    {
        case bell:
            return { 1 + alpha * A, -2 * cw, 1 - alpha * A, 1 + alpha / A, -2 * cw, 1 - alpha / A };
        case lowShelf:
            return { A * ((A + 1) - (A - 1) * cw + sa), 2 * A * ((A - 1) - (A + 1) * cw), A * ((A + 1) - (A - 1) * cw - sa),
                     (A + 1) + (A - 1) * cw + sa, -2 * ((A - 1) + (A + 1) * cw), (A + 1) + (A - 1) * cw - sa };
        case highShelf:
            return { A * ((A + 1) + (A - 1) * cw + sa), -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - sa),
                     (A + 1) - (A - 1) * cw + sa, 2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - sa };
        case lowCut:
            return { (1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha };
        case highCut:
            return { (1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha };
        case notch:
            return { 1, -2 * cw, 1, 1 + alpha, -2 * cw, 1 - alpha };
        default: // band-pass, 0 dB peak
            return { alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha };
    }
}

std::vector<double> logFrequencies (int count)
{
    std::vector<double> f;
    for (int i = 0; i < count; ++i)
        f.push_back (20.0 * std::pow (1000.0, (double) i / (count - 1)));
    return f;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Analytic response == measured response of the per-sample code.

class EqDesignMeasured : public ::testing::TestWithParam<double>
{
};

TEST_P (EqDesignMeasured, AnalyticResponseMatchesImpulseResponseForEveryTypeAndSlope)
{
    const double rate = GetParam();
    const double freqs[] = { 40.0, 1000.0, 12000.0 };
    {
        for (double f : freqs)
        {
            for (double q : { 0.3, kButterworthQ, 5.0 })
            {
                for (int type : { bell, lowShelf, highShelf })
                    for (double gain : { 9.0, -12.0 })
                        expectMeasuredMatchesAnalytic (settings (type, f, q), gain, rate);
                for (int type : { notch, bandPass })
                    expectMeasuredMatchesAnalytic (settings (type, f, q), 0.0, rate);
            }
            for (int type : { lowCut, highCut })
                for (int slope = 0; slope < 6; ++slope)
                    for (double q : { kButterworthQ, 2.0 })
                        expectMeasuredMatchesAnalytic (settings (type, f, q, slope), 0.0, rate);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, EqDesignMeasured, ::testing::ValuesIn (kRates),
                          [] (const auto& rate) { return std::to_string ((int) rate.param) + "Hz"; });

// ---------------------------------------------------------------------------------------------
// Single sections against the cookbook biquads.

TEST (EqDesign, SingleSectionsMatchCookbookBiquads)
{
    struct Case { int type; double f, q, gain; };
    const Case cases[] = {
        { bell, 1000, 1.0, 12 }, { bell, 1000, 1.0, -12 }, { bell, 80, 0.4, 6 }, { bell, 9000, 8, -18 },
        { lowShelf, 200, kButterworthQ, 9 }, { lowShelf, 2000, 1.5, -15 }, { lowShelf, 60, 0.5, 3 },
        { highShelf, 6000, kButterworthQ, 6 }, { highShelf, 800, 2, -9 }, { highShelf, 14000, 0.5, 12 },
        { notch, 50, 10, 0 }, { notch, 3000, 0.7, 0 },
        { bandPass, 500, 2, 0 }, { bandPass, 7000, 0.5, 0 },
        { lowCut, 100, kButterworthQ, 0 }, { lowCut, 300, 3, 0 }, // 12 dB/oct: one biquad, band Q on it
        { highCut, 5000, kButterworthQ, 0 }, { highCut, 2000, 0.5, 0 },
    };

    for (double rate : kRates)
    {
        for (const auto& c : cases)
        {
            const auto s = settings (c.type, c.f, c.q, 1);
            const auto cascade = eq::design (s, (float) c.gain, rate);
            const auto ref = cookbook (c.type, c.f, c.q, c.gain, rate);
            for (double f : logFrequencies (120))
            {
                const double expected = ref.magnitudeDb (f, rate);
                if (expected < -100.0)
                    continue;
                ASSERT_NEAR (cascade.responseDb (f, rate), expected, 1e-4) << describe (s, c.gain, rate) << " at " << f;
            }
        }
    }
}

TEST (EqDesign, BellAndShelfGainsAtTheirCentreAndCornerFrequencies)
{
    for (double rate : kRates)
    {
        for (double gain : { -24.0, -12.0, -3.0, 0.0, 4.5, 12.0, 24.0 })
        {
            for (double f : { 100.0, 1000.0, 8000.0 })
            {
                for (double q : { 0.5, 1.0, 4.0 })
                {
                    // Bell: the full gain at the centre; shelves: half the gain (in dB) at the corner.
                    EXPECT_NEAR (eq::design (settings (bell, f, q), (float) gain, rate).responseDb (f, rate), gain, 1e-6);
                    EXPECT_NEAR (eq::design (settings (lowShelf, f, q), (float) gain, rate).responseDb (f, rate), gain / 2, 1e-6);
                    EXPECT_NEAR (eq::design (settings (highShelf, f, q), (float) gain, rate).responseDb (f, rate), gain / 2, 1e-6);
                }
                // Shelves reach their full gain far from the corner.
                EXPECT_NEAR (eq::design (settings (lowShelf, f / 2, kButterworthQ), (float) gain, rate).responseDb (1.0, rate), gain, 0.01);
                EXPECT_NEAR (eq::design (settings (highShelf, f, kButterworthQ), (float) gain, rate).responseDb (0.45 * rate, rate), gain,
                             std::abs (gain) * 0.02 + 1e-9);
            }
        }
    }

    // A cut mirrors a boost of the same Q.
    const auto up = eq::design (settings (bell, 1000, 1.0), 12.0f, 48000.0);
    const auto down = eq::design (settings (bell, 1000, 1.0), -12.0f, 48000.0);
    for (double f : logFrequencies (50))
        EXPECT_NEAR (up.responseDb (f, 48000.0), -down.responseDb (f, 48000.0), 1e-9) << f;
}

// ---------------------------------------------------------------------------------------------
// Cuts against the analog Butterworth magnitude under the prewarped bilinear transform.

// Filter order by slope index: 6, 12, 18, 24, 36 and 48 dB per octave.
constexpr int kOrders[6] = { 1, 2, 3, 4, 6, 8 };

TEST (EqDesign, CutsAreButterworthAtUnityBandQ)
{
    for (double rate : kRates)
    {
        for (int slope = 0; slope < 6; ++slope)
        {
            const int order = kOrders[slope];
            for (int type : { lowCut, highCut })
            {
                for (double fc : { 50.0, 1000.0, 10000.0 })
                {
                    const auto c = eq::design (settings (type, fc, kButterworthQ, slope), 0.0f, rate);
                    EXPECT_NEAR (c.responseDb (fc, rate), -3.0103, 1e-4) << describe (settings (type, fc, kButterworthQ, slope), 0, rate);

                    const double tc = std::tan (kPi * fc / rate);
                    for (double f : logFrequencies (60))
                    {
                        const double ratio = std::tan (kPi * f / rate) / tc;
                        const double x = std::pow (type == lowCut ? 1.0 / ratio : ratio, 2.0 * order);
                        const double expected = -10.0 * std::log10 (1.0 + x);
                        if (expected < -150.0)
                            continue;
                        ASSERT_NEAR (c.responseDb (f, rate), expected, 1e-4) << "order " << order << " type " << type << " fc " << fc << " at " << f;
                    }
                }
            }
        }
    }
}

TEST (EqDesign, CutsFallSixDecibelsPerOctavePerOrder)
{
    const double rate = 96000.0;
    for (int slope = 0; slope < 6; ++slope)
    {
        const int order = kOrders[slope];
        // Low cut at 1 kHz measured below it, high cut at 100 Hz above it: one octave step taken
        // r to 2r times away from the corner, with r as far out as the -180 dB floor of the
        // response allows.
        const double r = order <= 4 ? 16.0 : (order == 6 ? 8.0 : 4.0);
        const auto low = eq::design (settings (lowCut, 1000, kButterworthQ, slope), 0.0f, rate);
        const auto high = eq::design (settings (highCut, 100, kButterworthQ, slope), 0.0f, rate);
        const double lowStep = low.responseDb (1000 / r, rate) - low.responseDb (1000 / (2 * r), rate);
        const double highStep = high.responseDb (100 * r, rate) - high.responseDb (200 * r, rate);
        EXPECT_NEAR (lowStep, 6.0206 * order, 0.05 * order) << "order " << order;
        EXPECT_NEAR (highStep, 6.0206 * order, 0.05 * order) << "order " << order;
    }
}

TEST (EqDesign, BandQShapesTheResonanceOfTheHighestPolePair)
{
    // 18 dB/oct: a one-pole plus one pole pair of Q 1.0 at unity band Q; doubling the band Q doubles the pair's Q.
    const auto c = eq::design (settings (highCut, 1000, 2 * kButterworthQ, 2), 0.0f, 48000.0);
    ASSERT_EQ (c.count, 2);
    EXPECT_EQ (c.sections[0].onePole, 1);
    EXPECT_NEAR (1.0 / c.sections[1].k, 2.0, 1e-7);

    // A one-pole cut has no resonance to shape.
    const auto a = eq::design (settings (lowCut, 1000, 0.3, 0), 0.0f, 48000.0);
    const auto b = eq::design (settings (lowCut, 1000, 20.0, 0), 0.0f, 48000.0);
    for (double f : logFrequencies (30))
        EXPECT_DOUBLE_EQ (a.responseDb (f, 48000.0), b.responseDb (f, 48000.0));

    // Sections per slope: 1, 1, 2, 2, 3, 4.
    const int expectedCount[] = { 1, 1, 2, 2, 3, 4 };
    for (int slope = 0; slope < 6; ++slope)
        EXPECT_EQ (eq::design (settings (lowCut, 1000, kButterworthQ, slope), 0.0f, 48000.0).count, expectedCount[slope]);
}

// ---------------------------------------------------------------------------------------------
// Clamps and what the design ignores.

TEST (EqDesign, ClampsAndIgnoredInputs)
{
    const double rate = 48000.0;
    auto same = [&] (const eq::BandSettings& a, float gainA, const eq::BandSettings& b, float gainB, const char* what)
    {
        const auto ca = eq::design (a, gainA, rate);
        const auto cb = eq::design (b, gainB, rate);
        ASSERT_EQ (ca.count, cb.count) << what;
        for (double f : logFrequencies (40))
            EXPECT_NEAR (ca.responseDb (f, rate), cb.responseDb (f, rate), 1e-6) << what << " at " << f; // float inputs
    };

    same (settings (bell, 30000, 1), 6, settings (bell, 0.49 * rate, 1), 6, "frequency above 0.49 fs");
    same (settings (highCut, 25000, 1, 4), 0, settings (highCut, 0.49 * rate, 1, 4), 0, "cut above 0.49 fs");
    same (settings (lowShelf, 3, 1), 6, settings (lowShelf, 10, 1), 6, "frequency below 10 Hz");
    same (settings (lowCut, -50, 1, 3), 0, settings (lowCut, 10, 1, 3), 0, "negative frequency");
    same (settings (bell, 1000, 0.001), 6, settings (bell, 1000, 0.025), 6, "Q below 0.025");
    same (settings (bell, 1000, 500), 6, settings (bell, 1000, 40), 6, "Q above 40");
    same (settings (lowCut, 1000, 1, -3), 0, settings (lowCut, 1000, 1, 0), 0, "slope below 0");
    same (settings (lowCut, 1000, 1, 9), 0, settings (lowCut, 1000, 1, 5), 0, "slope above 5");
    same (settings (notch, 1000, 2), 12, settings (notch, 1000, 2), 0, "notch ignores gain");
    same (settings (bandPass, 1000, 2), -12, settings (bandPass, 1000, 2), 0, "band-pass ignores gain");
    same (settings (lowCut, 1000, 2, 3), 12, settings (lowCut, 1000, 2, 3), 0, "low cut ignores gain");
    same (settings (highCut, 1000, 2, 1), -12, settings (highCut, 1000, 2, 1), 0, "high cut ignores gain");

    for (int type : { -1, 7, 100 })
    {
        const auto c = eq::design (settings (type, 1000, 1), 12.0f, rate);
        EXPECT_EQ (c.count, 0) << type;
        EXPECT_DOUBLE_EQ (c.responseDb (1000, rate), 0.0);
    }

    // A bell at 0 dB is the identity, sample for sample.
    const auto flat = eq::design (settings (bell, 1000, 3), 0.0f, rate);
    double states[4][2] {};
    for (int i = 0; i < 200; ++i)
    {
        const double x = std::sin (0.37 * i) + (i == 0 ? 1.0 : 0.0);
        EXPECT_EQ (flat.process (x, states), x);
    }
}
