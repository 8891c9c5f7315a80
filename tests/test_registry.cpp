// The process-wide registry with several live processors. Every processor in this process
// shares it, so nothing here assumes it is empty: counts are compared before and after.

#include "engine/VelkProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Checks one shared mix::Registry through its visible state while VelkProcessor objects come and
// go. Constructing a processor enrols it with a number, an id and, while free ones last, a slot;
// destroying it removes its list entries and frees the slot. Tests read the state first and then
// expect exact differences, so they need nothing else to create or destroy processors meanwhile.
// Slot helpers read atomics directly, whereas registered() copies the instance list under the
// registry lock. Following works by id: resolveUnmaskTargets() turns a follower's unmaskTargetId
// into a slot plus generation, which must be worked out again when membership changes.
mix::Registry& reg() { return mix::Registry::get(); }

using Owned = std::unique_ptr<VelkProcessor>;

Owned make() { return std::make_unique<VelkProcessor>(); }

// Reads each flag separately without the lock, so the sum is exact only while no processor is
// being created or destroyed.
int usedSlots()
{
    int n = 0;
    for (auto& s : reg().slots)
        n += s.used.load() ? 1 : 0;
    return n;
}

// Scans upwards and returns the first unused index, or -1 when every slot is taken. This gives the
// slot the next construction is expected to claim.
int lowestFreeSlot()
{
    for (int i = 0; i < mix::Registry::numSlots; ++i)
        if (! reg().slots[i].used.load())
            return i;
    return -1;
}

// Returns a copy, so callers can walk the list after the lock is released. The pointers are not
// owned and dangle once their processor is destroyed.
std::vector<VelkProcessor*> registered()
{
    const juce::ScopedLock sl (reg().lock);
    return reg().instances;
}

// Compares addresses only and never dereferences p, so it may be asked about a processor that is
// already destroyed.
bool isRegistered (const VelkProcessor* p)
{
    const auto all = registered();
    return std::find (all.begin(), all.end(), p) != all.end();
}

