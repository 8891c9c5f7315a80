// The loudness meter against libebur128, an independent BS.1770 / R128 implementation, fed the
// very same float buffers hop by hop.
#include "engine/dsp/LoudnessMeter.h"
#include "tests/support/EachBuild.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;

struct EburDeleter
{
    void operator() (ebur128_state* s) const { ebur128_destroy (&s); }
};
using Ebur = std::unique_ptr<ebur128_state, EburDeleter>;

Ebur makeReference (int channels, double rate)
{
    return Ebur (ebur128_init ((unsigned) channels, (unsigned long) rate, EBUR128_MODE_S | EBUR128_MODE_I));
}

double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

/** Produces a signal hop by hop: a sine by a rotating phasor (cheap, exact enough over minutes),
    or seeded uniform white noise. */
struct Source
{
    enum Kind { sine, noise } kind = sine;
    double freq = 1000.0;
    double rate = 48000.0;
    double re = 1.0, im = 0.0; // phasor; its imaginary part is the sine
    double stepRe = 1.0, stepIm = 0.0;
    std::mt19937 rng { 1234u };
    std::uniform_real_distribution<float> dist { -1.0f, 1.0f };

    Source (Kind k, double f, double fs) : kind (k), freq (f), rate (fs)
    {
        stepRe = std::cos (kTwoPi * f / fs);
        stepIm = std::sin (kTwoPi * f / fs);
    }

    /** Fills n frames; stereo sines carry the same signal on both channels, noise differs per channel. */
    void fill (float* l, float* r, int n, double gain)
    {
        for (int i = 0; i < n; ++i)
        {
            if (kind == sine)
            {
                const float x = (float) (gain * im);
                l[i] = x;
                if (r != nullptr)
                    r[i] = x;
                const double nr = re * stepRe - im * stepIm;
                im = re * stepIm + im * stepRe;
                re = nr;
            }
            else
            {
                l[i] = (float) (gain * (double) dist (rng));
                if (r != nullptr)
                    r[i] = (float) (gain * (double) dist (rng));
            }
        }
    }
};

/** Runs one meter and the reference on the same signal, one hop per call. */
struct Pair
{
    ch::LoudnessMeter meter;
    Ebur ref;
    int channels;
    std::vector<float> l, r, interleaved;

    Pair (int numChannels, double rate) : ref (makeReference (numChannels, rate)), channels (numChannels)
    {
        meter.prepare (rate);
        l.resize ((size_t) meter.hopLength);
        r.resize ((size_t) meter.hopLength);
        interleaved.resize ((size_t) meter.hopLength * (size_t) numChannels);
    }

    void hop (Source& src, double gain)
    {
        const int n = meter.hopLength;
        float* right = channels == 2 ? r.data() : nullptr;
        src.fill (l.data(), right, n, gain);
        // Uneven pieces, so hop boundaries fall inside a call.
        const int cut = n / 3;
        meter.process (l.data(), right, cut);
        meter.process (l.data() + cut, right != nullptr ? right + cut : nullptr, n - cut);

        for (int i = 0; i < n; ++i)
        {
            interleaved[(size_t) (i * channels)] = l[(size_t) i];
            if (channels == 2)
                interleaved[(size_t) (i * 2 + 1)] = r[(size_t) i];
        }
        ebur128_add_frames_float (ref.get(), interleaved.data(), (size_t) n);
    }

    double refMomentary() { double v = 0; ebur128_loudness_momentary (ref.get(), &v); return v; }
    double refShortTerm() { double v = 0; ebur128_loudness_shortterm (ref.get(), &v); return v; }
    double refIntegrated() { double v = 0; ebur128_loudness_global (ref.get(), &v); return v; }
};

/** Feeds segments of (seconds, dBFS) and checks momentary and short-term at every warmed-up hop. */
void runAndCompare (Pair& p, Source& src, const std::vector<std::pair<int, double>>& segments)
{
    int hop = 0;
    int worstHop = -1;
    double worst = 0.0;
    for (const auto& [seconds, db] : segments)
    {
        const double gain = dbToGain (db);
        for (int k = 0; k < seconds * 10; ++k, ++hop)
        {
            p.hop (src, gain);
            if (hop >= 3)
            {
                const double d = std::abs ((double) p.meter.momentary - p.refMomentary());
                if (d > worst) { worst = d; worstHop = hop; }
            }
            if (hop >= 29)
            {
                const double d = std::abs ((double) p.meter.shortTerm - p.refShortTerm());
                if (d > worst) { worst = d; worstHop = hop; }
            }
        }
    }
    EXPECT_LT (worst, 0.01) << "worst momentary/short-term difference at hop " << worstHop;
    p.meter.updateIntegrated();
    EXPECT_NEAR (p.meter.integrated, p.refIntegrated(), 0.1);
}

