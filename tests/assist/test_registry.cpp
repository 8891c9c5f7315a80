// The process-wide registry with several live processors. Every processor in this process
// shares it, so nothing here assumes it is empty: counts are compared before and after.

#include "tests/support/Parameters.h"
#include "tests/support/Prepared.h"
#include "tests/support/SharedChoices.h"
#include "engine/VelkProcessor.h"
#include "tests/support/Gestures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
mix::Registry& reg() { return mix::Registry::get(); }

using Owned = std::unique_ptr<VelkProcessor>;

Owned make() { return std::make_unique<VelkProcessor>(); }

UnmaskSlot& slot (int i) { return reg().getSlot (i); }

int usedSlots()
{
    int n = 0;
    for (int i = 0; i < mix::Registry::numSlots; ++i)
        n += slot (i).used.load() ? 1 : 0;
    return n;
}

int lowestFreeSlot()
{
    for (int i = 0; i < mix::Registry::numSlots; ++i)
        if (! slot (i).used.load())
            return i;
    return -1;
}

std::vector<VelkProcessor*> registered()
{
    std::vector<VelkProcessor*> all;
    reg().forEach ([&] (VelkProcessor& p) { all.push_back (&p); });
    EXPECT_EQ ((int) all.size(), reg().instanceCount());
    return all;
}

bool isRegistered (const VelkProcessor* p)
{
    const auto all = registered();
    return std::find (all.begin(), all.end(), p) != all.end();
}

using params::raw;

/** The number in an instance's default name "Kanal <n>". */
int numberOf (const VelkProcessor& p) { return p.getTrackName().fromFirstOccurrenceOf ("Kanal ", false, false).getIntValue(); }


/** A mix listening period in which every given instance plays a 1 kHz tone of its own level. */
void listenTogether (const std::vector<VelkProcessor*>& procs, double seconds)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    for (auto* p : procs)
        rig::prepare (*p, rate, block);
    reg().startListening();
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const double step = juce::MathConstants<double>::twoPi * 1000.0 / rate;
    for (int n = 0; n < (int) (seconds * rate); n += block)
        for (size_t k = 0; k < procs.size(); ++k)
        {
            const double amplitude = 0.3 / (double) (k + 1);
            for (int i = 0; i < block; ++i)
            {
                const auto x = (float) (amplitude * std::sin (step * (double) (n + i)));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            procs[k]->processBlock (buffer, midi);
        }
    reg().stopListening();
}

} // namespace

TEST (Registry, NumbersAreNeverReused)
{
    const int before = numberOf (*make());
    ASSERT_GT (before, 0);
    auto a = make();
    auto b = make();
    EXPECT_EQ (a->getTrackName(), "Kanal " + juce::String (before + 1));
    EXPECT_EQ (b->getTrackName(), "Kanal " + juce::String (before + 2));
    a.reset();
    b.reset();
    auto c = make();
    EXPECT_EQ (c->getTrackName(), "Kanal " + juce::String (before + 3));
}

TEST (Registry, IdsArePositiveUniqueAndDrawnAgainWhenTakenOrZero)
{
    std::vector<Owned> mine;
    for (int i = 0; i < 24; ++i)
        mine.push_back (make());

    std::set<juce::int64> ids;
    for (auto* p : registered())
    {
        EXPECT_GT (p->getInstanceId(), 0);
        EXPECT_TRUE (ids.insert (p->getInstanceId()).second) << "two registered instances share an id";
    }

    // Scripted draws: 0, a taken id, the taken id with the sign bit set, the sign bit alone, then a fresh one.
    auto& a = *mine.front();
    auto& b = *mine.back();
    const juce::int64 sign = std::numeric_limits<juce::int64>::min();
    const juce::int64 fresh = 0x1234567;
    ASSERT_EQ (ids.count (fresh), 0u);
    const std::vector<juce::int64> draws { 0, a.getInstanceId(), a.getInstanceId() | sign, sign, fresh | sign };
    size_t next = 0;
    EXPECT_EQ (reg().claimNewId (b, [&] { return draws[next++]; }), fresh);
    EXPECT_EQ (next, draws.size());
    EXPECT_EQ (b.getInstanceId(), fresh);

    // An instance does not collide with itself.
    next = 0;
    const std::vector<juce::int64> own { b.getInstanceId() };
    EXPECT_EQ (reg().claimNewId (b, [&] { return own[next++]; }), fresh);

    // A wanted id that is taken, 0 or negative leaves the id as it is; a free one is taken.
    for (const juce::int64 wanted : { a.getInstanceId(), (juce::int64) 0, (juce::int64) -5, sign })
    {
        EXPECT_EQ (reg().claimId (b, wanted), fresh) << wanted;
        EXPECT_EQ (b.getInstanceId(), fresh);
    }
    ASSERT_EQ (ids.count (fresh + 1), 0u);
    EXPECT_EQ (reg().claimId (b, fresh + 1), fresh + 1);
    EXPECT_EQ (b.getInstanceId(), fresh + 1);
}

