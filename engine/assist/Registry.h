#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

class VelkProcessor;

/** One of the registry's band-level exchange slots of the Unmask stage. */
struct UnmaskSlot
{
    std::atomic<bool> used { false };
    std::atomic<int> generation { 0 };
    std::atomic<int> publishCount { 0 };
    std::atomic<float> bandDb[16] {};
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
    float levelDb = -120.0f; // target loudness in LUFS
    juce::String note;
};

/** What the balance needs of one track. */
struct TrackInput
{
    juce::String name;
    int role = 19;
    bool focus = false;
    bool include = true;
    float analysis[35] {};
    float outGain = 0.0f;
};

/** The whole proposal. */
struct BalanceResult
{
    std::vector<TrackResult> tracks;
    int anchor = -1;
    float sumLufs = -120.0f;
    juce::StringArray notes;
};

/** The balance itself: a pure function of the tracks, the genre and the sum mode. */
BalanceResult computeBalance (const std::vector<TrackInput>& inputs, int genre, int sumMode);

/** The process-wide registry of instances. Its lock is never taken on the audio thread. */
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

    std::atomic<int> genre { 0 };
    std::atomic<int> sumMode { 2 };
    std::atomic<int> version { 0 };
    juce::CriticalSection lock;
    std::vector<VelkProcessor*> instances;
    UnmaskSlot slots[numSlots];
    std::atomic<int> listenGeneration { 0 };
    std::atomic<bool> listening { false };
    double listenStartMs = 0.0;
    double listenStopMs = 0.0;
    int instanceCounter = 0;
    std::vector<Row> rows;
    juce::StringArray notes;
    float sumLufs = -120.0f;
    bool proposalApplied = false;
    std::vector<std::pair<VelkProcessor*, float>> gainUndo;
    std::vector<VelkProcessor*> trackUndo;
    bool trackBatchApplied = false;

    static_assert (std::atomic<int>::is_always_lock_free);
    static_assert (std::atomic<bool>::is_always_lock_free);
    static_assert (std::atomic<float>::is_always_lock_free);

    void forEach (const std::function<void (VelkProcessor&)>& fn);
    void withInstance (const VelkProcessor* p, const std::function<void (VelkProcessor&)>& fn);
    /** Calls fn under the lock when p is registered and its instance id is still `id`: an address
        reused by a new instance since p was noted is not the old one. */
    void withInstance (const VelkProcessor* p, juce::int64 id, const std::function<void (VelkProcessor&)>& fn);
    int instanceCount();
    void setFocus (const VelkProcessor* p);
    void resolveUnmaskTargets();
    bool isRegistered (const VelkProcessor* p);

    /** Draws ids from `draw` until one is positive and no registered instance other than `self` has it. */
    juce::int64 drawUniqueId (const VelkProcessor& self, const std::function<juce::int64()>& draw);

    /** Starts a mix listening period: every instance restarts its measurements. */
    void startListening();
    /** Ends the listening period and computes the proposal for the present genre and sum mode. */
    void stopListening();
    /** Millisecond counter at the start and at the end of the last listening period (message thread). */
    double getListenStartMs() const { return listenStartMs; }
    double getListenStopMs() const { return listenStopMs; }

    static BalanceResult computeProposal (int genre, int sumMode);
    bool getProposalFor (const VelkProcessor* p, TrackResult& out);
    bool hasProposal();
    bool isProposalApplied();
    juce::StringArray getNotes();

    /** The mix panel's actions on the stored proposal. */
    void applyLevels();
    void undoLast();
    /** Whether undoLast has anything to take back. */
    bool canUndo();
    int applyTrackSuggestionsToAll();

    void bumpVersion() noexcept { version.fetch_add (1); }

    // Called by VelkProcessor's constructor and destructor only.
    void registerInstance (VelkProcessor& p);
    void unregisterInstance (VelkProcessor& p);

private:
    Registry() = default;
};
} // namespace mix