const double kRates[] = { 44100.0, 48000.0, 96000.0 };
} // namespace

TEST (Loudness, CoefficientsAt48kAreTheTabledOnes)
{
    ch::LoudnessMeter m;
    m.prepare (48000.0);
    const double pre[5] = { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
    const double rlb[5] = { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR (m.pre[i], pre[i], 1e-9) << "pre-filter coefficient " << i;
        EXPECT_NEAR (m.rlb[i], rlb[i], 1e-9) << "RLB coefficient " << i;
    }
    EXPECT_EQ (m.hopLength, 4800);
}
/** Runs once for every build of the hot loops. */
class Loudness : public EachBuild
{
};

TEST_P (Loudness, SteadySignalsAgreeWithLibebur128)
{
    struct Case
    {
        const char* name;
        Source::Kind kind;
        double freq;
        double dbfs;
        int channels;
        double expectedLufs; // NaN: no textbook value, the reference alone
    };
    const double none = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "997 Hz stereo", Source::sine, 997.0, -18.0, 2, -18.0 },
        { "997 Hz mono", Source::sine, 997.0, -18.0, 1, -21.01 },
        { "25 Hz", Source::sine, 25.0, -20.0, 2, none },
        { "8 kHz", Source::sine, 8000.0, -20.0, 2, none },
        { "white noise", Source::noise, 0.0, -20.0, 2, none },
    };

    for (const double rate : kRates)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + " at " + std::to_string ((int) rate) + " Hz");
            Pair p (c.channels, rate);
            Source src (c.kind, c.freq, rate);
            runAndCompare (p, src, { { 4, c.dbfs } });
            if (! std::isnan (c.expectedLufs))
            {
                EXPECT_NEAR (p.meter.momentary, c.expectedLufs, 0.05);
                EXPECT_NEAR (p.meter.shortTerm, c.expectedLufs, 0.05);
                EXPECT_NEAR (p.meter.integrated, c.expectedLufs, 0.1);
            }
        }
}

TEST_P (Loudness, GatedSequenceAgreesWithLibebur128)
{
    // Quiet lead-in and tail are gated away relatively: the programme reads -23.0.
    for (const double rate : kRates)
    {
        SCOPED_TRACE (rate);
        Pair p (2, rate);
        Source src (Source::sine, 1000.0, rate);
        runAndCompare (p, src, { { 10, -36.0 }, { 60, -23.0 }, { 10, -36.0 } });
        EXPECT_NEAR (p.meter.integrated, -23.0, 0.1);
        EXPECT_EQ (p.meter.gatedBlocks, 800 - 3);
    }
}

TEST_P (Loudness, WindowsReadLowWhileTheyFill)
{
    // Both windows divide by their full length from the first hop on: a steady tone reads
    // 10·log10((h + 1) / 4) and 10·log10((h + 1) / 30) below its level, and nothing is gated
    // before the fourth hop.
    Pair p (2, 48000.0);
    Source src (Source::sine, 997.0, 48000.0);
    const double gain = dbToGain (-18.0);
    std::vector<float> momentary, shortTerm;
    std::vector<int> gated;
    for (int h = 0; h < 30; ++h)
    {
        p.hop (src, gain);
        momentary.push_back (p.meter.momentary);
        shortTerm.push_back (p.meter.shortTerm);
        gated.push_back (p.meter.gatedBlocks);
        if (h < 3)
        {
            EXPECT_EQ (p.meter.integrated, -120.0f);
        }
    }
    const double level = p.refMomentary(); // the full window, from the reference
    for (int h = 0; h < 30; ++h)
    {
        SCOPED_TRACE (h);
        if (h < 4)
        {
            EXPECT_NEAR (momentary[(size_t) h], level + 10.0 * std::log10 ((h + 1) / 4.0), 0.05);
        }
        EXPECT_NEAR (shortTerm[(size_t) h], level + 10.0 * std::log10 ((h + 1) / 30.0), 0.05);
        EXPECT_EQ (gated[(size_t) h], std::max (0, h - 2));
    }
    EXPECT_NEAR (p.meter.integrated, -18.0, 0.1);
}