TEST (Registry, VersionRisesByOnePerConstructionAndDestruction)
{
    auto& v = reg().version;
    const int v0 = v.load();
    auto a = make();
    EXPECT_EQ (v.load(), v0 + 1);
    auto b = make();
    EXPECT_EQ (v.load(), v0 + 2);

    // A parameter change by itself is no registry change.
    b->setParam ("out_gain", -6.0f);
    b->setParam ("role", 3.0f);
    EXPECT_EQ (v.load(), v0 + 2);

    a.reset();
    EXPECT_EQ (v.load(), v0 + 3);
    b.reset();
    EXPECT_EQ (v.load(), v0 + 4);
}

TEST (Registry, SlotsRunOutAfter256AndComeBackWithANewGeneration)
{
    const int freeBefore = mix::Registry::numSlots - usedSlots();

    // Stale levels in the free slots must be replaced when a slot is claimed.
    std::vector<int> generationBefore (mix::Registry::numSlots);
    for (int i = 0; i < mix::Registry::numSlots; ++i)
    {
        generationBefore[(size_t) i] = slot (i).generation.load();
        if (! slot (i).used.load())
            for (auto& level : slot (i).bandDb)
                level.store (7.0f);
    }

    std::vector<Owned> holders;
    std::set<int> claimed;
    for (int i = 0; i < freeBefore; ++i)
    {
        holders.push_back (make());
        const int s = holders.back()->getOwnSlot();
        ASSERT_GE (s, 0);
        ASSERT_LT (s, mix::Registry::numSlots);
        EXPECT_TRUE (claimed.insert (s).second);
        EXPECT_TRUE (slot (s).used.load());
        EXPECT_EQ (slot (s).generation.load(), generationBefore[(size_t) s] + 1);
        for (auto& level : slot (s).bandDb)
            EXPECT_EQ (level.load(), -120.0f);
    }
    EXPECT_EQ (usedSlots(), mix::Registry::numSlots);

    // One more instance works without a slot.
    auto slotless = make();
    EXPECT_EQ (slotless->getOwnSlot(), -1);
    EXPECT_TRUE (isRegistered (slotless.get()));
    EXPECT_GT (slotless->getInstanceId(), 0);

    // Nobody can follow it.
    auto* follower = holders.front().get();
    follower->setUnmaskTarget (slotless->getInstanceId());
    EXPECT_EQ (follower->getTargetSlot(), -1);
    EXPECT_EQ (follower->getTargetGeneration(), 0);

    // It publishes nothing while it plays.
    {
        std::vector<int> counts;
        for (int i = 0; i < mix::Registry::numSlots; ++i)
            counts.push_back (slot (i).publishCount.load());
        rig::prepare (*slotless, 48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random r (1);
        for (int block = 0; block < 20; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, r.nextFloat() - 0.5f);
            slotless->processBlock (buffer, midi);
        }
        for (int i = 0; i < mix::Registry::numSlots; ++i)
            EXPECT_EQ (slot (i).publishCount.load(), counts[(size_t) i]) << "slot " << i;
    }

    // Two slot holders go: their slots are free with a raised generation.
    auto& goneA = holders[holders.size() / 2];
    auto& goneB = holders[holders.size() / 3];
    const int slotA = goneA->getOwnSlot(), slotB = goneB->getOwnSlot();
    const int genA = slot (slotA).generation.load();
    const int genB = slot (slotB).generation.load();

    // A reader following the first one loses it.
    follower->setUnmaskTarget (goneA->getInstanceId());
    EXPECT_EQ (follower->getTargetSlot(), slotA);
    EXPECT_EQ (follower->getTargetGeneration(), genA);

    goneA.reset();
    goneB.reset();
    EXPECT_FALSE (slot (slotA).used.load());
    EXPECT_FALSE (slot (slotB).used.load());
    EXPECT_EQ (slot (slotA).generation.load(), genA + 1);
    EXPECT_EQ (slot (slotB).generation.load(), genB + 1);
    EXPECT_EQ (follower->getTargetSlot(), -1);
    EXPECT_EQ (follower->getTargetGeneration(), 0);

    // The slotless instance does not pick up a freed slot later.
    reg().resolveUnmaskTargets();
    EXPECT_EQ (slotless->getOwnSlot(), -1);

    // The next new instances take the lowest free slot first, two generations past the old owner.
    const int low = std::min (slotA, slotB), high = std::max (slotA, slotB);
    const int genLow = low == slotA ? genA : genB;
    const int genHigh = high == slotA ? genA : genB;
    ASSERT_EQ (lowestFreeSlot(), low);
    auto next1 = make();
    EXPECT_EQ (next1->getOwnSlot(), low);
    EXPECT_EQ (slot (low).generation.load(), genLow + 2);
    auto next2 = make();
    EXPECT_EQ (next2->getOwnSlot(), high);
    EXPECT_EQ (slot (high).generation.load(), genHigh + 2);

    // The old target id still names nobody; the new owner of the slot is not mistaken for it.
    reg().resolveUnmaskTargets();
    EXPECT_EQ (follower->getTargetSlot(), -1);

    holders.clear();
    slotless.reset();
    next1.reset();
    next2.reset();
    EXPECT_EQ (mix::Registry::numSlots - usedSlots(), freeBefore);
}

