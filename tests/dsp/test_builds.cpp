// The builds of the hot loops: the processor's own report of what it runs against the selector's,
// forcing that reaches the code that runs, and builds that must agree to the bit doing so.

#include "engine/dsp/CpuLevels.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/EqBand.h"
#include "engine/dsp/Saturator.h"
#include "engine/dsp/ThirdOctaveBank.h"
#include "engine/dsp/Unmask.h"
#include "tests/support/EachBuild.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

using zarnholt::cpu::Level;
namespace cpu = zarnholt::cpu;

namespace
{
constexpr double kRate = 48000.0;

/** Noise with a slow swell, so that levels, detectors and curves cross their thresholds both ways. */
std::vector<float> swellingNoise (int length, int seed, float depth = 0.6f)
{
    juce::Random rnd (seed);
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const float swell = 0.02f + depth * (float) (0.5 + 0.5 * std::sin (i * 0.0007));
        x[(size_t) i] = swell * (2.0f * rnd.nextFloat() - 1.0f);
    }
    return x;
}

/** What a stage leaves behind for one input, as raw bytes: its output and any state it keeps. */
using Render = std::function<std::vector<unsigned char> ()>;

template <typename T>
void append (std::vector<unsigned char>& bytes, const T* data, size_t count)
{
    const auto* p = reinterpret_cast<const unsigned char*> (data);
    bytes.insert (bytes.end(), p, p + count * sizeof (T));
}

/** Host blocks of uneven sizes over a stereo or mono signal. */
template <typename Process>
void inBlocks (std::vector<float>& l, std::vector<float>* r, Process&& process)
{
    const int sizes[] = { 512, 37, 1, 256, 500, 64 };
    int k = 0;
    for (size_t pos = 0; pos < l.size(); ++k)
    {
        const int n = (int) std::min<size_t> ((size_t) sizes[k % 6], l.size() - pos);
        process (l.data() + pos, r != nullptr ? r->data() + pos : nullptr, n);
        pos += (size_t) n;
    }
}

Render equaliser (bool stereo)
{
    return [stereo]
    {
        auto l = swellingNoise (24000, 1), r = swellingNoise (24000, 2);
        ch::EqBand bands[8];
        eq::BandSettings s[8];
        juce::Random rnd (3);
        for (int b = 0; b < 8; ++b)
        {
            bands[b].prepare (kRate);
            s[b].enabled = true;
            s[b].type = b % 7;
            s[b].freq = 40.0f * std::pow (2.0f, (float) b);
            s[b].gain = b % 2 == 0 ? 9.0f : -7.0f;
            s[b].q = 0.7f + (float) b * 0.5f;
            s[b].slope = b % 6;
            s[b].range = b % 3 == 0 ? 0.0f : -10.0f;
            s[b].thresh = -30.0f;
            s[b].place = b % 5;
        }
        inBlocks (l, stereo ? &r : nullptr, [&] (float* x, float* y, int n) { ch::EqBand::processChain (bands, s, 8, x, y, n); });
        std::vector<unsigned char> bytes;
        append (bytes, l.data(), l.size());
        append (bytes, r.data(), r.size());
        for (auto& b : bands)
        {
            const float dyn = b.getDynDb();
            append (bytes, &dyn, 1);
        }
        return bytes;
    };
}

Render ducker (bool stereo)
{
    return [stereo]
    {
        auto l = swellingNoise (24000, 4), r = swellingNoise (24000, 5);
        um::Settings s;
        s.sensitivity = 1.0f;
        s.low = 40.0f;
        s.high = 16000.0f;
        const std::vector<float> target (16, -20.0f);
        um::Ducker d;
        d.prepare (kRate);
        inBlocks (l, stereo ? &r : nullptr, [&] (float* x, float* y, int n) { d.process (x, y, n, target.data(), s, true); });
        std::vector<unsigned char> bytes;
        append (bytes, l.data(), l.size());
        append (bytes, r.data(), r.size());
        append (bytes, d.wantDb, 16);
        return bytes;
    };
}

Render bandEnvelopes()
{
    return []
    {
        auto l = swellingNoise (24000, 6), r = swellingNoise (24000, 7);
        ch::BandEnvelopes e;
        e.prepare (kRate);
        inBlocks (l, &r, [&] (float* x, float* y, int n) { e.process (x, y, n); });
        std::vector<unsigned char> bytes;
        append (bytes, e.env, 16);
        append (bytes, &e.state[0][0], 32);
        return bytes;
    };
}

Render saturator (int mode)
{
    return [mode]
    {
        auto l = swellingNoise (24000, 8, 1.5f), r = swellingNoise (24000, 9, 1.5f);
        ch::Saturator sat;
        sat.prepare (kRate, 2);
        inBlocks (l, &r, [&] (float* x, float* y, int n) { sat.process (x, y, n, 24.0f, (float) mode, 80.0f); });
        std::vector<unsigned char> bytes;
        append (bytes, l.data(), l.size());
        append (bytes, r.data(), r.size());
        return bytes;
    };
}

