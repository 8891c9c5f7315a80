#include "engine/dsp/EqDesign.h"
#include "engine/dsp/Unmask.h"

#include "tests/support/EachBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kBands = 16;
constexpr int kSubBlock = 32;

double centre (int band) { return 62.5 * std::pow (2.0, band / 2.0); }

eq::BandSettings bell (double freq)
{
    eq::BandSettings s;
    s.enabled = true;
    s.type = 0;
    s.freq = (float) freq;
    s.q = 2.0f;
    s.slope = 1;
    s.range = 0.0f;
    s.thresh = -24.0f;
    s.attack = 10.0f;
    s.release = 120.0f;
    s.place = 0;
    return s;
}

/** The stage written out plainly, one sub-block of 32 samples at a time: measure the sub-block,
    work out and smooth the wanted cuts, solve the bell gains, design the bells with eq::design and
    run them over the same sub-block, band after band, each sample read from and written back to
    the float buffer. Its only building blocks are eq::design, eq::Section and the response of a
    cascade. The sub-blocks lie on a grid of 32 samples counted over the whole stream; when a call
    ends inside a sub-block, the samples it holds of it run through the bells designed for the
    sub-block before (the cuts of their own are not known yet). */
struct Reference
{
    double sampleRate = 48000.0;
    eq::Section bandPass[kBands];
    double bandState[kBands][2] {};
    double env[kBands] {};
    double attack = 0.0, release = 0.0;
    float interaction[kBands][kBands] {};
    float wantDb[kBands] {};
    float ownDb[kBands] {};
    eq::Cascade bells[kBands];
    bool bellRuns[kBands] {};
    double bellState[2][kBands][2] {};
    int position = 0; // samples of the current sub-block already seen

    explicit Reference (double rate) : sampleRate (rate)
    {
        for (int i = 0; i < kBands; ++i)
        {
            const double f = std::max (std::min (centre (i), 0.45 * sampleRate), 5.0);
            auto& s = bandPass[i];
            s.g = std::tan (kPi * f / sampleRate);
            s.k = 1.0 / 2.9;
            s.m0 = 0.0;
            s.m1 = s.k;
            s.m2 = 0.0;
            s.a1 = 1.0 / ((s.g + s.k) * s.g + 1.0);
            s.a2 = s.g * s.a1;
            s.a3 = s.g * s.a2;
        }
        attack = std::exp (-1.0 / (0.005 * sampleRate));
        release = std::exp (-1.0 / (0.12 * sampleRate));

        for (int j = 0; j < kBands; ++j)
        {
            const auto c = eq::design (bell (std::min (centre (j), 0.45 * sampleRate)), -6.0f, sampleRate);
            for (int i = 0; i < kBands; ++i)
            {
                const double at = std::min ({ centre (i), 0.45 * sampleRate, 0.4999 * sampleRate });
                interaction[i][j] = (float) (c.responseDb (at, sampleRate) / -6.0);
            }
        }
    }