TEST (Registry, DestroyedInstanceLeavesNoTrace)
{
    // A proposal with a row per instance and its levels applied: the rows and the gain undo list.
    const SharedChoices keep;
    std::vector<Owned> owned;
    for (const int role : { mix::kick, mix::bass, mix::keys, mix::leadVocal })
    {
        owned.push_back (make());
        owned.back()->setParam ("role", (float) role);
    }
    auto* pa = owned[0].get();
    auto* pb = owned[1].get();
    auto* pc = owned[2].get();
    auto* pd = owned[3].get();
    listenTogether ({ pa, pb, pc, pd }, 3.5);

    reg().computeProposal (0, 2); // a sum target: every track changes
    mix::TrackResult r;
    for (auto* p : { pa, pb, pc, pd })
        ASSERT_TRUE (reg().getProposalFor (p, r) && r.changed);
    reg().applyLevels();
    ASSERT_TRUE (reg().canUndo());

    const bool listeningBefore = reg().listening.load();
    reg().listening.store (true);

    const size_t count0 = registered().size();
    owned[0].reset();

    EXPECT_EQ (registered().size(), count0 - 1);
    EXPECT_FALSE (isRegistered (pa));
    EXPECT_FALSE (reg().getProposalFor (pa, r)) << "its row went with it";
    EXPECT_TRUE (reg().getProposalFor (pb, r));
    EXPECT_TRUE (reg().getProposalFor (pd, r));
    // Others are still registered, so the listening period goes on.
    EXPECT_TRUE (reg().listening.load());

    // The rest of the gain undo list still works.
    EXPECT_TRUE (reg().canUndo());
    reg().undoLast();
    for (auto* p : { pb, pc, pd })
        EXPECT_EQ (raw (*p, "out_gain"), 0.0f);

    // The batch of track suggestions: the track undo list; one instance goes, undo takes back the others.
    std::vector<std::map<juce::String, float>> before;
    for (auto* p : { pc, pd })
        before.push_back (params::snapshot (*p));
    ASSERT_EQ (reg().applyTrackSuggestionsToAll(), 3);
    ASSERT_TRUE (reg().canUndo());
    owned[1].reset();
    EXPECT_TRUE (reg().canUndo());
    reg().undoLast();
    EXPECT_EQ (params::snapshot (*pc), before[0]);
    EXPECT_EQ (params::snapshot (*pd), before[1]);
    EXPECT_FALSE (reg().canUndo());

    // With the batch taken back, a new proposal and its levels; then every instance of it goes.
    reg().computeProposal (0, 2);
    reg().applyLevels();
    ASSERT_TRUE (reg().hasProposal());
    ASSERT_TRUE (reg().canUndo());
    owned[2].reset();
    EXPECT_TRUE (reg().canUndo());
    owned[3].reset();
    if (registered().empty())
    {
        EXPECT_FALSE (reg().hasProposal()) << "no row outlives its instance";
        EXPECT_FALSE (reg().canUndo()) << "no undo entry outlives its instance";
    }

    // Whoever was last clears the listening flag.
    EXPECT_EQ (reg().listening.load(), ! registered().empty());
    if (registered().empty())
    {
        // The last one also clears it when it is the only one.
        auto solo = make();
        reg().listening.store (true);
        solo.reset();
        EXPECT_FALSE (reg().listening.load());
    }
    reg().listening.store (listeningBefore && ! registered().empty());
}

