// Equaliser chain: all bands run side by side must give exactly what the bands give one after
// another, whatever the settings, the places, the host's blocks and the bands' comings and goings.

#include "engine/Constants.h"
#include "engine/dsp/EqBand.h"
#include "tests/support/EachBuild.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kLength = 4096;

struct Layout
{
    const char* name;
    bool mono;
    std::vector<int> blocks; // host block sizes, repeated
    bool toggling;           // bands switch on and off, and change settings, along the way
    int seed;
};

/** Settings that cover every type, slope and place, with and without a dynamic range. */
eq::BandSettings randomBand (juce::Random& rnd)
{
    eq::BandSettings s;
    s.enabled = rnd.nextInt (5) != 0;
    s.type = rnd.nextInt (eq::numTypes);
    s.freq = 20.0f * std::pow (1000.0f, rnd.nextFloat());
    s.gain = 24.0f * rnd.nextFloat() - 12.0f;
    s.q = 0.1f + 8.0f * rnd.nextFloat();
    s.slope = rnd.nextInt (eq::kNumSlopes);
    s.range = rnd.nextBool() ? 0.0f : 24.0f * rnd.nextFloat() - 12.0f;
    s.thresh = -50.0f + 40.0f * rnd.nextFloat();
    s.attack = 0.5f + 20.0f * rnd.nextFloat();
    s.release = 5.0f + 200.0f * rnd.nextFloat();
    s.place = rnd.nextInt (eq::numPlaces);
    return s;
}

struct Run
{
    std::vector<float> l, r;
    std::vector<float> dyn; // every band's offset after every block
};

/** The same input and settings through eight bands, chained or one band after another. */
Run runBands (const Layout& layout, bool chained)
{
    juce::Random rnd (layout.seed);
    Run out;
    out.l.resize (kLength);
    out.r.resize (kLength);
    for (int i = 0; i < kLength; ++i)
    {
        // Noise with a slow swell, so that the detectors cross their thresholds both ways.
        const float swell = 0.02f + 0.6f * (float) (0.5 + 0.5 * std::sin (i * 0.003));
        out.l[(size_t) i] = swell * (2.0f * rnd.nextFloat() - 1.0f);
        out.r[(size_t) i] = swell * (2.0f * rnd.nextFloat() - 1.0f);
    }

    ch::EqBand bands[kEqBands];
    eq::BandSettings settings[kEqBands];
    for (int b = 0; b < kEqBands; ++b)
    {
        bands[b].prepare (kRate);
        settings[b] = randomBand (rnd);
    }

    size_t blockIndex = 0;
    for (int pos = 0; pos < kLength;)
    {
        const int n = std::min (layout.blocks[blockIndex++ % layout.blocks.size()], kLength - pos);
        if (layout.toggling && rnd.nextInt (3) == 0)
        {
            auto& s = settings[rnd.nextInt (kEqBands)];
            if (rnd.nextBool())
                s.enabled = ! s.enabled;
            else
                s = randomBand (rnd);
        }

        float* l = out.l.data() + pos;
        float* r = layout.mono ? nullptr : out.r.data() + pos;
        if (chained)
            ch::EqBand::processChain (bands, settings, kEqBands, l, r, n);
        else
            for (int b = 0; b < kEqBands; ++b)
                bands[b].process (l, r, n, settings[b]);

        for (auto& b : bands)
            out.dyn.push_back (b.getDynDb());
        pos += n;
    }
    return out;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace
/** Runs once for every build of the hot loops. */
class EqChain : public EachBuild
{
};

TEST_P (EqChain, SideBySideEqualsOneAfterAnotherBitForBit)
{
    const Layout layouts[] = {
        { "stereo, blocks of 512", false, { 512 }, false, 1 },
        { "stereo, blocks of 512, bands coming and going", false, { 512 }, true, 2 },
        { "stereo, odd blocks, bands coming and going", false, { 37, 1, 100, 16, 250 }, true, 3 },
        { "stereo, single samples and ragged blocks", false, { 1, 3, 15, 17, 64 }, true, 4 },
        { "mono, blocks of 128, bands coming and going", true, { 128 }, true, 5 },
        { "mono, odd blocks", true, { 7, 300, 33 }, true, 6 },
        { "stereo, blocks of 64, other settings", false, { 64 }, true, 7 },
        { "stereo, blocks of 48, other settings", false, { 48, 512 }, true, 8 },
    };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        const auto serial = runBands (layout, false);
        const auto chained = runBands (layout, true);
        EXPECT_TRUE (sameBits (serial.l, chained.l));
        EXPECT_TRUE (sameBits (serial.r, chained.r));
        EXPECT_TRUE (sameBits (serial.dyn, chained.dyn));

        // The chain did filter: the output is not the input.
        double moved = 0.0;
        juce::Random rnd (layout.seed);
        for (int i = 0; i < kLength; ++i)
        {
            const float swell = 0.02f + 0.6f * (float) (0.5 + 0.5 * std::sin (i * 0.003));
            moved += (double) std::abs (serial.l[(size_t) i] - swell * (2.0f * rnd.nextFloat() - 1.0f));
            rnd.nextFloat();
        }
        EXPECT_GT (moved, 1.0);
    }
}

ZARNHOLT_FOR_EACH_BUILD (EqChain);