Render compressor()
{
    return []
    {
        auto l = swellingNoise (24000, 10), r = swellingNoise (24000, 11);
        ch::Compressor c;
        c.prepare (kRate);
        ch::Compressor::Params p;
        p.thresh = -30.0f;
        p.ratio = 4.0f;
        p.sidechainHz = 120.0f;
        inBlocks (l, &r, [&] (float* x, float* y, int n) { c.process (x, y, n, p); });
        std::vector<unsigned char> bytes;
        append (bytes, l.data(), l.size());
        append (bytes, r.data(), r.size());
        return bytes;
    };
}

Render thirdOctaves()
{
    return []
    {
        auto l = swellingNoise (24000, 16), r = swellingNoise (24000, 17);
        ch::ThirdOctaveBank b;
        b.prepare (kRate);
        inBlocks (l, &r, [&] (float* x, float* y, int n) { b.accumulate (x, y, n); });
        std::vector<unsigned char> bytes;
        append (bytes, b.energy, ch::ThirdOctaveBank::lanes);
        return bytes;
    };
}

/** The render at the given level, or nothing where the processor lacks it. */
std::vector<unsigned char> renderAt (Level level, const Render& render)
{
    const cpu::ScopedLevel forced (level);
    return forced.forced() ? render() : std::vector<unsigned char> {};
}
} // namespace

// The selector's view of the processor against the one the compiler's runtime library keeps.
TEST (Builds, BestLevelIsWhatTheProcessorHas)
{
#if ZARNHOLT_MULTI_TARGET
    __builtin_cpu_init();
    const bool v3 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("bmi")
                    && __builtin_cpu_supports ("bmi2") && __builtin_cpu_supports ("avx");
    const bool v4 = v3 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512bw")
                    && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512vl")
                    && __builtin_cpu_supports ("avx512cd");
    EXPECT_EQ (cpu::best(), v4 ? Level::avx512 : v3 ? Level::avx2 : Level::baseline);
#else
    EXPECT_EQ (cpu::best(), Level::baseline) << "the baseline alone is built";
#endif
    EXPECT_EQ (cpu::active(), cpu::best()) << "the best build runs unless a test forces another";
    std::cout << "[          ] this processor runs the " << cpu::name (cpu::best()) << " build\n";
}

// Each level the processor has, forced, is the one whose build runs, as that build itself says;
// a level it lacks is refused and changes nothing; the guard gives back the level before.
TEST (Builds, ForcingReachesTheBuildThatRuns)
{
    ASSERT_EQ (cpu::runningBuild(), cpu::best());
    for (const Level level : kEveryBuild)
    {
        SCOPED_TRACE (cpu::name (level));
        {
            const cpu::ScopedLevel forced (level);
            const bool runnable = (int) level <= (int) cpu::best();
            EXPECT_EQ (forced.forced(), runnable);
            EXPECT_EQ (cpu::active(), runnable ? level : cpu::best());
            EXPECT_EQ (cpu::runningBuild(), runnable ? level : cpu::best());
        }
        EXPECT_EQ (cpu::active(), cpu::best());
        EXPECT_EQ (cpu::runningBuild(), cpu::best());
    }
}

// The detector for the test below: the compressor's and the third-octave bank's AVX2 builds
// fuse multiply-adds, so forcing the baseline changes their last bits, while one build run twice
// gives the same bits. It shows that forcing reaches code compiled for the level, and that the
// comparison sees a difference where there is one.
TEST (Builds, FusingBuildsDifferFromTheBaselineInTheLastBits)
{
    if ((int) cpu::best() < (int) Level::avx2)
        GTEST_SKIP() << "no build with FMA runs here";

    const std::pair<const char*, Render> stages[] = {
        { "compressor", compressor() },
        { "third-octave bank", thirdOctaves() },
    };
    for (const auto& [name, render] : stages)
    {
        SCOPED_TRACE (name);
        const auto base = renderAt (Level::baseline, render);
        const auto fused = renderAt (Level::avx2, render);
        EXPECT_TRUE (renderAt (Level::avx2, render) == fused) << "a build gives the same bits every time";
        EXPECT_TRUE (renderAt (Level::baseline, render) == base) << "a build gives the same bits every time";
        EXPECT_TRUE (base != fused);
    }
}

// The equaliser chain, Unmask's measurement and ducking bells, and the saturator round every
// operation as the baseline does: every build the processor runs gives the baseline's bits.
TEST (Builds, EqualiserUnmaskAndSaturatorGiveTheBaselineBitsInEveryBuild)
{
    const std::pair<const char*, Render> stages[] = {
        { "equaliser chain, stereo", equaliser (true) },
        { "equaliser chain, mono", equaliser (false) },
        { "Unmask ducker, stereo", ducker (true) },
        { "Unmask ducker, mono", ducker (false) },
        { "Unmask band envelopes", bandEnvelopes() },
        { "saturator, curve 0", saturator (0) },
        { "saturator, curve 1", saturator (1) },
        { "saturator, curve 2", saturator (2) },
        { "saturator, curve 3", saturator (3) },
    };
    for (const auto& [name, render] : stages)
    {
        SCOPED_TRACE (name);
        const auto base = renderAt (Level::baseline, render);
        ASSERT_FALSE (base.empty());
        for (const Level level : { Level::avx2, Level::avx512 })
        {
            const auto other = renderAt (level, render);
            if (! other.empty())
            {
                EXPECT_TRUE (other == base) << cpu::name (level) << " differs from the baseline";
            }
        }
    }
}
