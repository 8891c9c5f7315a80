// The assistants' measurements, driven through the processor's audio callback, and the
// third-octave bank they share. Band levels are checked against the analytic response of a
// bilinear-transformed second-order band-pass; loudness against libebur128.
#include "engine/VelkProcessor.h"
#include "tests/support/Prepared.h"
#include "tests/support/EachBuild.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

double bandCentre (int i) { return 1000.0 * std::pow (2.0, (i - 17) / 3.0); }

/** Mean-power level in dB of a sine of amplitude a at f through band i of a bank at rate fs:
    the analog band-pass k·s / (s² + k·s + 1), k = 1 / 4.32, prewarped at the band's design
    frequency, evaluated at the prewarped sine frequency. */
double expectedBandDb (int i, double a, double f, double fs)
{
    const double design = std::max (std::min (bandCentre (i), 0.45 * fs), 5.0);
    const double w = std::tan (kPi * f / fs) / std::tan (kPi * design / fs);
    const double k = 1.0 / 4.32;
    const double h2 = (k * w) * (k * w) / ((1.0 - w * w) * (1.0 - w * w) + (k * w) * (k * w));
    return 10.0 * std::log10 (a * a * 0.5 * h2);
}

/** A processor with every level-changing module off, so the measurements see the input. */
std::unique_ptr<VelkProcessor> makeProcessor (double rate, float outGainDb = 0.0f, float inGainDb = 0.0f)
{
    auto p = std::make_unique<VelkProcessor>();
    for (const char* key : { "gate", "eq", "comp", "trans", "sat", "unmask" })
        p->setParam (juce::String (key) + "_on", 0.0f);
    p->setParam ("in_gain", inGainDb);
    p->setParam ("out_gain", outGainDb);
    rig::prepare (*p, rate, 512);
    return p;
}

/** Fills a block; sample index n counts from the start of the signal. */
using Signal = std::function<void (float* l, float* r, juce::int64 n0, int count)>;

Signal sine (double freq, double amp, double rate)
{
    return [=] (float* l, float* r, juce::int64 n0, int count) {
        for (int i = 0; i < count; ++i)
        {
            const float x = (float) (amp * std::sin (2.0 * kPi * freq * (double) (n0 + i) / rate));
            l[i] = x;
            if (r != nullptr)
                r[i] = x;
        }
    };
}

Signal constant (float left, float right)
{
    return [=] (float* l, float* r, juce::int64, int count) {
        for (int i = 0; i < count; ++i)
        {
            l[i] = left;
            if (r != nullptr)
                r[i] = right;
        }
    };
}

/** Feeds `total` samples in host blocks of `block` to `sink`. */
void feed (const std::function<void (juce::AudioBuffer<float>&)>& sink, const Signal& signal, juce::int64 total,
           int block, int channels)
{
    juce::AudioBuffer<float> buffer (channels, block);
    for (juce::int64 n = 0; n < total; n += block)
    {
        const int count = (int) std::min<juce::int64> (block, total - n);
        buffer.setSize (channels, count, false, false, true);
        signal (buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr, n, count);
        sink (buffer);
    }
}

/** Through the processor's audio callback. */
void feed (VelkProcessor& p, const Signal& signal, juce::int64 total, int block, int channels = 2)
{
    juce::MidiBuffer midi;
    feed ([&] (juce::AudioBuffer<float>& b) { p.processBlock (b, midi); }, signal, total, block, channels);
}

/** Straight into a track measurement, as the processor runs it on the signal after its input stage. */
void feed (TrackMeasurement& m, const Signal& signal, juce::int64 total, int block, int channels = 2)
{
    feed ([&] (juce::AudioBuffer<float>& b) {
        m.run (b.getReadPointer (0), b.getNumChannels() > 1 ? b.getReadPointer (1) : nullptr, b.getNumSamples());
    }, signal, total, block, channels);
}

/** A track measurement at the start of a listening period, as the processor's first block leaves it. */
std::unique_ptr<TrackMeasurement> makeTrackMeasurement (double rate)
{
    auto m = std::make_unique<TrackMeasurement>();
    m->prepare (rate);
    m->restart();
    return m;
}

