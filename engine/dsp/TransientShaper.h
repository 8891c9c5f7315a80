#pragma once

namespace ch
{
/** Transient shaper from fast and slow envelope followers on the louder channel. */
class TransientShaper
{
public:
    void prepare (double sampleRate) noexcept;

    /** Switched off: followers and gain back to zero. */
    void reset() noexcept;

    /** Amounts in percent (-100..100); returns the meter: the gain of largest magnitude in dB. */
    float process (float* left, float* right, int numSamples, float attackPct, float sustainPct) noexcept;

    double gainDb = 0.0;
};
} // namespace ch