    void process (float* left, float* right, int numSamples, const float* target, const um::Settings& s, bool enabled)
    {
        if (! enabled)
        {
            // A module switched off passes the audio and its filters return to rest.
            for (auto& b : bellRuns)
                b = false;
            for (auto& channel : bellState)
                for (auto& band : channel)
                    band[0] = band[1] = 0.0;
        }

        const double a = std::max ((double) s.speed, 1.0) / 1000.0;
        const double r = std::max (4.0 * (double) s.speed, 4.0) / 1000.0;
        const double attackSmooth = std::exp (-1.0 / (a * sampleRate / 32.0));
        const double releaseSmooth = std::exp (-1.0 / (r * sampleRate / 32.0));
        const float sens = 20.0f * std::clamp (s.sensitivity, 0.0f, 1.0f);

        for (int start = 0; start < numSamples;)
        {
            const int n = std::min (kSubBlock - position, numSamples - start);
            float* l = left + start;
            float* rt = right != nullptr ? right + start : nullptr;

            // Measure.
            for (int k = 0; k < n; ++k)
            {
                const double x = rt != nullptr ? ((double) l[k] + (double) rt[k]) * 0.5 : (double) l[k];
                for (int i = 0; i < kBands; ++i)
                {
                    const double y = bandPass[i].process (x, bandState[i][0], bandState[i][1]);
                    const double p = y * y;
                    env[i] = p + (env[i] - p) * (p > env[i] ? attack : release);
                }
            }

            position += n;
            if (position == kSubBlock)
            {
                position = 0;

                // Wanted cuts.
                float m = -200.0f;
                if (target != nullptr)
                    for (int i = 0; i < kBands; ++i)
                        m = std::max (m, target[i]);

                for (int i = 0; i < kBands; ++i)
                {
                    const float own = (float) (10.0 * std::log10 (std::max (env[i], 1e-12)) + 3.0);
                    const double f = centre (i);
                    float w = 0.0f;
                    if (target != nullptr && (double) s.low <= f && f <= (double) s.high && f < 0.45 * sampleRate)
                    {
                        const float t = target[i];
                        if (t > -65.0f && t > m - 30.0f)
                        {
                            const float over = (own + s.outGain) - (t - sens);
                            if (over > 0.0f)
                                w = -std::min (0.5f * over, s.amount);
                        }
                    }
                    const double c = wantDb[i] > w ? attackSmooth : releaseSmooth;
                    wantDb[i] = (float) ((double) w + (double) (wantDb[i] - w) * c);
                    ownDb[i] = own + s.outGain;
                }

                // Bell gains and bells.
                if (enabled)
                {
                    float x[kBands];
                    std::copy (wantDb, wantDb + kBands, x);
                    for (int pass = 0; pass < 3; ++pass)
                        for (int i = 0; i < kBands; ++i)
                        {
                            if (wantDb[i] > -0.02f)
                            {
                                x[i] = 0.0f;
                                continue;
                            }
                            float sum = 0.0f;
                            for (int j = 0; j < kBands; ++j)
                                sum += interaction[i][j] * x[j];
                            const float v = x[i] + 0.6f * (wantDb[i] - sum);
                            x[i] = v < 1.5f * wantDb[i] ? 1.5f * wantDb[i] : std::min (v, 0.0f);
                        }

                    for (int i = 0; i < kBands; ++i)
                    {
                        bellRuns[i] = x[i] <= -0.02f;
                        if (bellRuns[i])
                            bells[i] = eq::design (bell (centre (i)), x[i], sampleRate);
                        else
                            bellState[0][i][0] = bellState[0][i][1] = bellState[1][i][0] = bellState[1][i][1] = 0.0;
                    }
                }
            }

            if (enabled)
                for (int i = 0; i < kBands; ++i)
                {
                    if (! bellRuns[i])
                        continue;
                    const auto& section = bells[i].sections[0];
                    for (int k = 0; k < n; ++k)
                        l[k] = (float) section.process ((double) l[k], bellState[0][i][0], bellState[0][i][1]);
                    if (rt != nullptr)
                        for (int k = 0; k < n; ++k)
                            rt[k] = (float) section.process ((double) rt[k], bellState[1][i][0], bellState[1][i][1]);
                }

            start += n;
        }
    }
};

/** Tones at band centres (right: a little higher and softer), their level stepping between full,
    -14 dB and full again, so that the cuts deepen and release while the test runs. */
void makeSignal (double sampleRate, int total, std::vector<float>& left, std::vector<float>& right)
{
    left.assign ((size_t) total, 0.0f);
    right.assign ((size_t) total, 0.0f);
    for (int n = 0; n < total; ++n)
    {
        const double t = n / sampleRate;
        const double level = (t > 0.18 && t < 0.3) ? 0.2 : 1.0;
        double l = 0.0, r = 0.0;
        for (int b = 0; b < kBands; ++b)
        {
            l += 0.06 * std::sin (2.0 * kPi * centre (b) * t + 0.3 * b);
            r += 0.045 * std::sin (2.0 * kPi * centre (b) * 1.02 * t + 0.7 * b);
        }
        left[(size_t) n] = (float) (level * l);
        right[(size_t) n] = (float) (level * r);
    }
}
} // namespace

// Each sub-block is filtered with the cuts worked out from the measurement up to its own end,
// compared with the plain per-sub-block form above: mono and stereo, three rates, host blocks in
// multiples of the sub-block and across its edges, one band, three neighbouring bands or all
// sixteen cutting, the target lost for a while and the module switched off and on again.
class UnmaskReference : public EachBuild
{
};