int histTotal (const track::Analysis& a)
{
    int n = 0;
    for (auto c : a.hist)
        n += c;
    return n;
}

/** All values of a mix analysis in a row: loudness, seconds, peak, RMS, then the bands. */
std::vector<float> mixValues (const VelkProcessor& p)
{
    const auto a = p.getMixAnalysis().load();
    std::vector<float> v { a.integratedLufs, a.gatedSeconds, a.peakDb, a.rmsDb };
    v.insert (v.end(), std::begin (a.bandDb), std::end (a.bandDb));
    return v;
}

/** A mix listening period that ends however the test leaves. */
struct MixListening
{
    MixListening() { mix::Registry::get().startListening(); }
    ~MixListening() { mix::Registry::get().stopListening(); }
};

/** Samples of one 10 ms level block; the publications fall every 25 of them after the first. */
int tenMs (double rate) { return (int) std::lround (0.01 * rate); }
} // namespace

//==============================================================================
/** Runs once for every build of the hot loops. */
class ThirdOctaveBank : public EachBuild
{
};

TEST_P (ThirdOctaveBank, SineLandsInItsBandAtTheAnalyticLevel)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        ch::ThirdOctaveBank bank;
        bank.prepare (rate);
        const double amp = 0.5;
        std::vector<float> x ((size_t) rate);
        for (size_t n = 0; n < x.size(); ++n)
            x[n] = (float) (amp * std::sin (2.0 * kPi * 1000.0 * (double) n / rate));
        bank.accumulate (x.data(), nullptr, (int) x.size());

        float levels[31];
        bank.getLevels (levels);

        // 1 kHz is the centre of band 17: unity gain, so the sine's mean power.
        EXPECT_NEAR (levels[17], 20.0 * std::log10 (amp) - 3.0103, 0.05);
        for (int i = 11; i <= 23; ++i)
            EXPECT_NEAR (levels[i], expectedBandDb (i, amp, 1000.0, rate), 0.25) << "band " << i;
        EXPECT_LT (levels[16], levels[17] - 6.0f);
        EXPECT_LT (levels[18], levels[17] - 6.0f);
        for (int i = 0; i < 31; ++i)
        {
            if (bandCentre (i) >= 0.45 * rate)
            {
                EXPECT_EQ (levels[i], -140.0f) << "band " << i << " is at or above the limit";
            }
            else if (i != 17)
            {
                EXPECT_LT (levels[i], levels[17] - 6.0f) << "band " << i;
            }
        }
    }
}

TEST_P (ThirdOctaveBank, BandsAreTheTextbookStateVariableBandPassesAcrossSlices)
{
    // Each band summed sample by sample through the plain state-variable band-pass, one band at a
    // time; the bank must give the same energies (to far below a float's precision) and carry its
    // states across slices of any length, for a mono and a stereo input.
    struct Case
    {
        double rate;
        bool stereo;
    };
    for (const Case c : { Case { 48000.0, true }, Case { 44100.0, false }, Case { 96000.0, true } })
    {
        SCOPED_TRACE (c.rate);
        const size_t length = 6000;
        std::vector<float> l (length), r (length);
        juce::Random rng (11);
        for (size_t n = 0; n < length; ++n)
        {
            // Noise plus a slow sine, so the lowest bands carry energy too.
            l[n] = 0.5f * (rng.nextFloat() - 0.5f) + (float) (0.3 * std::sin (2.0 * kPi * 25.0 * (double) n / c.rate));
            r[n] = 0.5f * (rng.nextFloat() - 0.5f);
        }

        ch::ThirdOctaveBank bank;
        bank.prepare (c.rate);
        const float* right = c.stereo ? r.data() : nullptr;
        size_t start = 0;
        for (const int slice : { 1, 7, 512, 33, 2000, 3447 })
        {
            bank.accumulate (l.data() + start, right != nullptr ? right + start : nullptr, slice);
            start += (size_t) slice;
        }
        ASSERT_EQ (start, length);

        for (int i = 0; i < ch::ThirdOctaveBank::numBands; ++i)
        {
            const double design = std::max (std::min (bandCentre (i), 0.45 * c.rate), 5.0);
            const double g = std::tan (kPi * design / c.rate), k = 1.0 / 4.32;
            const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
            double s1 = 0.0, s2 = 0.0, sum = 0.0;
            for (size_t n = 0; n < length; ++n)
            {
                const double x = c.stereo ? ((double) l[n] + (double) r[n]) * 0.5 : (double) l[n];
                const double d = x - s2;
                const double bp = a1 * s1 + a2 * d;
                const double lp = s2 + a2 * s1 + a3 * d;
                s1 = 2.0 * bp - s1;
                s2 = 2.0 * lp - s2;
                sum += (k * bp) * (k * bp);
            }
            EXPECT_NEAR (bank.energy[i] / sum, 1.0, 1e-9) << "band " << i;
            EXPECT_NEAR (bank.state[0][i], s1, 1e-9 * (std::abs (s1) + 1e-3)) << "band " << i;
            EXPECT_NEAR (bank.state[1][i], s2, 1e-9 * (std::abs (s2) + 1e-3)) << "band " << i;
        }
        EXPECT_EQ (bank.energy[31], 0.0) << "the padding lane stays silent";
        EXPECT_EQ (bank.state[0][31], 0.0);
        EXPECT_EQ (bank.sampleCount, (int64_t) length);
    }
}

