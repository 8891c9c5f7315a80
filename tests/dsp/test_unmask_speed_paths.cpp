#include "engine/VelkProcessor.h"
#include "tests/support/Prepared.h"
#include "tests/support/EachBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

/** A processor at 48 kHz playing a 1 kHz sine (the centre of band 8) through itself. */
struct TonePlayer
{
    std::unique_ptr<VelkProcessor> p = std::make_unique<VelkProcessor>();
    juce::AudioBuffer<float> buffer { 2, kBlock };
    juce::MidiBuffer midi;
    double amplitude;
    long long n = 0;

    explicit TonePlayer (double a) : amplitude (a) { rig::prepare (*p, kRate, kBlock); }

    void block()
    {
        for (int i = 0; i < kBlock; ++i, ++n)
            buffer.setSample (0, i, (float) (amplitude * std::sin (2.0 * kPi * 1000.0 * (double) n / kRate)));
        buffer.copyFrom (1, 0, buffer, 0, 0, kBlock);
        p->processBlock (buffer, midi);
    }

    /** Amplitude of the sine in the last output block, from its mean square over whole periods. */
    double outputAmplitude() const
    {
        const int whole = kBlock / 48 * 48;
        double sum = 0.0;
        for (int i = kBlock - whole; i < kBlock; ++i)
            sum += 0.5 * ((double) buffer.getSample (0, i) + (double) buffer.getSample (1, i))
                   * 0.5 * ((double) buffer.getSample (0, i) + (double) buffer.getSample (1, i));
        return std::sqrt (2.0 * sum / whole);
    }

    UnmaskSlot& slot() const { return mix::Registry::get().getSlot (p->getOwnSlot()); }
};

/** The level a 5 ms / 120 ms power follower reads (+3 dB) on a sine of this amplitude at the
    centre of its band-pass (unity gain and no phase shift there), started from silence at sample
    `begin` of the sine and read just before sample `end`. */
double followerLevelDb (double amplitude, long long begin, long long end)
{
    const double atk = std::exp (-1.0 / (0.005 * kRate)), rel = std::exp (-1.0 / (0.12 * kRate));
    double env = 0.0;
    for (long long i = begin; i < end; ++i)
    {
        const double y = amplitude * std::sin (2.0 * kPi * 1000.0 * (double) i / kRate);
        const double p = y * y;
        env = p + (env - p) * (p > env ? atk : rel);
    }
    return 10.0 * std::log10 (env) + 3.0;
}

bool envelopesAtRest (const ch::BandEnvelopes& e)
{
    for (int b = 0; b < ch::BandEnvelopes::numBands; ++b)
        if (e.env[b] != 0.0 || e.state[b][0] != 0.0 || e.state[b][1] != 0.0)
            return false;
    return true;
}
} // namespace
/** Runs once for every build of the hot loops. */
class UnmaskWatch : public EachBuild
{
};

// Nobody follows an instance: its output band measurement does not run at all, its slot reads
// -120 dB, yet it keeps raising the publish count. Once followed, it measures from silence and
// publishes the true level within a few attack times; when no longer followed, it stops again.
TEST_P (UnmaskWatch, OnlyAFollowedInstanceMeasuresItsOutputBands)
{
    TonePlayer target (0.5), follower (0.1);
    ASSERT_GE (target.p->getOwnSlot(), 0);
    EXPECT_EQ (target.slot().watchers.load(), 0);

    const int countBefore = target.slot().publishCount.load();
    for (int i = 0; i < 40; ++i)
        target.block();
    EXPECT_EQ (target.slot().publishCount.load(), countBefore + 40);
    for (auto& level : target.slot().bandDb)
        EXPECT_EQ (level.load(), -120.0f);

    follower.p->setUnmaskTarget (target.p->getInstanceId());
    EXPECT_EQ (target.slot().watchers.load(), 1);

    // From silence at the moment it is first followed, as the follower over the analytic band
    // output says (which leaves out the band-pass's own onset, worth a few tenths of a dB in the
    // first 10 ms), and within a quarter dB of the settled level 64 ms later.
    const long long watchedFrom = target.n;
    for (int i = 1; i <= 12; ++i)
    {
        target.block();
        follower.block();
        if (i == 2 || i == 4 || i == 12)
        {
            EXPECT_NEAR (target.slot().bandDb[8].load(), followerLevelDb (target.outputAmplitude(), watchedFrom, target.n),
                         i == 2 ? 0.5 : 0.3)
                << "block " << i;
        }
    }
    const double settled = followerLevelDb (target.outputAmplitude(), target.n - 48000, target.n);
    EXPECT_NEAR (target.slot().bandDb[8].load(), settled, 0.25);
    EXPECT_LT (target.slot().bandDb[2].load(), settled - 20.0) << "125 Hz is three octaves away";
    EXPECT_NEAR (follower.p->meters.unmaskTargetDb[8].load(), settled, 0.25);
    EXPECT_TRUE (follower.p->meters.unmaskLive.load());

    // No longer followed: the slot reads silence.
    follower.p->setUnmaskTarget (0);
    EXPECT_EQ (target.slot().watchers.load(), 0);
    for (int i = 0; i < 10; ++i)
        target.block();
    for (auto& level : target.slot().bandDb)
        EXPECT_EQ (level.load(), -120.0f);

    // Followed again: it starts from silence, not from the stale envelopes.
    follower.p->setUnmaskTarget (target.p->getInstanceId());
    const long long againFrom = target.n;
    for (int i = 0; i < 2; ++i)
        target.block();
    EXPECT_NEAR (target.slot().bandDb[8].load(), followerLevelDb (target.outputAmplitude(), againFrom, target.n), 0.5);
}

