#pragma once

#include "engine/Constants.h"
#include "engine/MixAnalysis.h"
#include "engine/Role.h"

#include <juce_core/juce_core.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

class UnmaskLink;
class VelkProcessor;

/** One of the registry's band-level exchange slots of the Unmask stage. Its owner's audio thread
    writes it, the audio threads of its followers read it; atomics only. */
struct UnmaskSlot
{
    std::atomic<bool> used { false };
    std::atomic<int> generation { 0 };
    std::atomic<int> publishCount { 0 };
    std::atomic<float> bandDb[kUnmaskBands] {};
    /** How many registered instances follow this slot as their Unmask target (set under the
        registry's lock by resolveUnmaskTargets). The owner measures its band levels only while
        this is above 0; nobody else reads them. */
    std::atomic<int> watchers { 0 };
};

namespace mix
{
/** The proposal for one track. */
struct TrackResult
{
    bool changed = false;
    float gainDb = 0.0f;     // proposed out_gain in dB
    float levelDb = kFloorDb; // target loudness in LUFS
    juce::String note;
};

/** What the balance needs of one track. */
struct TrackInput
{
    juce::String name;
    int role = other;
    bool focus = false;
    bool include = true;
    MixAnalysis::Values analysis;
    float outGain = 0.0f;
};

/** The whole proposal. */
struct BalanceResult
{
    std::vector<TrackResult> tracks;
    int anchor = -1;
    float sumLufs = kFloorDb;
    juce::StringArray notes;
};

/** The balance itself: a pure function of the tracks, the genre and the sum mode. */
BalanceResult computeBalance (const std::vector<TrackInput>& inputs, int genre, int sumMode);

/** The process-wide registry of instances. Everything but the atomics and the slots is kept
    under its lock, which the message thread takes, and the threads a host builds, loads or
    destroys instances on, never an audio thread (it is recursive: functions run under it may
    call the registry again), and never while it holds an instance's own lock. */
class Registry
{
public:
    /** One instance's row of the last proposal: what the balance was given, and its result. */
    struct Row : TrackInput
    {
        VelkProcessor* processor = nullptr;
        TrackResult result;
    };

    static constexpr int numSlots = 256;

    static Registry& get();

    //==============================================================================
    // Shared settings and counters: atomics, read and written by any thread without the lock.
    std::atomic<int> genre { 0 };
    std::atomic<int> sumMode { 2 };
    std::atomic<int> version { 0 };           // raised after every change of the shared state
    std::atomic<int> listenGeneration { 0 };  // raised at the start of each mix listening period
    std::atomic<bool> listening { false };

    static_assert (std::atomic<int>::is_always_lock_free);
    static_assert (std::atomic<bool>::is_always_lock_free);
    static_assert (std::atomic<float>::is_always_lock_free);

    void bumpVersion() noexcept { version.fetch_add (1); }

    //==============================================================================
    // Message thread; each takes the lock inside.

    /** Calls fn for every registered instance in registration order, under the lock. */
    void forEach (const std::function<void (VelkProcessor&)>& fn);
    /** Calls fn under the lock when p is registered. */
    void withInstance (const VelkProcessor* p, const std::function<void (VelkProcessor&)>& fn);
    /** Calls fn under the lock when p is registered and its instance id is still `id`: an address
        reused by a new instance since p was noted is not the old one. */
    void withInstance (const VelkProcessor* p, juce::int64 id, const std::function<void (VelkProcessor&)>& fn);
    int instanceCount();

    /** Makes p the only focus track (null: none). */
    void setFocus (const VelkProcessor* p);

    /** Maps every instance's Unmask target id to the target's slot and its generation. */
    void resolveUnmaskTargets();

    /** Gives `self` the id `wanted` when it is positive and no other registered instance has it;
        returns the id `self` has afterwards. The check and the store share one hold of the lock,
        so two instances can never end up with one id. */
    juce::int64 claimId (VelkProcessor& self, juce::int64 wanted);
    /** Claims ids from `draw` (top bit cleared) until one that is not 0 is granted; returns it. */
    juce::int64 claimNewId (VelkProcessor& self, const std::function<juce::int64()>& draw);

    /** Starts a mix listening period: every instance restarts its measurements. */
    void startListening();
    /** Ends the listening period and computes the proposal for the present genre and sum mode. */
    void stopListening();
    /** Millisecond counter at the start and at the end of the last listening period. */
    double getListenStartMs() const;
    double getListenStopMs() const;

    /** Computes the proposal from every registered instance and stores it. */
    BalanceResult computeProposal (int genreIndex, int sumModeIndex);
    /** Copies p's result of the last proposal; false when it has no row there. */
    bool getProposalFor (const VelkProcessor* p, TrackResult& out);
    bool hasProposal();
    bool isProposalApplied();
    juce::StringArray getNotes();
    float getSumLufs();

    /** The mix panel's actions on the stored proposal. */
    void applyLevels();
    void undoLast();
    /** Whether undoLast has anything to take back. */
    bool canUndo();
    int applyTrackSuggestionsToAll();

    /** The processor's constructor, on whatever thread the host builds it: numbers the instance,
        gives it an id and a slot, registers it and finds every Unmask target again, all under one
        hold of the lock. Returns the instance's number. */
    int registerInstance (VelkProcessor& p);
    /** The processor's destructor: removes every trace of it and gives its slot back. */
    void unregisterInstance (VelkProcessor& p);

    //==============================================================================
    /** A slot, by index (clamped to the table). Audio threads write their own and read their
        target's; claimed and given back under the lock. */
    UnmaskSlot& getSlot (int index) noexcept { return slots[std::min (std::max (index, 0), numSlots - 1)]; }

    /** Only the registry can make one: it opens what an instance keeps for the registry alone. */
    class Key
    {
        friend class Registry;
        Key() {}
    };

private:
    Registry() = default;

    bool isRegistered (const VelkProcessor* p);
    static UnmaskLink& linkOf (VelkProcessor& p);

    mutable juce::CriticalSection lock;
    std::vector<VelkProcessor*> instances;
    UnmaskSlot slots[numSlots];
    double listenStartMs = 0.0;
    double listenStopMs = 0.0;
    int instanceCounter = 0; // never lowered
    juce::Random idSource;   // draws the ids of new instances; JUCE's shared generator is not thread-safe
    std::vector<Row> rows;
    juce::StringArray notes;
    float sumLufs = kFloorDb;
    bool proposalApplied = false;
    std::vector<std::pair<VelkProcessor*, float>> gainUndo;
    std::vector<VelkProcessor*> trackUndo;
    bool trackBatchApplied = false; // the last undoable action was the batch of track suggestions
};
} // namespace mix