TEST_P (ThirdOctaveBank, LimitBandsAndEmptyBankRead140Below)
{
    struct Case
    {
        double rate;
        int firstAbsent; // bands from here on are not measured
    };
    // 0.45 · 44100 = 19845 Hz lies below the top band's 20159 Hz; at 32 kHz 14400 Hz cuts 16 kHz.
    for (const Case c : { Case { 44100.0, 30 }, Case { 48000.0, 31 }, Case { 32000.0, 29 } })
    {
        SCOPED_TRACE (c.rate);
        ch::ThirdOctaveBank bank;
        bank.prepare (c.rate);
        float levels[31];
        bank.getLevels (levels);
        for (float v : levels)
            EXPECT_EQ (v, -140.0f) << "nothing summed yet";

        // White-ish input so every measured band has energy.
        std::vector<float> l (4096), r (4096);
        juce::Random rng (7);
        for (size_t n = 0; n < l.size(); ++n)
        {
            l[n] = rng.nextFloat() - 0.5f;
            r[n] = rng.nextFloat() - 0.5f;
        }
        bank.accumulate (l.data(), r.data(), (int) l.size());
        bank.getLevels (levels);
        for (int i = 0; i < 31; ++i)
        {
            if (i >= c.firstAbsent)
                EXPECT_EQ (levels[i], -140.0f) << "band " << i;
            else
                EXPECT_GT (levels[i], -80.0f) << "band " << i;
        }

        bank.clear();
        bank.getLevels (levels);
        EXPECT_EQ (levels[0], -140.0f) << "cleared";
    }
}

//==============================================================================
/** Runs once for every build of the hot loops. */
class TrackMeasuring : public EachBuild
{
};

TEST_P (TrackMeasuring, FullScaleSineFillsTheExpectedBin)
{
    // Until the publication after one second: 101 blocks of 10 ms.
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        const int block = tenMs (rate);
        const auto tone = sine (1000.0, 1.0, rate);
        const juce::int64 total = (juce::int64) rate + block;

        auto m = makeTrackMeasurement (rate);
        feed (*m, tone, total, block);
        const auto a = m->getAnalysis();
        // Mean square of a sine is half its peak square; +3 dB lifts it to -0.01 dB, bin 219.
        const int bin = (int) std::floor ((10.0 * std::log10 (0.5) + 3.0 + 110.0) * 2.0);
        ASSERT_EQ (bin, 219);
        EXPECT_EQ (a.hist[bin], 101);
        EXPECT_EQ (histTotal (a), 101);
        EXPECT_NEAR (a.peakDb, 0.0f, 1e-3);
        EXPECT_NEAR (a.meanDb, 10.0 * std::log10 (0.5), 0.005);
        EXPECT_FLOAT_EQ (a.activeSeconds, 1.01f);
        EXPECT_EQ (a.sampleRate, rate);
        EXPECT_NEAR (a.bandDb[17], 10.0 * std::log10 (0.5), 0.05);
        EXPECT_LT (a.bandDb[16], a.bandDb[17] - 6.0f);
        EXPECT_EQ (m->getActiveSeconds(), a.activeSeconds);

        auto p = makeProcessor (rate);
        p->startTrackListening();
        feed (*p, tone, total, block);
        p->stopTrackListening();
        EXPECT_FLOAT_EQ (p->getTrackActiveSeconds(), 1.01f);
    }
}

