#include "engine/assist/Registry.h"
#include "engine/VelkProcessor.h"

#include <algorithm>
#include <limits>

namespace mix
{
Registry& Registry::get()
{
    static Registry registry;
    return registry;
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
    for (auto* p : list)
        if (std::find (instances.begin(), instances.end(), p) != instances.end())
            fn (*p);
}

void Registry::withInstance (const VelkProcessor* p, const std::function<void (VelkProcessor&)>& fn)
{
    const juce::ScopedLock sl (lock);
    for (auto* q : instances)
    {
        if (q == p)
        {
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

bool Registry::canUndo()
{
    const juce::ScopedLock sl (lock);
    return trackBatchApplied ? ! trackUndo.empty() : ! gainUndo.empty();
}

void Registry::setFocus (const VelkProcessor* p)
{
    const juce::ScopedLock sl (lock);
    for (auto* q : instances)
    {
        const bool wanted = q == p;
        auto* raw = q->parameters.getRawParameterValue ("mix_focus");
        const bool has = raw != nullptr && raw->load() > 0.5f;
        if (wanted != has)
            q->setParam ("mix_focus", wanted ? 1.0f : 0.0f);
    }
    bumpVersion();
}

void Registry::resolveUnmaskTargets()
{
    const juce::ScopedLock sl (lock);
    int watchers[numSlots] {};
    for (auto* p : instances)
    {
        const auto wantedId = p->unmaskTargetId.load();
        int slot = -1, generation = 0;

        if (wantedId != 0)
        {
            for (auto* q : instances)
            {
                if (q != p && q->instanceId.load() == wantedId && q->ownSlot >= 0)
                {
                    slot = q->ownSlot;
                    generation = slots[slot].generation.load();
                    break;
                }
            }
        }

        p->targetGeneration.exchange (generation);
        p->targetSlot.exchange (slot);
        if (slot >= 0)
            ++watchers[slot];
    }

    // Stored only where the count changed: every audio thread reads its own slot's count, and an
    // unchanged store would still take the cache line away from all of them.
    for (int i = 0; i < numSlots; ++i)
        if (slots[i].watchers.load() != watchers[i])
            slots[i].watchers.store (watchers[i]);
}

juce::int64 Registry::drawUniqueId (const VelkProcessor& self, const std::function<juce::int64()>& draw)
{
    for (;;)
    {
        // Ids are saved with projects and compared as signed numbers: never negative, never 0 (0 means none).
        const auto id = draw() & std::numeric_limits<juce::int64>::max();
        if (id == 0)
            continue;

        bool taken = false;
        {
            const juce::ScopedLock sl (lock);
            for (auto* q : instances)
                taken = taken || (q != &self && q->instanceId.load() == id);
        }
        if (! taken)
            return id;
    }
}

void Registry::registerInstance (VelkProcessor& p)
{
    // Instances are built on the message thread, so the counter needs no lock.
    const int number = ++instanceCounter;
    {
        const juce::ScopedLock sl (p.nameLock);
        p.trackName = "Kanal " + juce::String (number);
    }

    p.instanceId.store (drawUniqueId (p, [] { return juce::Random::getSystemRandom().nextInt64(); }));

    int claimed = -1;
    {
        const juce::ScopedLock sl (lock);
        for (int i = 0; i < numSlots; ++i)
        {
            auto& s = slots[i];
            if (! s.used.load())
            {
                for (auto& level : s.bandDb)
                    level.store (-120.0f);
                s.generation.fetch_add (1);
                s.used.store (true);
                claimed = i;
                break;
            }
        }
    }
    p.ownSlot = claimed;

    const juce::ScopedLock sl (lock);
    instances.push_back (&p);
    resolveUnmaskTargets();
    bumpVersion();
}

void Registry::unregisterInstance (VelkProcessor& p)
{
    {
        const juce::ScopedLock sl (lock);
        instances.erase (std::remove (instances.begin(), instances.end(), &p), instances.end());
        rows.erase (std::remove_if (rows.begin(), rows.end(), [&] (const Row& r) { return r.processor == &p; }), rows.end());
        gainUndo.erase (std::remove_if (gainUndo.begin(), gainUndo.end(), [&] (const auto& e) { return e.first == &p; }),
                        gainUndo.end());
        trackUndo.erase (std::remove (trackUndo.begin(), trackUndo.end(), &p), trackUndo.end());
        if (instances.empty())
            listening.store (false);
        resolveUnmaskTargets();
        bumpVersion();
    }

    if (p.ownSlot >= 0 && p.ownSlot < numSlots)
    {
        const juce::ScopedLock sl (lock);
        auto& s = slots[p.ownSlot];
        s.used.store (false);
        s.generation.fetch_add (1);
    }
}

void Registry::startListening()
{
    const juce::ScopedLock sl (lock);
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
        if (listening.exchange (false))
            listenStopMs = juce::Time::getMillisecondCounterHiRes();
        bumpVersion();
    }
    computeProposal (genre.load(), sumMode.load());
}
} // namespace mix