TEST (Registry, UnmaskTargetsResolveWhateverTheOrderOfCreation)
{
    for (const bool targetFirst : { true, false })
    {
        SCOPED_TRACE (targetFirst ? "target created first" : "follower created first");
        Owned first = make();
        Owned second = make();
        auto& target = targetFirst ? *first : *second;
        auto& follower = targetFirst ? *second : *first;
        ASSERT_GE (target.getOwnSlot(), 0);

        follower.setUnmaskTarget (target.getInstanceId());
        EXPECT_EQ (follower.getTargetSlot(), target.getOwnSlot());
        EXPECT_EQ (follower.getTargetGeneration(), slot (target.getOwnSlot()).generation.load());
        EXPECT_EQ (target.getTargetSlot(), -1);
        EXPECT_EQ (target.getTargetGeneration(), 0);

        // Both ways round.
        target.setUnmaskTarget (follower.getInstanceId());
        EXPECT_EQ (target.getTargetSlot(), follower.getOwnSlot());
        EXPECT_EQ (follower.getTargetSlot(), target.getOwnSlot());

        // When the target goes, the follower keeps the id but no slot.
        const auto targetId = target.getInstanceId();
        (targetFirst ? first : second).reset();
        EXPECT_EQ (follower.getTargetSlot(), -1);
        EXPECT_EQ (follower.getTargetGeneration(), 0);
        EXPECT_EQ (follower.getUnmaskTargetId(), targetId);
    }
}

TEST (Registry, UnmaskTargetsResolveAgainOnEveryRegistration)
{
    auto follower = make();
    auto other = make();

    // An id nobody has, or its own, or none: no target.
    for (const juce::int64 id : { (juce::int64) 0, follower->getInstanceId(), (juce::int64) 0x7ffffffffff1 })
    {
        if (id == other->getInstanceId())
            continue;
        follower->setUnmaskTarget (id);
        EXPECT_EQ (follower->getTargetSlot(), -1) << id;
        EXPECT_EQ (follower->getTargetGeneration(), 0) << id;
    }

    // A loaded state gives a new instance the id the follower names; the next registration finds it.
    auto loaded = make();
    follower->setUnmaskTarget (loaded->getInstanceId() ^ 1);
    ASSERT_EQ (follower->getTargetSlot(), -1);
    ASSERT_EQ (reg().claimId (*loaded, follower->getUnmaskTargetId()), follower->getUnmaskTargetId());
    auto later = make();
    EXPECT_EQ (follower->getTargetSlot(), loaded->getOwnSlot());
    EXPECT_EQ (follower->getTargetGeneration(), slot (loaded->getOwnSlot()).generation.load());

    // Picking the target through the service also resolves it.
    follower->setUnmaskTarget (other->getInstanceId());
    EXPECT_EQ (follower->getTargetSlot(), other->getOwnSlot());
}

