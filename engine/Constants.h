#pragma once

// Sizes and floors that several parts of the engine (and the views) must agree on.

/** Every level, meter and loudness reads at least this (dB, LUFS); also "nothing measured yet". */
inline constexpr float kFloorDb = -120.0f;

/** A third-octave band that was not measured (at or above 0.45 of the rate, or nothing summed). */
inline constexpr float kUnmeasuredDb = -140.0f;

inline constexpr int kEqBands = 8;
inline constexpr int kUnmaskBands = 16;
inline constexpr int kThirdOctaveBands = 31;

inline constexpr double kSqrt2 = 1.4142135623730951;
