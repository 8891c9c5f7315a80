#pragma once

#include <atomic>

/** The 35 values an instance measures while the mix assistant listens:
    0 integrated loudness (LUFS), 1 gated seconds, 2 peak (dB), 3 RMS (dB), 4..34 third-octave bands (dB). */
struct MixAnalysis
{
    static constexpr int size = 35;
    std::atomic<float> values[size];

    MixAnalysis() noexcept
    {
        values[0] = -120.0f;
        values[1] = 0.0f;
        values[2] = -120.0f;
        values[3] = -120.0f;
        for (int i = 4; i < size; ++i)
            values[i] = -140.0f;
    }

    std::atomic<float>& operator[] (int i) noexcept { return values[i]; }
    const std::atomic<float>& operator[] (int i) const noexcept { return values[i]; }

    void copyTo (float* out) const noexcept
    {
        for (int i = 0; i < size; ++i)
            out[i] = values[i].load();
    }
};
