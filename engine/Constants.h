#pragma once

// Sizes and floors that several parts of the engine (and the views) must agree on.

/** Every level, meter and loudness reads at least this (dB, LUFS); also "nothing measured yet". */
inline constexpr float kFloorDb = -120.0f;

/** A third-octave band that was not measured (at or above 0.45 of the rate, or nothing summed). */
inline constexpr float kUnmeasuredDb = -140.0f;

inline constexpr int kEqBands = 8;
static_assert ((kEqBands & (kEqBands - 1)) == 0, "the views wrap a band index into range with & (kEqBands - 1)");
inline constexpr int kUnmaskBands = 16;
inline constexpr int kThirdOctaveBands = 31;

inline constexpr double kSqrt2 = 1.4142135623730951;

/** The track measurement's histogram of 10 ms block levels: half-dB bins from -110 dB. */
inline constexpr int kLevelBins = 240;

/** The bin of a block level. Clamped as a double, since an infinite level (an overflowing input
    stage) must not reach the integer conversion. */
inline int levelBin (double levelDb) noexcept
{
    const double b = (levelDb + 110.0) * 2.0;
    if (! (b > 0.0))
        return 0;
    return b < (double) (kLevelBins - 1) ? (int) b : kLevelBins - 1;
}

/** The level at the middle of a bin. */
inline constexpr double levelBinCentreDb (int bin) noexcept
{
    return ((double) bin + 0.5) * 0.5 - 110.0;
}