TEST_P (TrackMeasuring, TheProcessorMeasuresAfterItsInputStageAndBeforeTheGate)
{
    // A gate that closes on this signal and an output gain: neither may reach the measurement, so
    // the processor's snapshot must be exactly the one of the measurement fed with the input.
    const double rate = 48000.0;
    const int block = 512;
    juce::Random rng (3);
    std::vector<float> noise (4096);
    for (auto& x : noise)
        x = 0.05f * (rng.nextFloat() - 0.5f);
    const auto tone = [&] (float* l, float* r, juce::int64 n0, int count) {
        for (int i = 0; i < count; ++i)
        {
            const auto n = n0 + i;
            l[i] = (float) (0.05 * std::sin (2.0 * kPi * 150.0 * (double) n / rate)) + noise[(size_t) (n % 4096)];
            r[i] = (float) (0.04 * std::sin (2.0 * kPi * 3000.0 * (double) n / rate)) - noise[(size_t) ((n + 7) % 4096)];
        }
    };
    const juce::int64 total = (juce::int64) (3.6 * rate);

    auto p = makeProcessor (rate, -12.0f);
    p->setParam ("gate_on", 1.0f);
    p->setParam ("gate_thresh", -10.0f);
    p->setParam ("role", (float) mix::keys);
    p->startTrackListening();
    feed (*p, tone, total, block);
    p->stopTrackListening();
    ASSERT_GT (p->meters.gateGrDb.load(), -80.5f);
    ASSERT_LT (p->meters.gateGrDb.load(), -20.0f) << "the gate did act";

    auto m = makeTrackMeasurement (rate);
    feed (*m, tone, total, block);
    ASSERT_GE (m->getActiveSeconds(), 3.0f);

    const auto fromProcessor = p->makeTrackSuggestion();
    const auto fromMeasurement = track::suggest (m->getAnalysis(), mix::keys, 1);
    ASSERT_FALSE (fromMeasurement.settings.empty());
    ASSERT_EQ (fromProcessor.settings.size(), fromMeasurement.settings.size());
    for (size_t i = 0; i < fromMeasurement.settings.size(); ++i)
    {
        EXPECT_EQ (fromProcessor.settings[i].id, fromMeasurement.settings[i].id);
        EXPECT_EQ (fromProcessor.settings[i].value, fromMeasurement.settings[i].value) << fromMeasurement.settings[i].id;
    }
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ (fromProcessor.spectrum[i], fromMeasurement.spectrum[i]) << "band " << i;
    EXPECT_EQ (p->getTrackActiveSeconds(), m->getActiveSeconds());
}

TEST_P (TrackMeasuring, ActiveSecondsAreExact)
{
    // 2 s of a steady -20 dB tone (plus the first block) at any rate whose hundredth is whole.
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        const int block = tenMs (rate);
        const juce::int64 total = 2 * (juce::int64) rate + block;

        auto m = makeTrackMeasurement (rate);
        feed (*m, sine (1000.0, 0.1, rate), total, block);
        EXPECT_FLOAT_EQ (m->getActiveSeconds(), 2.01f);
        EXPECT_EQ (histTotal (m->getAnalysis()), 201);

        auto p = makeProcessor (rate);
        p->startTrackListening();
        feed (*p, sine (1000.0, 0.1, rate), total, block);
        p->stopTrackListening();
        EXPECT_FLOAT_EQ (p->getTrackActiveSeconds(), 2.01f);
    }
}

