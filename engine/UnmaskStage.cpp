#include "engine/VelkProcessor.h"

#include <algorithm>

namespace
{
inline float value (const std::atomic<float>* p) noexcept { return p->load (std::memory_order_relaxed); }
} // namespace

void VelkProcessor::prepareUnmask()
{
    outBands.prepare (sampleRate);
    ducker.prepare (sampleRate);
    targetPublishSeen = -1;
    samplesSinceTargetPublish = 0;
}

void VelkProcessor::runUnmaskStage (float* left, float* right, int numSamples)
{
    constexpr int numBands = um::Ducker::numBands;
    const int slotIndex = targetSlot.load();

    if (slotIndex < 0)
    {
        ducker.clear();
        unmaskLive.exchange (false);
        for (auto& g : unmaskGainDb)
            g.exchange (0.0f);
        return;
    }

    auto& slot = mix::Registry::get().slots[std::min (slotIndex, mix::Registry::numSlots - 1)];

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

    float target[numBands];
    if (live)
        for (int b = 0; b < numBands; ++b)
            target[b] = slot.bandDb[b].load();

    unmaskLive.exchange (live);

    const auto& pp = *paramPointers;
    um::Settings settings;
    settings.amount = value (pp.unmaskAmount);
    settings.sensitivity = value (pp.unmaskSens) / 100.0f;
    settings.speed = value (pp.unmaskSpeed);
    settings.low = value (pp.unmaskLow);
    settings.high = value (pp.unmaskHigh);
    settings.outGain = value (pp.outGain);

    ducker.process (left, right, numSamples, live ? target : nullptr, settings, value (pp.unmaskOn) > 0.5f);

    for (int b = 0; b < numBands; ++b)
    {
        unmaskOwnDb[b].exchange (ducker.ownDb[b]);
        unmaskTargetDb[b].exchange (live ? target[b] : -120.0f);
        unmaskGainDb[b].exchange (ducker.wantDb[b]);
    }
}

void VelkProcessor::publishOutputBands (const float* left, const float* right, int numSamples)
{
    if (ownSlot < 0)
        return;

    auto& slot = mix::Registry::get().slots[std::min (std::max (ownSlot, 0), mix::Registry::numSlots - 1)];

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
            level.store (-120.0f);
    }

    slot.publishCount.fetch_add (1);
}
