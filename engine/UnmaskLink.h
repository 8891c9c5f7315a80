#pragma once

#include "engine/assist/Registry.h"
#include "engine/dsp/Unmask.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** An instance's identity and its Unmask link to another track: which instance it is, which one
    it follows and through which of the registry's slots, the stage that ducks under the target's
    band levels and the measurement of its own output bands that it publishes for its followers. */
class UnmaskLink
{
public:
    static constexpr int numBands = kUnmaskBands;

    //==============================================================================
    // Identity and target. Written on the message thread (the registry under its lock, the
    // processor when a target is picked or a state is loaded); the atomics are read by any thread.
    juce::int64 getInstanceId() const noexcept { return instanceId.load(); }
    juce::int64 getTargetId() const noexcept { return targetId.load(); }
    /** The slot this instance publishes into, -1 without one; set once, before the audio runs. */
    int getOwnSlot() const noexcept { return ownSlot; }
    /** The target's slot, -1 when the target is not found. */
    int getTargetSlot() const noexcept { return targetSlot.load(); }
    /** The target slot's generation when the target was found. */
    int getTargetGeneration() const noexcept { return targetGeneration.load(); }

    void setInstanceId (juce::int64 id) noexcept { instanceId.store (id); }
    void setTargetId (juce::int64 id) noexcept { targetId.store (id); }
    void setOwnSlot (int slot) noexcept { ownSlot = slot; }
    /** Where the target was found: the generation first, then the slot, each as an exchange. */
    void setTarget (int slot, int generation) noexcept
    {
        targetGeneration.exchange (generation);
        targetSlot.exchange (slot);
    }

    //==============================================================================
    // Audio thread (and prepareToPlay, before it runs).
    void prepare (double sampleRate) noexcept;

    /** Whether the target's slot holds live levels for the coming slice of numSamples: owned by
        the generation the target was found at and published within the last quarter second. When
        it does, its levels are copied into targetDb. */
    bool readTarget (const UnmaskSlot& slot, int numSamples, float* targetDb) noexcept;

    /** Ducks one slice under the target's levels (null without a live target); the audio changes
        only when enabled, the levels and wanted cuts are kept either way. */
    void duck (float* left, float* right, int numSamples, const float* targetDb, const um::Settings& settings,
               bool enabled) noexcept;

    /** No target: the stage back to rest. */
    void clear() noexcept;

    /** Raises this instance's slot's publish count, measuring the output band levels into it
        only while some instance follows the slot. */
    void publish (UnmaskSlot& slot, const float* left, const float* right, int numSamples) noexcept;

    /** What the stage measured and wants, for the meters. */
    const um::Ducker& getDucker() const noexcept { return ducker; }

    /** The measurement of the output bands. */
    const ch::BandEnvelopes& getOutputBands() const noexcept { return outBands; }

private:
    std::atomic<juce::int64> instanceId { 0 };
    std::atomic<juce::int64> targetId { 0 };
    int ownSlot = -1;
    std::atomic<int> targetSlot { -1 };
    std::atomic<int> targetGeneration { 0 };

    // Audio thread.
    double sampleRate = 48000.0;
    int targetPublishSeen = -1;
    int samplesSinceTargetPublish = 0;
    ch::BandEnvelopes outBands;
    um::Ducker ducker;

    static_assert (std::atomic<juce::int64>::is_always_lock_free);
};
