#pragma once

#include "engine/Constants.h"

#include <atomic>

/** What an instance measured in the last mix listening period. The audio thread writes each value
    as it publishes; any thread reads them, each on its own. */
struct MixAnalysis
{
    /** The same values as plain numbers: a copy, or an input made up by hand. Zero until filled. */
    struct Values
    {
        float integratedLufs = 0.0f;
        float gatedSeconds = 0.0f; // seconds of gated (loud enough) signal
        float peakDb = 0.0f;
        float rmsDb = 0.0f;
        float bandDb[kThirdOctaveBands] {}; // third-octave band levels
    };

    std::atomic<float> integratedLufs { kFloorDb };
    std::atomic<float> gatedSeconds { 0.0f };
    std::atomic<float> peakDb { kFloorDb };
    std::atomic<float> rmsDb { kFloorDb };
    std::atomic<float> bandDb[kThirdOctaveBands];

    MixAnalysis() noexcept
    {
        for (auto& b : bandDb)
            b.store (kUnmeasuredDb);
    }

    Values load() const noexcept
    {
        Values v;
        v.integratedLufs = integratedLufs.load();
        v.gatedSeconds = gatedSeconds.load();
        v.peakDb = peakDb.load();
        v.rmsDb = rmsDb.load();
        for (int i = 0; i < kThirdOctaveBands; ++i)
            v.bandDb[i] = bandDb[i].load();
        return v;
    }
};