TEST_P (TrackMeasuring, ActivityAndHistogramThresholds)
{
    // One 10 ms block of steady levels; its level is the louder channel's power + 3 dB.
    struct Case
    {
        double levelDb;
        bool leftLouder;
        int bin; // -1: not counted
        bool active;
    };
    const Case cases[] = {
        { -59.95, true, 100, true },  { -60.05, true, 99, false },  { -59.95, false, 100, true },
        { -99.95, true, 20, false },  { -100.05, false, -1, false }, { -2.9, false, 214, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.levelDb) + (c.leftLouder ? " left" : " right"));
        const auto loud = (float) std::pow (10.0, (c.levelDb - 3.0) / 20.0);
        const float quiet = loud * 0.5f; // 6 dB lower: a sum of both would land a bin higher
        const auto levels = constant (c.leftLouder ? loud : quiet, c.leftLouder ? quiet : loud);

        auto m = makeTrackMeasurement (48000.0);
        feed (*m, levels, 480, 480);
        const auto a = m->getAnalysis();
        EXPECT_EQ (histTotal (a), c.bin >= 0 ? 1 : 0);
        if (c.bin >= 0)
        {
            EXPECT_EQ (a.hist[c.bin], 1);
        }
        EXPECT_FLOAT_EQ (a.activeSeconds, c.active ? 0.01f : 0.0f);

        auto p = makeProcessor (48000.0);
        p->startTrackListening();
        feed (*p, levels, 480, 480);
        p->stopTrackListening();
        EXPECT_FLOAT_EQ (p->getTrackActiveSeconds(), c.active ? 0.01f : 0.0f);
    }
}

TEST_P (TrackMeasuring, InfiniteLevelLandsInTopBin)
{
    // +24 dB of input gain overflows a near-maximal float to infinity before the measurement.
    const float huge = std::numeric_limits<float>::max() * 0.5f;
    auto p = makeProcessor (48000.0, 0.0f, 24.0f);
    p->startTrackListening();
    feed (*p, constant (huge, huge), 480, 480);
    p->stopTrackListening();
    EXPECT_FLOAT_EQ (p->getTrackActiveSeconds(), 0.01f);

    // What the measurement then sees.
    const float inf = std::numeric_limits<float>::infinity();
    auto m = makeTrackMeasurement (48000.0);
    feed (*m, constant (inf, inf), 480, 480);
    const auto a = m->getAnalysis();
    EXPECT_EQ (a.hist[239], 1);
    EXPECT_EQ (histTotal (a), 1);
    EXPECT_FLOAT_EQ (a.activeSeconds, 0.01f);
}

TEST_P (TrackMeasuring, NewPeriodEmptiesSnapshotWhileFlagStaysSet)
{
    auto p = makeProcessor (48000.0);
    p->startTrackListening();
    feed (*p, sine (1000.0, 1.0, 48000.0), 24000, 480);
    ASSERT_FLOAT_EQ (p->getTrackActiveSeconds(), 0.26f);

    p->startTrackListening(); // the overlay's button again, without a stop in between
    ASSERT_TRUE (p->isTrackListening());
    feed (*p, sine (1000.0, 0.1, 48000.0), 480, 480);
    p->stopTrackListening();
    EXPECT_FLOAT_EQ (p->getTrackActiveSeconds(), 0.01f) << "only the new period's single block";

    // The restart itself, on the measurement.
    auto m = makeTrackMeasurement (48000.0);
    feed (*m, sine (1000.0, 1.0, 48000.0), 24000, 480);
    ASSERT_GT (m->getAnalysis().hist[219], 0);
    m->restart();
    const auto empty = m->getAnalysis();
    EXPECT_EQ (histTotal (empty), 0);
    EXPECT_EQ (empty.activeSeconds, 0.0f);
    EXPECT_EQ (empty.peakDb, -120.0f);
    EXPECT_EQ (empty.meanDb, -120.0f);
    for (const float band : empty.bandDb)
        EXPECT_EQ (band, 0.0f);
    feed (*m, sine (1000.0, 0.1, 48000.0), 480, 480);

    const auto a = m->getAnalysis();
    EXPECT_EQ (a.hist[219], 0);
    EXPECT_EQ (a.hist[179], 1) << "only the new period's single -20 dB block";
    EXPECT_EQ (histTotal (a), 1);
    EXPECT_FLOAT_EQ (a.activeSeconds, 0.01f);
    EXPECT_NEAR (a.peakDb, -20.0f, 1e-3);
    EXPECT_NEAR (a.meanDb, -20.0 + 10.0 * std::log10 (0.5), 0.01);
    EXPECT_LT (a.bandDb[17], -15.0f);
}