TEST (Registry, SetFocusMakesOneFocusTrack)
{
    auto a = make();
    auto b = make();
    auto c = make();
    VelkProcessor* all[] = { a.get(), b.get(), c.get() };

    struct Step
    {
        int focus; // index into all, -1 for none
        bool expected[3];
        int gestures[3];
    };
    // Written out from "only the wanted state differs is written".
    const Step steps[] = {
        { 1, { false, true, false }, { 0, 1, 0 } },
        { 1, { false, true, false }, { 0, 0, 0 } }, // already the only focus: nothing written
        { 0, { true, false, false }, { 1, 1, 0 } },
        { -1, { false, false, false }, { 1, 0, 0 } },
        { -1, { false, false, false }, { 0, 0, 0 } },
    };

    for (size_t s = 0; s < std::size (steps); ++s)
    {
        SCOPED_TRACE ("step " + std::to_string (s));
        std::vector<std::unique_ptr<gesture::Ledger>> ledgers;
        std::vector<const gesture::Count*> counters;
        for (auto* p : all)
        {
            ledgers.push_back (std::make_unique<gesture::Ledger> (*p));
            counters.push_back (&ledgers.back()->of ("mix_focus"));
        }

        const int v0 = reg().version.load();
        reg().setFocus (steps[s].focus < 0 ? nullptr : all[steps[s].focus]);
        EXPECT_EQ (reg().version.load(), v0 + 1);

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (raw (*all[i], "mix_focus") > 0.5f, steps[s].expected[i]) << i;
            EXPECT_EQ (counters[(size_t) i]->begins, steps[s].gestures[i]) << i;
            EXPECT_EQ (counters[(size_t) i]->ends, steps[s].gestures[i]) << i;
            EXPECT_EQ (counters[(size_t) i]->changes, steps[s].gestures[i]) << i;
        }
    }

    // Every other registered instance loses its focus too.
    b->setParam ("mix_focus", 1.0f);
    c->setParam ("mix_focus", 1.0f);
    reg().setFocus (a.get());
    int focused = 0;
    reg().forEach ([&] (VelkProcessor& p) { focused += raw (p, "mix_focus") > 0.5f ? 1 : 0; });
    EXPECT_EQ (focused, 1);
    EXPECT_GT (raw (*a, "mix_focus"), 0.5f);
}