// The id must name an existing parameter, because the looked-up pointer is dereferenced without a
// check.
float raw (VelkProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

/** Counts gestures and value changes of one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Listens from construction to destruction, so the counter has to be destroyed before the
    // processor that owns the parameter.
    explicit GestureCounter (juce::AudioProcessorParameter* param) : p (param) { p->addListener (this); }
    ~GestureCounter() override { p->removeListener (this); }

    void parameterValueChanged (int, float) override { ++values; }
    // The conditional picks one of the two counters as an lvalue, so the increment lands on begins
    // or on ends.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    int events() const { return values + begins + ends; }

    juce::AudioProcessorParameter* p;
    int values = 0, begins = 0, ends = 0;
};
} // namespace

// With a counter of 4 beforehand, a and b are named with 5 and 6. Both are gone when c is made,
// yet c gets 7, which shows that the number comes from a running counter and not from the count of
// live instances.
TEST (Registry, NumbersAreNeverReused)
{
    const int before = reg().instanceCounter;
    auto a = make();
    auto b = make();
    EXPECT_EQ (a->getTrackName(), "Kanal " + juce::String (before + 1));
    EXPECT_EQ (b->getTrackName(), "Kanal " + juce::String (before + 2));
    a.reset();
    b.reset();
    auto c = make();
    EXPECT_EQ (c->getTrackName(), "Kanal " + juce::String (before + 3));
    EXPECT_EQ (reg().instanceCounter, before + 3);
}

TEST (Registry, IdsArePositiveUniqueAndDrawnAgainWhenTakenOrZero)
{
    std::vector<Owned> mine;
    for (int i = 0; i < 24; ++i)
        mine.push_back (make());

    // insert().second is false for a value already in the set, so one pass finds any duplicate,
    // including clashes with processors that other code left registered.
    std::set<juce::int64> ids;
    for (auto* p : registered())
    {
        EXPECT_GT (p->instanceId.load(), 0);
        EXPECT_TRUE (ids.insert (p->instanceId.load()).second) << "two registered instances share an id";
    }


    // Scripted draws: 0, a taken id, the taken id with the sign bit set, the sign bit alone, then a fresh one.
    auto& a = *mine.front();
    auto& b = *mine.back();
    // The minimum of a 64-bit integer has just the sign bit set. Combining it with an id by OR
    // gives a negative number that becomes the same id again once that bit is cleared.
    const juce::int64 sign = std::numeric_limits<juce::int64>::min();
    const juce::int64 fresh = 0x1234567;
    // Guards the script: if a live instance already held this value, the last draw would rightly
    // be refused and the script would run out.
    ASSERT_EQ (ids.count (fresh), 0u);
    const std::vector<juce::int64> draws { 0, a.instanceId.load(), a.instanceId.load() | sign, sign, fresh | sign };
    size_t next = 0;
    // With the sign bit cleared, the five draws become 0, taken, taken, 0 and fresh, so only the
    // fifth is acceptable. The lambda has no bounds check, so a sixth draw would read past the end
    // of the vector.
    EXPECT_EQ (reg().drawUniqueId (b, [&] { return draws[next++]; }), fresh);
    EXPECT_EQ (next, draws.size());

    // An instance does not collide with itself.
    next = 0;
    const std::vector<juce::int64> own { b.instanceId.load() };
    EXPECT_EQ (reg().drawUniqueId (b, [&] { return own[next++]; }), b.instanceId.load());
}

TEST (Registry, VersionRisesByOnePerConstructionAndDestruction)
{
    // A reference to the live atomic, so each later load sees the current value; v0 is the fixed
    // starting point.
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
    // Other processors may already hold slots, so the number to fill is measured. With 3 in use it
    // is numSlots - 3.
    const int freeBefore = mix::Registry::numSlots - usedSlots();

    // Stale levels in the free slots must be replaced when a slot is claimed.
    std::vector<int> generationBefore (mix::Registry::numSlots);
    for (int i = 0; i < mix::Registry::numSlots; ++i)
    {
        // Recorded for every slot, free or not, because it is not assumed which ones will be
        // claimed. Each claim below must raise its slot's value by exactly one.
        generationBefore[(size_t) i] = reg().slots[i].generation.load();
        // Slots in use belong to live processors, so only free ones are filled with the marker
        // level 7. A claim that forgot to reset a band would leave 7 where -120 is expected.
        if (! reg().slots[i].used.load())
            for (auto& level : reg().slots[i].bandDb)
                level.store (7.0f);
    }

    std::vector<Owned> holders;
    std::set<int> claimed;
    for (int i = 0; i < freeBefore; ++i)
    {
        holders.push_back (make());
        const int s = holders.back()->ownSlot;
        ASSERT_GE (s, 0);
        ASSERT_LT (s, mix::Registry::numSlots);
        // A failed insert would mean that two live holders were given the same slot.
        EXPECT_TRUE (claimed.insert (s).second);
        EXPECT_TRUE (reg().slots[s].used.load());
        EXPECT_EQ (reg().slots[s].generation.load(), generationBefore[(size_t) s] + 1);
        for (auto& level : reg().slots[s].bandDb)
            EXPECT_EQ (level.load(), -120.0f);
    }
    EXPECT_EQ (usedSlots(), mix::Registry::numSlots);

    // One more instance works without a slot.
    auto slotless = make();
    EXPECT_EQ (slotless->ownSlot, -1);
    EXPECT_TRUE (isRegistered (slotless.get()));
    EXPECT_GT (slotless->instanceId.load(), 0);

    // Nobody can follow it.
    auto* follower = holders.front().get();
    follower->unmaskTargetId.store (slotless->instanceId.load());
    reg().resolveUnmaskTargets();
    EXPECT_EQ (follower->targetSlot.load(), -1);
    EXPECT_EQ (follower->targetGeneration.load(), 0);

    // It publishes nothing while it plays.
    {
        // Counts are taken for all slots, not just one: the slotless processor has no slot of its
        // own, so a stray write could show up anywhere.
        std::vector<int> counts;
        for (auto& s : reg().slots)
            counts.push_back (s.publishCount.load());
        slotless->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random r (1);
        // Twenty blocks of 512 samples are 10240 samples, about 213 ms at 48 kHz. The noise is
        // written anew for each block because processBlock works in place, and the fixed seed
        // makes every run identical.
        for (int block = 0; block < 20; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, r.nextFloat() - 0.5f);
            slotless->processBlock (buffer, midi);
        }
        for (int i = 0; i < mix::Registry::numSlots; ++i)
            EXPECT_EQ (reg().slots[i].publishCount.load(), counts[(size_t) i]) << "slot " << i;
    }

    // Two slot holders go: their slots are free with a raised generation.
    auto& goneA = holders[holders.size() / 2];
    auto& goneB = holders[holders.size() / 3];
    // Slot numbers and generations are copied now, since the processors cannot be asked after they
    // are destroyed.
    const int slotA = goneA->ownSlot, slotB = goneB->ownSlot;
    const int genA = reg().slots[slotA].generation.load();
    const int genB = reg().slots[slotB].generation.load();

    // A reader following the first one loses it.
    follower->unmaskTargetId.store (goneA->instanceId.load());
    reg().resolveUnmaskTargets();
    EXPECT_EQ (follower->targetSlot.load(), slotA);
    EXPECT_EQ (follower->targetGeneration.load(), genA);

    goneA.reset();
    goneB.reset();
    EXPECT_FALSE (reg().slots[slotA].used.load());
    EXPECT_FALSE (reg().slots[slotB].used.load());
    EXPECT_EQ (reg().slots[slotA].generation.load(), genA + 1);
    EXPECT_EQ (reg().slots[slotB].generation.load(), genB + 1);
    // No resolve call stands between the resets and this check, so destruction itself has to clear
    // the follower's target.
    EXPECT_EQ (follower->targetSlot.load(), -1);
    EXPECT_EQ (follower->targetGeneration.load(), 0);

    // The slotless instance does not pick up a freed slot later.
    reg().resolveUnmaskTargets();
    EXPECT_EQ (slotless->ownSlot, -1);

    // The next new instances take the lowest free slot first, two generations past the old owner.
    const int low = std::min (slotA, slotB), high = std::max (slotA, slotB);
    const int genLow = low == slotA ? genA : genB;
    const int genHigh = high == slotA ? genA : genB;
    // Every other slot is still held, so the lower of the two freed ones must be the first free
    // slot. The expectations below make no sense otherwise, hence the assert.
    ASSERT_EQ (lowestFreeSlot(), low);
    auto next1 = make();
    EXPECT_EQ (next1->ownSlot, low);
    // One step came from the release and one from the new claim: a slot at generation 5 goes to 6
    // when freed and to 7 when taken again. A reader that remembers 5 can tell that the owner
    // changed.
    EXPECT_EQ (reg().slots[low].generation.load(), genLow + 2);
    auto next2 = make();
    EXPECT_EQ (next2->ownSlot, high);
    EXPECT_EQ (reg().slots[high].generation.load(), genHigh + 2);

    // The old target id still names nobody; the new owner of the slot is not mistaken for it.
    reg().resolveUnmaskTargets();
    EXPECT_EQ (follower->targetSlot.load(), -1);

    // This also destroys the follower, so its pointer must not be used from here on.
    holders.clear();
    slotless.reset();
    next1.reset();
    next2.reset();
    EXPECT_EQ (mix::Registry::numSlots - usedSlots(), freeBefore);
}

TEST (Registry, DestroyedInstanceLeavesNoTrace)
{
    auto a = make();
    auto b = make();
    auto c = make();
    // The raw addresses outlive the owners on purpose. After a reset they are only compared with
    // list entries, never dereferenced.
    auto* pa = a.get();
    auto* pb = b.get();
    auto* pc = c.get();

    // Earlier entries may exist, so the sizes mark where this test's own entries begin, and later
    // checks index from there.
    size_t rows0, gain0, track0;
    {
        const juce::ScopedLock sl (reg().lock);
        rows0 = reg().rows.size();
        gain0 = reg().gainUndo.size();
        track0 = reg().trackUndo.size();
        // pa goes in twice, first and third, so removing only the first match would leave a
        // dangling row. Of pb, pa, pc after it, the survivors must be pb and pc in that order.
        for (auto* p : { pa, pb, pa, pc })
        {
            mix::Registry::Row row;
            row.processor = p;
            row.name = p->getTrackName();
            reg().rows.push_back (row);
        }
        reg().gainUndo.push_back ({ pb, -1.0f });
        reg().gainUndo.push_back ({ pa, -2.0f });
        reg().gainUndo.push_back ({ pc, -3.0f });
        reg().trackUndo.push_back (pa);
        reg().trackUndo.push_back (pc);
        reg().trackUndo.push_back (pb);
    }

    // The flag is shared by the whole process, so it is remembered here and put back at the end.
    const bool listeningBefore = reg().listening.load();
    reg().listening.store (true);

    const size_t count0 = registered().size();
    a.reset();

    EXPECT_EQ (registered().size(), count0 - 1);
    EXPECT_FALSE (isRegistered (pa));
    {
        const juce::ScopedLock sl (reg().lock);
        ASSERT_EQ (reg().rows.size(), rows0 + 2);
        EXPECT_EQ (reg().rows[rows0].processor, pb);
        EXPECT_EQ (reg().rows[rows0 + 1].processor, pc);
        ASSERT_EQ (reg().gainUndo.size(), gain0 + 2);
        EXPECT_EQ (reg().gainUndo[gain0].first, pb);
        EXPECT_EQ (reg().gainUndo[gain0].second, -1.0f);
        EXPECT_EQ (reg().gainUndo[gain0 + 1].first, pc);
        EXPECT_EQ (reg().gainUndo[gain0 + 1].second, -3.0f);
        ASSERT_EQ (reg().trackUndo.size(), track0 + 2);
        EXPECT_EQ (reg().trackUndo[track0], pc);
        EXPECT_EQ (reg().trackUndo[track0 + 1], pb);
    }
    // Others are still registered, so the listening period goes on.
    EXPECT_TRUE (reg().listening.load());

    b.reset();
    c.reset();
    {
        const juce::ScopedLock sl (reg().lock);
        EXPECT_EQ (reg().rows.size(), rows0);
        EXPECT_EQ (reg().gainUndo.size(), gain0);
        EXPECT_EQ (reg().trackUndo.size(), track0);
    }
    // Whoever was last clears the flag.
    EXPECT_EQ (reg().listening.load(), ! registered().empty());
    if (registered().empty())
    {
        // The last one also clears it when it is the only one.
        auto solo = make();
        reg().listening.store (true);
        solo.reset();
        EXPECT_FALSE (reg().listening.load());
    }
    // A period that ran before is restored only if someone is left to take part, which keeps the
    // flag false in an empty registry.
    reg().listening.store (listeningBefore && ! registered().empty());
}

TEST (Registry, UnmaskTargetsResolveWhateverTheOrderOfCreation)
{
    // Running both orders shows that resolving does not depend on the target standing before the
    // follower in the instance list.
    for (const bool targetFirst : { true, false })
    {
        SCOPED_TRACE (targetFirst ? "target created first" : "follower created first");
        Owned first = make();
        Owned second = make();
        auto& target = targetFirst ? *first : *second;
        auto& follower = targetFirst ? *second : *first;
        ASSERT_GE (target.ownSlot, 0);

        follower.unmaskTargetId.store (target.instanceId.load());
        reg().resolveUnmaskTargets();
        EXPECT_EQ (follower.targetSlot.load(), target.ownSlot);
        EXPECT_EQ (follower.targetGeneration.load(), reg().slots[target.ownSlot].generation.load());
        EXPECT_EQ (target.targetSlot.load(), -1);
        EXPECT_EQ (target.targetGeneration.load(), 0);

        // Both ways round.
        target.unmaskTargetId.store (follower.instanceId.load());
        reg().resolveUnmaskTargets();
        EXPECT_EQ (target.targetSlot.load(), follower.ownSlot);
        EXPECT_EQ (follower.targetSlot.load(), target.ownSlot);

        // When the target goes, the follower keeps the id but no slot.
        const auto targetId = target.instanceId.load();
        (targetFirst ? first : second).reset();
        EXPECT_EQ (follower.targetSlot.load(), -1);
        EXPECT_EQ (follower.targetGeneration.load(), 0);
        EXPECT_EQ (follower.unmaskTargetId.load(), targetId);
    }
}

TEST (Registry, UnmaskTargetsResolveAgainOnEveryRegistration)
{
    auto follower = make();
    auto other = make();

    // An id nobody has, or its own, or none: no target.
    for (const juce::int64 id : { (juce::int64) 0, follower->instanceId.load(), (juce::int64) 0x7ffffffffff1 })
    {
        // Ids are drawn, so the made-up constant could by chance be the id of other. It would then
        // resolve correctly, and expecting -1 would be wrong.
        if (id == other->instanceId.load())
            continue;
        follower->unmaskTargetId.store (id);
        reg().resolveUnmaskTargets();
        EXPECT_EQ (follower->targetSlot.load(), -1) << id;
        EXPECT_EQ (follower->targetGeneration.load(), 0) << id;
    }

    // A loaded state gives a new instance the id the follower names; the next registration finds it.
    auto loaded = make();
    // Flipping the lowest bit gives an id next to the real one, for example 6 becomes 7, so the
    // follower names nobody until loaded takes that id.
    follower->unmaskTargetId.store (loaded->instanceId.load() ^ 1);
    reg().resolveUnmaskTargets();
    ASSERT_EQ (follower->targetSlot.load(), -1);
    // Writing the atomic directly tells the registry nothing. The follower stays unresolved until
    // a further processor registers, which is the sole purpose of later.
    loaded->instanceId.store (follower->unmaskTargetId.load());
    auto later = make();
    EXPECT_EQ (follower->targetSlot.load(), loaded->ownSlot);
    EXPECT_EQ (follower->targetGeneration.load(), reg().slots[loaded->ownSlot].generation.load());

    // Picking the target through the service also resolves it.
    follower->setUnmaskTarget (other->instanceId.load());
    EXPECT_EQ (follower->targetSlot.load(), other->ownSlot);
}

TEST (Registry, SetFocusMakesOneFocusTrack)
{
    auto a = make();
    auto b = make();
    auto c = make();
    VelkProcessor* all[] = { a.get(), b.get(), c.get() };

    // One gestures entry stands for three counts, since each write is expected to cause one begin,
    // one value change and one end. Each step starts from the focus left by the one before, so the
    // order of the rows matters.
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
        // New counters for each step start at zero, and their destructors unhook the old listeners
        // before the next step begins.
        std::vector<std::unique_ptr<GestureCounter>> counters;
        for (auto* p : all)
            counters.push_back (std::make_unique<GestureCounter> (p->parameters.getParameter ("mix_focus")));

        const int v0 = reg().version.load();
        reg().setFocus (steps[s].focus < 0 ? nullptr : all[steps[s].focus]);
        // The version rises by one on every call, even in the steps where no parameter is written.
        EXPECT_EQ (reg().version.load(), v0 + 1);

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (raw (*all[i], "mix_focus") > 0.5f, steps[s].expected[i]) << i;
            EXPECT_EQ (counters[(size_t) i]->begins, steps[s].gestures[i]) << i;
            EXPECT_EQ (counters[(size_t) i]->ends, steps[s].gestures[i]) << i;
            EXPECT_EQ (counters[(size_t) i]->values, steps[s].gestures[i]) << i;
        }
    }

    // Every other registered instance loses its focus too.
    b->setParam ("mix_focus", 1.0f);
    c->setParam ("mix_focus", 1.0f);
    reg().setFocus (a.get());
    int focused = 0;
    // Counts over the whole registry and not just the three local processors, so a focus left on
    // anyone else would also be noticed.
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
    // Nothing constructs another processor after this one is destroyed, so its old address cannot
    // turn up again as a live instance in this test.
    const VelkProcessor* goneAddress = gone.get();
    gone.reset();

    std::vector<VelkProcessor*> seen;
    reg().forEach ([&] (VelkProcessor& p) { seen.push_back (&p); });
    EXPECT_EQ (seen, registered());
    // An address that is missing yields seen.size(). The last of the three comparisons below
    // therefore proves that c was found, and the ascending order proves the same for a and b.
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
    bool otherThreadGotLock = false;
    // The lock can be entered repeatedly by its owner, so trying it on this thread would succeed
    // even if it had been left locked. Only a second thread can tell the difference.
    std::thread t ([&] {
        if (reg().lock.tryEnter())
        {
            otherThreadGotLock = true;
            reg().lock.exit();
        }
    });
    // The flag is a plain bool; joining first makes the other thread's write visible and ends its
    // access to the local variables.
    t.join();
    EXPECT_TRUE (otherThreadGotLock);

    int calls = 0;
    VelkProcessor* got = nullptr;
    reg().withInstance (b.get(), [&] (VelkProcessor& p) { ++calls; got = &p; });
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (got, b.get());

    // An address no longer registered and a null pointer must both skip the callback silently, so
    // calls stays at 1.
    reg().withInstance (goneAddress, [&] (VelkProcessor&) { ++calls; });
    reg().withInstance (nullptr, [&] (VelkProcessor&) { ++calls; });
    EXPECT_EQ (calls, 1);
}

TEST (Registry, ListeningPeriodStartsAndEnds)
{
    auto a = make();
    {
        // Fills the rows, notes and applied flag with leftovers, so that the emptiness checked
        // after startListening() is a real change.
        const juce::ScopedLock sl (reg().lock);
        mix::Registry::Row row;
        row.processor = a.get();
        reg().rows.push_back (row);
        reg().notes.add ("alt");
        reg().proposalApplied = true;
    }

    const int generation0 = reg().listenGeneration.load();
    const int v0 = reg().version.load();
    // t0 and t1 bracket the call, so the stored start time can be checked without knowing it
    // exactly. t1 and t2 do the same for the stop time.
    const double t0 = juce::Time::getMillisecondCounterHiRes();
    reg().startListening();
    const double t1 = juce::Time::getMillisecondCounterHiRes();

    EXPECT_EQ (reg().listenGeneration.load(), generation0 + 1);
    EXPECT_TRUE (reg().listening.load());
    EXPECT_EQ (reg().version.load(), v0 + 1);
    {
        const juce::ScopedLock sl (reg().lock);
        EXPECT_GE (reg().listenStartMs, t0);
        EXPECT_LE (reg().listenStartMs, t1);
        EXPECT_TRUE (reg().rows.empty());
        EXPECT_TRUE (reg().notes.isEmpty());
        EXPECT_FALSE (reg().proposalApplied);
    }

    const int v1 = reg().version.load();
    reg().stopListening();
    const double t2 = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (reg().listening.load());
    EXPECT_GT (reg().version.load(), v1);
    // The generation counts started periods, so stopping must leave it alone.
    EXPECT_EQ (reg().listenGeneration.load(), generation0 + 1);
    const double stop = reg().listenStopMs;
    EXPECT_GE (stop, t1);
    EXPECT_LE (stop, t2);

    // Ending a period that is not running keeps the old stop time.
    juce::Thread::sleep (2);
    reg().stopListening();
    EXPECT_EQ (reg().listenStopMs, stop);
    EXPECT_FALSE (reg().listening.load());
}

TEST (Registry, ProposalRowsAreFoundPerInstance)
{
    auto a = make();
    auto b = make();

    mix::TrackResult out;
    // An unlikely marker value: a failed lookup must leave the caller's result untouched, so it
    // has to survive.
    out.gainDb = 42.0f;
    EXPECT_FALSE (reg().getProposalFor (b.get(), out)); // registered after the last proposal
    EXPECT_EQ (out.gainDb, 42.0f);

    {
        const juce::ScopedLock sl (reg().lock);
        // Two rows for the same processor, with -3 first and -9 second, so the returned gain shows
        // which one the lookup picked.
        for (float g : { -3.0f, -9.0f })
        {
            mix::Registry::Row row;
            row.processor = a.get();
            row.result.changed = true;
            row.result.gainDb = g;
            reg().rows.push_back (row);
        }
    }
    EXPECT_TRUE (reg().getProposalFor (a.get(), out));
    EXPECT_TRUE (out.changed);
    EXPECT_EQ (out.gainDb, -3.0f); // the first row counts
    EXPECT_FALSE (reg().getProposalFor (b.get(), out));

    // The address serves only as a search key after the reset. The processor's rows went with it,
    // so the lookup must fail even though two rows existed a moment ago.
    const VelkProcessor* gone = a.get();
    a.reset();
    EXPECT_FALSE (reg().getProposalFor (gone, out));
}
