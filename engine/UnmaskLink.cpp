#include "engine/UnmaskLink.h"

void UnmaskLink::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    outBands.prepare (sampleRate);
    ducker.prepare (sampleRate);
    targetPublishSeen = -1;
    samplesSinceTargetPublish = 0;
}

bool UnmaskLink::readTarget (const UnmaskSlot& slot, int numSamples, float* targetDb) noexcept
{
    // A target that stopped publishing (its host stopped processing it) counts as gone after a
    // quarter second. The count stops at that limit, so a target that stays silent for days
    // never wraps around into looking live again.
    const int staleAfter = (int) (0.25 * sampleRate);
    const int published = slot.publishCount.load();
    if (published == targetPublishSeen)
        samplesSinceTargetPublish = samplesSinceTargetPublish >= staleAfter - numSamples
                                        ? staleAfter
                                        : samplesSinceTargetPublish + numSamples;
    else
    {
        targetPublishSeen = published;
        samplesSinceTargetPublish = 0;
    }

    const bool live = slot.used.load() && slot.generation.load() == targetGeneration.load()
                      && samplesSinceTargetPublish < staleAfter;

    if (live)
        for (int b = 0; b < numBands; ++b)
            targetDb[b] = slot.bandDb[b].load();

    return live;
}

void UnmaskLink::duck (float* left, float* right, int numSamples, const float* targetDb,
                       const um::Settings& settings, bool enabled) noexcept
{
    ducker.process (left, right, numSamples, targetDb, settings, enabled);
}

void UnmaskLink::clear() noexcept
{
    ducker.clear();
}

void UnmaskLink::publish (UnmaskSlot& slot, const float* left, const float* right, int numSamples) noexcept
{
    // Sixteen band-passes per sample are most of an idle instance's cost, so the levels are measured
    // only while some instance follows this one. When following starts the envelopes begin from
    // silence and rise with their 5 ms attack: on a steady tone within about a dB of the true level
    // after 20 ms and a quarter dB after 50 ms (the attack acts only near the waveform's peaks).
    // A follower that has just picked its target starts its own measurement from silence too, so
    // the two sides rise together; its cuts are smoothed over at least 5 ms more. Unwatched, the
    // slot reads -120 dB. The count is raised every slice either way, so a follower sees this
    // instance as live exactly as before.
    if (slot.watchers.load (std::memory_order_relaxed) > 0)
    {
        if (! outBands.active)
            outBands.clear();
        outBands.active = true;
        outBands.process (left, right, numSamples);
        for (int b = 0; b < ch::BandEnvelopes::numBands; ++b)
            slot.bandDb[b].store (outBands.levelDb (b));
    }
    else if (outBands.active)
    {
        outBands.active = false;
        for (auto& level : slot.bandDb)
            level.store (kFloorDb);
    }

    slot.publishCount.fetch_add (1);
}