TEST_P (TrackMeasuring, PublicationSkippedWhileLockIsHeld)
{
    auto m = makeTrackMeasurement (48000.0);
    const auto tone = sine (1000.0, 0.5, 48000.0);
    feed (*m, tone, 480, 480); // the first publication: one block
    ASSERT_FLOAT_EQ (m->getActiveSeconds(), 0.01f);

    // Half a second with the message thread holding the lock: two publications fall due.
    m->analysisLock.enter();
    auto audio = std::async (std::launch::async, [&] { feed (*m, tone, 24000, 480); });
    const bool finished = audio.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    m->analysisLock.exit();
    audio.wait();
    ASSERT_TRUE (finished) << "the audio thread waited for the lock";
    EXPECT_FLOAT_EQ (m->getActiveSeconds(), 0.01f) << "nothing may be written while the lock is held";

    // The next publication carries all that was accumulated meanwhile.
    feed (*m, tone, 12000, 480);
    EXPECT_FLOAT_EQ (m->getActiveSeconds(), 0.76f);
}

TEST_P (TrackMeasuring, IdleWhileNobodyListens)
{
    if (mix::Registry::get().listening.load())
        GTEST_SKIP() << "a mix listening period is running in this process";
    auto p = makeProcessor (48000.0);
    const auto before = mixValues (*p);
    feed (*p, sine (1000.0, 1.0, 48000.0), 24000, 480);
    EXPECT_EQ (p->getTrackActiveSeconds(), 0.0f);
    EXPECT_TRUE (p->makeTrackSuggestion().settings.empty());
    EXPECT_EQ (mixValues (*p), before);
}

//==============================================================================
/** Runs once for every build of the hot loops. */
class MixMeasuring : public EachBuild
{
};

TEST_P (MixMeasuring, SineGivesItsValuesWhateverTheOutputGain)
{
    const double rate = 48000.0;
    const double amp = std::pow (10.0, -18.0 / 20.0);
    const int block = tenMs (rate);
    const juce::int64 total = 5 * (juce::int64) rate + block; // up to the publication after 5 s
    const auto tone = sine (997.0, amp, rate);

    // Independent references over exactly the samples fed.
    auto* ref = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I);
    double peak = 0.0, sumSquares = 0.0;
    {
        std::vector<float> l ((size_t) block), r ((size_t) block), inter ((size_t) block * 2);
        for (juce::int64 n = 0; n < total; n += block)
        {
            tone (l.data(), r.data(), n, block);
            for (int i = 0; i < block; ++i)
            {
                inter[(size_t) (2 * i)] = l[(size_t) i];
                inter[(size_t) (2 * i + 1)] = r[(size_t) i];
                peak = std::max (peak, (double) std::abs (l[(size_t) i]));
                sumSquares += (double) l[(size_t) i] * (double) l[(size_t) i];
            }
            ebur128_add_frames_float (ref, inter.data(), (size_t) block);
        }
    }
    double refLufs = 0.0;
    ebur128_loudness_global (ref, &refLufs);
    ebur128_destroy (&ref);

    std::vector<float> first;
    for (const float outGain : { 0.0f, -12.0f, 6.0f })
    {
        SCOPED_TRACE (outGain);
        auto p = makeProcessor (rate, outGain);
        {
            const MixListening listening;
            feed (*p, tone, total, block);
        }
        const auto v = p->getMixAnalysis().load();

        EXPECT_NEAR (v.integratedLufs, refLufs, 0.1);
        EXPECT_NEAR (v.integratedLufs, -18.0, 0.1);
        EXPECT_FLOAT_EQ (v.gatedSeconds, 4.7f) << "50 hops, the first three before the window is full";
        EXPECT_NEAR (v.peakDb, 20.0 * std::log10 (peak), 1e-4);
        EXPECT_NEAR (v.rmsDb, 10.0 * std::log10 (sumSquares / (double) total), 0.005);
        EXPECT_NEAR (v.rmsDb, -18.0 + 10.0 * std::log10 (0.5), 0.01);
        for (int i = 11; i <= 23; ++i)
            EXPECT_NEAR (v.bandDb[i], expectedBandDb (i, amp, 997.0, rate), 0.25) << "band " << i;
        for (int i = 0; i < 31; ++i)
        {
            if (i != 17)
            {
                EXPECT_LT (v.bandDb[i], v.bandDb[17] - 6.0f) << "band " << i;
            }
        }

        // Measured before the output stage: not a single bit may depend on the output gain.
        if (first.empty())
            first = mixValues (*p);
        else
            EXPECT_EQ (mixValues (*p), first);
    }
}