TEST_P (UnmaskReference, EverySubBlockIsFilteredWithItsOwnCuts)
{
    struct Pattern { const char* name; std::vector<int> blocks; };
    const Pattern patterns[] = {
        { "512", { 512 } },
        { "32", { 32 } },
        { "64 448 96 512 160", { 64, 448, 96, 512, 160 } },
        { "1000 as the processor slices it", { 512, 488 } },
        { "37", { 37 } },
        { "1 5 100 3 480", { 1, 5, 100, 3, 480 } },
    };

    struct Cuts { const char* name; std::vector<int> bands; };
    const Cuts cutsCases[] = {
        { "one band", { 8 } },
        { "neighbouring bands", { 6, 7, 8 } },
        { "all bands", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 } },
    };

    um::Settings settings;
    settings.amount = 9.0f;
    settings.sensitivity = 0.3f;
    settings.speed = 8.0f;
    settings.low = 40.0f;
    settings.high = 16000.0f;
    settings.outGain = 1.5f;

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const bool stereo : { false, true })
            for (const auto& cuts : cutsCases)
            {
                const int total = (int) (0.6 * rate);
                std::vector<float> inL, inR;
                makeSignal (rate, total, inL, inR);

                std::vector<float> target ((size_t) kBands, -100.0f);
                for (int b : cuts.bands)
                    target[(size_t) b] = -24.0f;

                for (const auto& pattern : patterns)
                {
                    SCOPED_TRACE (std::to_string ((int) rate) + (stereo ? " stereo, " : " mono, ") + cuts.name
                                  + ", blocks " + pattern.name);
                    auto l = inL, r = inR, refL = inL, refR = inR;
                    um::Ducker d;
                    d.prepare (rate);
                    Reference ref (rate);

                    bool cutSeen = false, offSeen = false;
                    for (int start = 0, call = 0; start < total; ++call)
                    {
                        const int n = std::min (pattern.blocks[(size_t) call % pattern.blocks.size()], total - start);
                        const double t = start / rate;
                        // No live target for a while; later the module is off for a while.
                        const float* tgt = (t > 0.32 && t < 0.38) ? nullptr : target.data();
                        const bool enabled = ! (t > 0.45 && t < 0.5);
                        offSeen = offSeen || ! enabled;

                        d.process (l.data() + start, stereo ? r.data() + start : nullptr, n, tgt, settings, enabled);
                        ref.process (refL.data() + start, stereo ? refR.data() + start : nullptr, n, tgt, settings, enabled);
                        start += n;

                        for (int b = 0; b < kBands; ++b)
                        {
                            ASSERT_NEAR (d.wantDb[b], ref.wantDb[b], 1e-4f) << "band " << b << " at " << start;
                            cutSeen = cutSeen || ref.wantDb[b] < -1.0f;
                        }
                    }
                    ASSERT_TRUE (cutSeen);
                    ASSERT_TRUE (offSeen);

                    // Bands outside the cut set never cut.
                    for (int b = 0; b < kBands; ++b)
                    {
                        if (std::find (cuts.bands.begin(), cuts.bands.end(), b) == cuts.bands.end())
                        {
                            EXPECT_EQ (ref.wantDb[b], 0.0f) << "band " << b;
                        }
                    }

                    for (int ch = 0; ch < (stereo ? 2 : 1); ++ch)
                    {
                        const auto& out = ch == 0 ? l : r;
                        const auto& expected = ch == 0 ? refL : refR;
                        double largest = 0.0;
                        size_t where = 0;
                        for (size_t i = 0; i < out.size(); ++i)
                        {
                            const double e = std::abs ((double) out[i] - (double) expected[i]);
                            if (e > largest)
                            {
                                largest = e;
                                where = i;
                            }
                        }
                        // Equal to the bit in every case when this was written; the stage
                        // takes two formulas in another form (the level's logarithm as a vector
                        // polynomial, the bell's 10^(gain / 40) as an exponential), which may
                        // round a value to its neighbour.
                        EXPECT_LE (largest, 2e-6) << "channel " << ch << ", sample " << where;
                    }
                }
            }
}

ZARNHOLT_FOR_EACH_BUILD (UnmaskReference);