TEST_P (Loudness, QuietSignalNeverEntersTheGate)
{
    // 997 Hz sine in stereo reads its dBFS level in LUFS, so -75 dBFS is -75 LUFS.
    for (const int channels : { 1, 2 })
    {
        Pair p (channels, 48000.0);
        Source src (Source::sine, 997.0, 48000.0);
        for (int h = 0; h < 30; ++h)
            p.hop (src, dbToGain (-75.0));
        p.meter.updateIntegrated();
        EXPECT_EQ (p.meter.gatedBlocks, 0);
        EXPECT_EQ (p.meter.integrated, -120.0f);
        EXPECT_TRUE (std::isinf (p.refIntegrated())) << "the reference gates it away too";
        EXPECT_NEAR (p.meter.momentary, p.refMomentary(), 0.01) << "still measured, only not gated";
    }
}

TEST_P (Loudness, ResetKeepsHopLengthAndForgetsThePast)
{
    ch::LoudnessMeter m;
    m.prepare (44100.0);
    ASSERT_EQ (m.hopLength, 4410);

    // Loud noise first, so leftover filter state, hops or histogram would show.
    {
        Source noise (Source::noise, 0.0, 44100.0);
        std::vector<float> l (4410), r (4410);
        for (int h = 0; h < 20; ++h)
        {
            noise.fill (l.data(), r.data(), 4410, 0.9);
            m.process (l.data(), r.data(), 4410);
        }
        // Stop mid-hop: the reset must drop the partial hop too.
        m.process (l.data(), r.data(), 1000);
    }
    m.reset();
    EXPECT_EQ (m.hopLength, 4410);
    EXPECT_EQ (m.gatedBlocks, 0);
    EXPECT_EQ (m.momentary, -120.0f);
    EXPECT_EQ (m.shortTerm, -120.0f);
    EXPECT_EQ (m.integrated, -120.0f);

    // From here on it behaves like a fresh meter: compare with a fresh reference.
    Ebur ref = makeReference (2, 44100.0);
    Source src (Source::sine, 997.0, 44100.0);
    std::vector<float> l (4410), r (4410), inter (8820);
    for (int h = 0; h < 10; ++h)
    {
        src.fill (l.data(), r.data(), 4410, dbToGain (-18.0));
        m.process (l.data(), r.data(), 4410);
        for (int i = 0; i < 4410; ++i)
            inter[(size_t) (2 * i)] = inter[(size_t) (2 * i + 1)] = l[(size_t) i];
        ebur128_add_frames_float (ref.get(), inter.data(), 4410);
        if (h < 3)
            EXPECT_EQ (m.integrated, -120.0f) << "no gated block yet at hop " << h;
        else
        {
            double v = 0;
            ebur128_loudness_momentary (ref.get(), &v);
            EXPECT_NEAR (m.momentary, v, 0.01) << "hop " << h;
        }
    }
    EXPECT_EQ (m.gatedBlocks, 7);
}

TEST_P (Loudness, OverloadLandsInTopGateBin)
{
    // Anything above +5.9 LUFS shares the top bin; an infinite hop (an overflowing stage before
    // the meter) must land there as well instead of being converted to an index as is.
    struct Case
    {
        const char* name;
        double dbfs;
        bool infiniteLastSample;
    };
    const Case cases[] = { { "+12 dBFS sine", 12.0, false }, { "infinite sample ends the 4th hop", -20.0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ch::LoudnessMeter m;
        m.prepare (48000.0);
        Source src (Source::sine, 997.0, 48000.0);
        std::vector<float> l (4800), r (4800);
        for (int h = 0; h < 4; ++h)
        {
            src.fill (l.data(), r.data(), 4800, dbToGain (c.dbfs));
            if (c.infiniteLastSample && h == 3)
                l[4799] = std::numeric_limits<float>::infinity();
            m.process (l.data(), r.data(), 4800);
        }
        EXPECT_EQ (m.gatedBlocks, 1);
        EXPECT_EQ (m.gateHist[ch::LoudnessMeter::histBins - 1], 1);
        m.updateIntegrated();
        EXPECT_GT (m.integrated, 5.9f);

        // A reset brings the meter back even after its filters saw an infinity.
        m.reset();
        for (int h = 0; h < 5; ++h)
        {
            src.fill (l.data(), r.data(), 4800, dbToGain (-18.0));
            m.process (l.data(), r.data(), 4800);
        }
        EXPECT_NEAR (m.momentary, -18.0, 0.05);
    }
}

ZARNHOLT_FOR_EACH_BUILD (Loudness);