// The count of followers per slot follows every way a link is made or broken: picking and
// dropping a target, two followers of one target, a follower or the target being destroyed.
TEST (UnmaskWatch, FollowerCountTracksTheLinks)
{
    auto target = std::make_unique<VelkProcessor>();
    auto a = std::make_unique<VelkProcessor>();
    auto b = std::make_unique<VelkProcessor>();
    const int slot = target->getOwnSlot();
    ASSERT_GE (slot, 0);
    auto watchers = [&] { return mix::Registry::get().getSlot (slot).watchers.load(); };
    const auto id = target->getInstanceId();

    EXPECT_EQ (watchers(), 0);
    a->setUnmaskTarget (id);
    EXPECT_EQ (watchers(), 1);
    b->setUnmaskTarget (id);
    EXPECT_EQ (watchers(), 2);
    b->setUnmaskTarget (a->getInstanceId());
    EXPECT_EQ (watchers(), 1);
    EXPECT_EQ (mix::Registry::get().getSlot (a->getOwnSlot()).watchers.load(), 1);

    // A follows itself: never resolved, never counted.
    a->setUnmaskTarget (a->getInstanceId());
    EXPECT_EQ (watchers(), 0);
    EXPECT_EQ (mix::Registry::get().getSlot (a->getOwnSlot()).watchers.load(), 1) << "b still follows a";

    a->setUnmaskTarget (id);
    b->setUnmaskTarget (id);
    ASSERT_EQ (watchers(), 2);
    b.reset();
    EXPECT_EQ (watchers(), 1);

    // The target goes: its slot is given back with nobody counted on it.
    target.reset();
    EXPECT_EQ (watchers(), 0);
    EXPECT_EQ (a->getTargetSlot(), -1);
}

// The publication on its own: unwatched it leaves the envelopes untouched (no band-pass runs) and
// the slot at silence, yet counts every slice; watched it measures from silence.
TEST (UnmaskWatch, UnwatchedPublicationRunsNoEnvelope)
{
    UnmaskLink link;
    link.prepare (kRate);
    UnmaskSlot slot;
    std::vector<float> l (kBlock), r (kBlock);
    long long n = 0;
    auto slice = [&] {
        for (int i = 0; i < kBlock; ++i, ++n)
            l[(size_t) i] = r[(size_t) i] = (float) (0.5 * std::sin (2.0 * kPi * 1000.0 * (double) n / kRate));
        link.publish (slot, l.data(), r.data(), kBlock);
    };

    for (int i = 0; i < 40; ++i)
        slice();
    EXPECT_EQ (slot.publishCount.load(), 40);
    EXPECT_TRUE (envelopesAtRest (link.getOutputBands()));
    for (auto& level : slot.bandDb)
        EXPECT_EQ (level.load(), 0.0f) << "never written";

    slot.watchers = 1;
    const long long watchedFrom = n;
    for (int i = 0; i < 2; ++i)
        slice();
    EXPECT_FALSE (envelopesAtRest (link.getOutputBands()));
    EXPECT_NEAR (slot.bandDb[8].load(), followerLevelDb (0.5, watchedFrom, n), 0.5);

    // No longer watched: silence in the slot once, then the envelopes stand still.
    slot.watchers = 0;
    slice();
    for (auto& level : slot.bandDb)
        EXPECT_EQ (level.load(), -120.0f);
    const ch::BandEnvelopes frozen = link.getOutputBands();
    for (int i = 0; i < 10; ++i)
        slice();
    EXPECT_EQ (0, std::memcmp (frozen.env, link.getOutputBands().env, sizeof (frozen.env)));
    EXPECT_EQ (0, std::memcmp (frozen.state, link.getOutputBands().state, sizeof (frozen.state)));
    EXPECT_EQ (slot.publishCount.load(), 53);

    // Watched again: from silence, not from the stale envelopes.
    slot.watchers = 1;
    const long long againFrom = n;
    for (int i = 0; i < 2; ++i)
        slice();
    EXPECT_NEAR (slot.bandDb[8].load(), followerLevelDb (0.5, againFrom, n), 0.5);
}

ZARNHOLT_FOR_EACH_BUILD (UnmaskWatch);
