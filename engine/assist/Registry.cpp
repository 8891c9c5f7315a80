/*
 * Keeps the list of live plugin instances and hands out what they share: unique ids, Unmask slots,
 * the focus and the listening period. An instance enters through registerInstance, which gives it
 * an id and a slot before it becomes visible in the list, and leaves through unregisterInstance,
 * which first removes the pointers to it and only then frees the slot. Each change of the list is
 * followed by resolveUnmaskTargets, which links followers to their targets' slots again. A
 * listening period runs from startListening to stopListening and ends in a new proposal. Changes
 * raise the version counter.
 */
#include "engine/assist/Registry.h"
#include "engine/VelkProcessor.h"

#include <algorithm>
#include <limits>

namespace mix
{
// The function-local static is built on first use, and the language makes that safe when several
// threads arrive at once.
Registry& Registry::get()
{
    static Registry registry;
    return registry;
}

UnmaskLink& Registry::linkOf (VelkProcessor& p)
{
    return p.getUnmaskLink (Key());
}

bool Registry::isRegistered (const VelkProcessor* p)
{
    const juce::ScopedLock sl (lock);
    return std::find (instances.begin(), instances.end(), p) != instances.end();
}

void Registry::forEach (const std::function<void (VelkProcessor&)>& fn)
{
    const juce::ScopedLock sl (lock);
    // A copy, so that fn may register or remove instances without invalidating the walk.
    const auto list = instances;
    // The search before each call skips an instance that an earlier fn has removed.
    for (auto* p : list)
        if (std::find (instances.begin(), instances.end(), p) != instances.end())
            fn (*p);
}

// p is only compared, never dereferenced, so a pointer to a destroyed instance may be passed; fn
// is then not called.
void Registry::withInstance (const VelkProcessor* p, const std::function<void (VelkProcessor&)>& fn)
{
    const juce::ScopedLock sl (lock);
    for (auto* q : instances)
    {
        if (q == p)
        {
            // Returning right after the call means fn may change the instance list without
            // breaking this loop.
            fn (*q);
            return;
        }
    }
}

void Registry::withInstance (const VelkProcessor* p, juce::int64 id, const std::function<void (VelkProcessor&)>& fn)
{
    const juce::ScopedLock sl (lock);
    for (auto* q : instances)
    {
        if (q == p)
        {
            if (q->getInstanceId() == id)
                fn (*q);
            return;
        }
    }
}

int Registry::instanceCount()
{
    const juce::ScopedLock sl (lock);
    return (int) instances.size();
}

// Parameters that already have the wanted value are not written, so setting the same focus twice
// moves nothing.
void Registry::setFocus (const VelkProcessor* p)
{
    const juce::ScopedLock sl (lock);
    for (auto* q : instances)
    {
        const bool wanted = q == p;
        if (wanted != q->params().mixFocus->get())
            q->setParam (pid::mixFocus, wanted ? 1.0f : 0.0f);
    }
    bumpVersion();
}

// Has to run after each change of ids, slots or the instance list, because the links hold a slot
// number and not the target's id.
void Registry::resolveUnmaskTargets()
{
    const juce::ScopedLock sl (lock);
    int watchers[numSlots] {};
    for (auto* p : instances)
    {
        const auto wantedId = p->getUnmaskTargetId();
        int slot = -1, generation = 0;

        if (wantedId != 0)
        {
            for (auto* q : instances)
            {
                // An instance cannot follow itself, and a target without a slot counts as not
                // found.
                if (q != p && q->getInstanceId() == wantedId && q->getOwnSlot() >= 0)
                {
                    slot = q->getOwnSlot();
                    // The generation is passed along with the slot because slots are reused. It
                    // rises on claiming and on release, so a link made at generation 1 no longer
                    // matches once the slot has a new owner at generation 3.
                    generation = slots[slot].generation.load();
                    break;
                }
            }
        }

        // Runs for unresolved targets too: slot -1 clears a link whose target has gone.
        linkOf (*p).setTarget (slot, generation);
        if (slot >= 0)
            ++watchers[slot];
    }

    // Stored only where the count changed: every audio thread reads its own slot's count, and an
    // unchanged store would still take the cache line away from all of them.
    for (int i = 0; i < numSlots; ++i)
        if (slots[i].watchers.load() != watchers[i])
            slots[i].watchers.store (watchers[i]);
}

// A refused or non-positive wish leaves the present id in place, so callers compare the return
// value with the wanted one. Followers are not linked again here; that takes a call of
// resolveUnmaskTargets.
juce::int64 Registry::claimId (VelkProcessor& self, juce::int64 wanted)
{
    const juce::ScopedLock sl (lock);
    auto& link = linkOf (self);
    if (wanted > 0)
    {
        bool taken = false;
        for (auto* q : instances)
            taken = taken || (q != &self && q->getInstanceId() == wanted);
        if (! taken)
            link.setInstanceId (wanted);
    }
    return link.getInstanceId();
}

// Draws again whenever the id is taken. Masking with the largest signed value clears the sign bit,
// so a drawn -1 becomes 2^63 - 1.
juce::int64 Registry::claimNewId (VelkProcessor& self, const std::function<juce::int64()>& draw)
{
    for (;;)
    {
        // Ids are saved with projects and compared as signed numbers: never negative, never 0 (0 means none).
        const auto id = draw() & std::numeric_limits<juce::int64>::max();
        if (id != 0 && claimId (self, id) == id)
            return id;
    }
}

int Registry::registerInstance (VelkProcessor& p)
{
    // Instances are built on the message thread, so the counter needs no lock.
    const int number = ++instanceCounter;

    claimNewId (p, [] { return juce::Random::getSystemRandom().nextInt64(); });

    // Stays at -1 when all slots are in use; the instance is still registered, but no other can
    // follow it.
    int claimed = -1;
    {
        const juce::ScopedLock sl (lock);
        for (int i = 0; i < numSlots; ++i)
        {
            auto& s = slots[i];
            if (! s.used.load())
            {
                // The levels are reset and the generation raised before used is set, so a thread
                // that sees the slot in use does not find the former owner's levels.
                for (auto& level : s.bandDb)
                    level.store (kFloorDb);
                s.generation.fetch_add (1);
                s.used.store (true);
                claimed = i;
                break;
            }
        }
    }
    // The slot must be known before resolveUnmaskTargets runs below, or followers of this instance
    // would not find it.
    linkOf (p).setOwnSlot (claimed);

    const juce::ScopedLock sl (lock);
    instances.push_back (&p);
    // Instances of a project can be built in any order; this links those that were waiting for
    // this one's id.
    resolveUnmaskTargets();
    bumpVersion();
    return number;
}

// Removes the pointer from the instance list, the proposal and both undo lists, as each of them
// would otherwise dangle.
void Registry::unregisterInstance (VelkProcessor& p)
{
    {
        const juce::ScopedLock sl (lock);
        instances.erase (std::remove (instances.begin(), instances.end(), &p), instances.end());
        rows.erase (std::remove_if (rows.begin(), rows.end(), [&] (const Row& r) { return r.processor == &p; }), rows.end());
        gainUndo.erase (std::remove_if (gainUndo.begin(), gainUndo.end(), [&] (const auto& e) { return e.first == &p; }),
                        gainUndo.end());
        trackUndo.erase (std::remove (trackUndo.begin(), trackUndo.end(), &p), trackUndo.end());
        // The registry outlives the instances, so without this the flag would still be set for the
        // next one created.
        if (instances.empty())
            listening.store (false);
        // The instance is already out of the list, so its followers lose their link before the
        // slot is released below and can be claimed again.
        resolveUnmaskTargets();
        bumpVersion();
    }

    const int own = p.getOwnSlot();
    if (own >= 0 && own < numSlots)
    {
        const juce::ScopedLock sl (lock);
        auto& s = slots[own];
        s.used.store (false);
        s.generation.fetch_add (1);
    }
}

void Registry::startListening()
{
    const juce::ScopedLock sl (lock);
    // Raised before the flag is set, so a thread that sees listening as true also sees the new
    // generation.
    listenGeneration.fetch_add (1);
    listening.store (true);
    listenStartMs = juce::Time::getMillisecondCounterHiRes();
    rows.clear();
    notes.clear();
    proposalApplied = false;
    bumpVersion();
}

void Registry::stopListening()
{
    {
        const juce::ScopedLock sl (lock);
        // The exchange makes a repeated stop keep the first end time; the proposal is computed
        // again all the same.
        if (listening.exchange (false))
            listenStopMs = juce::Time::getMillisecondCounterHiRes();
        bumpVersion();
    }
    computeProposal (genre.load(), sumMode.load());
}

double Registry::getListenStartMs() const
{
    const juce::ScopedLock sl (lock);
    return listenStartMs;
}

double Registry::getListenStopMs() const
{
    const juce::ScopedLock sl (lock);
    return listenStopMs;
}

bool Registry::hasProposal()
{
    const juce::ScopedLock sl (lock);
    return ! rows.empty();
}

bool Registry::isProposalApplied()
{
    const juce::ScopedLock sl (lock);
    return proposalApplied;
}

juce::StringArray Registry::getNotes()
{
    const juce::ScopedLock sl (lock);
    return notes;
}

float Registry::getSumLufs()
{
    const juce::ScopedLock sl (lock);
    return sumLufs;
}

bool Registry::canUndo()
{
    const juce::ScopedLock sl (lock);
    // Looks at the same list that undoLast would choose, so both have to change together.
    return trackBatchApplied ? ! trackUndo.empty() : ! gainUndo.empty();
}
} // namespace mix