TEST (Registry, ForEachAndWithInstanceReachOnlyLiveInstances)
{
    auto a = make();
    auto b = make();
    auto c = make();
    auto gone = make();
    const VelkProcessor* goneAddress = gone.get();
    gone.reset();

    std::vector<VelkProcessor*> seen;
    reg().forEach ([&] (VelkProcessor& p) { seen.push_back (&p); });
    EXPECT_EQ (seen, registered());
    const auto pos = [&] (VelkProcessor* p) { return std::find (seen.begin(), seen.end(), p) - seen.begin(); };
    EXPECT_LT (pos (a.get()), pos (b.get()));
    EXPECT_LT (pos (b.get()), pos (c.get()));
    EXPECT_LT (pos (c.get()), (long) seen.size());
    EXPECT_EQ (std::find (seen.begin(), seen.end(), goneAddress), seen.end());

    // The lock is recursive: registry calls work from inside.
    int inner = 0;
    reg().forEach ([&] (VelkProcessor& p) {
        if (&p == b.get())
            reg().withInstance (a.get(), [&] (VelkProcessor&) { ++inner; });
    });
    EXPECT_EQ (inner, 1);

    // The lock is given back when the function throws.
    EXPECT_THROW (reg().forEach ([] (VelkProcessor&) { throw std::runtime_error ("x"); }), std::runtime_error);
    // Another thread gets through the lock (left blocked, not joined, if it never does).
    auto reached = std::make_shared<std::promise<int>>();
    auto count = reached->get_future();
    std::thread ([reached] { reached->set_value (reg().instanceCount()); }).detach();
    ASSERT_EQ (count.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    EXPECT_EQ (count.get(), (int) seen.size());

    int calls = 0;
    VelkProcessor* got = nullptr;
    reg().withInstance (b.get(), [&] (VelkProcessor& p) { ++calls; got = &p; });
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (got, b.get());

    reg().withInstance (goneAddress, [&] (VelkProcessor&) { ++calls; });
    reg().withInstance (nullptr, [&] (VelkProcessor&) { ++calls; });
    EXPECT_EQ (calls, 1);

    // With the id noted beside the address: only the same instance under the same id.
    const auto idOfB = b->getInstanceId();
    reg().withInstance (b.get(), idOfB, [&] (VelkProcessor& p) { ++calls; got = &p; });
    EXPECT_EQ (calls, 2);
    reg().withInstance (b.get(), idOfB ^ 1, [&] (VelkProcessor&) { ++calls; });
    reg().withInstance (a.get(), idOfB, [&] (VelkProcessor&) { ++calls; });
    reg().withInstance (goneAddress, idOfB, [&] (VelkProcessor&) { ++calls; });
    EXPECT_EQ (calls, 2);

    // An instance that took another id (a loaded state) is no longer the one noted.
    const auto freeId = idOfB ^ 0x40000000;
    ASSERT_EQ (reg().claimId (*b, freeId), freeId);
    reg().withInstance (b.get(), idOfB, [&] (VelkProcessor&) { ++calls; });
    EXPECT_EQ (calls, 2);
    reg().withInstance (b.get(), freeId, [&] (VelkProcessor&) { ++calls; });
    EXPECT_EQ (calls, 3);
}

TEST (Registry, ListeningPeriodStartsAndEnds)
{
    auto a = make();
    reg().computeProposal (0, 0);
    reg().applyLevels();
    ASSERT_TRUE (reg().hasProposal());
    ASSERT_FALSE (reg().getNotes().isEmpty());
    ASSERT_TRUE (reg().isProposalApplied());

    const int generation0 = reg().listenGeneration.load();
    const int v0 = reg().version.load();
    const double t0 = juce::Time::getMillisecondCounterHiRes();
    reg().startListening();
    const double t1 = juce::Time::getMillisecondCounterHiRes();

    EXPECT_EQ (reg().listenGeneration.load(), generation0 + 1);
    EXPECT_TRUE (reg().listening.load());
    EXPECT_EQ (reg().version.load(), v0 + 1);
    EXPECT_GE (reg().getListenStartMs(), t0);
    EXPECT_LE (reg().getListenStartMs(), t1);
    EXPECT_FALSE (reg().hasProposal());
    EXPECT_TRUE (reg().getNotes().isEmpty());
    EXPECT_FALSE (reg().isProposalApplied());

    const int v1 = reg().version.load();
    reg().stopListening();
    const double t2 = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (reg().listening.load());
    EXPECT_GT (reg().version.load(), v1);
    EXPECT_EQ (reg().listenGeneration.load(), generation0 + 1);
    EXPECT_TRUE (reg().hasProposal()) << "the end of the period computes the proposal";
    const double stop = reg().getListenStopMs();
    EXPECT_GE (stop, t1);
    EXPECT_LE (stop, t2);

    // Ending a period that is not running keeps the old stop time.
    juce::Thread::sleep (2);
    reg().stopListening();
    EXPECT_EQ (reg().getListenStopMs(), stop);
    EXPECT_FALSE (reg().listening.load());
}

TEST (Registry, ProposalRowsAreFoundPerInstance)
{
    const SharedChoices keep;
    auto a = make();
    a->setParam ("role", (float) mix::bass);
    listenTogether ({ a.get() }, 2.0);
    const auto result = reg().computeProposal (0, 2);

    // The stored proposal is the one returned; a's row holds its result.
    const auto all = registered();
    const auto index = (size_t) (std::find (all.begin(), all.end(), a.get()) - all.begin());
    ASSERT_LT (index, result.tracks.size());
    mix::TrackResult out;
    EXPECT_TRUE (reg().getProposalFor (a.get(), out));
    EXPECT_TRUE (out.changed);
    EXPECT_EQ (out.gainDb, result.tracks[index].gainDb);
    EXPECT_EQ (out.levelDb, result.tracks[index].levelDb);
    EXPECT_EQ (out.note, result.tracks[index].note);
    EXPECT_EQ (reg().getNotes(), result.notes);
    EXPECT_EQ (reg().getSumLufs(), result.sumLufs);
    EXPECT_NEAR (result.sumLufs, -18.0f, 0.05f);
    EXPECT_TRUE (reg().hasProposal());
    EXPECT_FALSE (reg().isProposalApplied());

    // Registered after the proposal: no row, and the result is left alone.
    auto b = make();
    mix::TrackResult untouched;
    untouched.gainDb = 42.0f;
    EXPECT_FALSE (reg().getProposalFor (b.get(), untouched));
    EXPECT_EQ (untouched.gainDb, 42.0f);

    const VelkProcessor* gone = a.get();
    a.reset();
    EXPECT_FALSE (reg().getProposalFor (gone, out));
}