TEST_P (MixMeasuring, TrackListeningLeavesItUntouched)
{
    const double rate = 48000.0;
    const int block = tenMs (rate);
    auto p = makeProcessor (rate);
    const auto tone = sine (997.0, 0.1, rate);

    {
        const MixListening listening;
        feed (*p, tone, 2 * (juce::int64) rate, block);
        // A track period starting inside the mix period must not restart the mix measurement.
        p->startTrackListening();
        feed (*p, tone, 2 * (juce::int64) rate + block, block);
        EXPECT_FLOAT_EQ (p->getMixAnalysis().gatedSeconds.load(), 3.7f) << "40 hops counted across both periods";
    }
    const auto frozen = mixValues (*p);

    // After the mix period: a new track period on a different signal leaves every value standing.
    p->startTrackListening();
    feed (*p, constant (0.5f, -0.25f), (juce::int64) rate, block);
    p->stopTrackListening();
    EXPECT_FLOAT_EQ (p->getTrackActiveSeconds(), 0.76f) << "the track measurement did run";
    EXPECT_EQ (mixValues (*p), frozen);
}

TEST_P (MixMeasuring, MonoBusReadsOneChannel)
{
    // A mono bus measures its single channel: 3 LU below the same sine on both channels of a
    // stereo bus, with the same peak and RMS level.
    const double rate = 48000.0;
    const int block = tenMs (rate);
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto p = makeProcessor (rate);
        {
            const MixListening listening;
            feed (*p, sine (997.0, std::pow (10.0, -18.0 / 20.0), rate), 2 * (juce::int64) rate + block, block, channels);
        }
        const auto v = p->getMixAnalysis().load();
        EXPECT_NEAR (v.integratedLufs, channels == 1 ? -18.0 - 3.0103 : -18.0, 0.1);
        EXPECT_FLOAT_EQ (v.gatedSeconds, 1.7f);
        EXPECT_NEAR (v.peakDb, -18.0, 0.01);
        EXPECT_NEAR (v.rmsDb, -18.0 + 10.0 * std::log10 (0.5), 0.01);
        EXPECT_NEAR (v.bandDb[17], -18.0 + 10.0 * std::log10 (0.5), 0.1);

        // The joint listening fed the track measurement too.
        EXPECT_FLOAT_EQ (p->getTrackActiveSeconds(), 2.01f);

        // 10 ms of 997 Hz is not a whole number of periods: block levels straddle -18.0 dB,
        // the edge between bins 183 and 184.
        auto m = makeTrackMeasurement (rate);
        feed (*m, sine (997.0, std::pow (10.0, -18.0 / 20.0), rate), 2 * (juce::int64) rate + block, block, channels);
        const auto a = m->getAnalysis();
        EXPECT_FLOAT_EQ (a.activeSeconds, 2.01f);
        EXPECT_EQ (histTotal (a), 201);
        EXPECT_EQ (a.hist[183] + a.hist[184], 201);
    }
}

ZARNHOLT_FOR_EACH_BUILD (ThirdOctaveBank);

ZARNHOLT_FOR_EACH_BUILD (TrackMeasuring);

ZARNHOLT_FOR_EACH_BUILD (MixMeasuring);
