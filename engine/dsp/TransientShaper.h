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

    /** Follower and smoothing coefficients for 0.5, 25, 80, 40, 350 and 1 ms, in this order. */
    double coeff[6] {};
    double fastAttackEnv = 0.0;  // 0.5 ms attack, 80 ms release
    double slowAttackEnv = 0.0;  // 25 ms attack, 80 ms release
    double fastReleaseEnv = 0.0; // 0.5 ms attack, 40 ms release
    double slowReleaseEnv = 0.0; // 0.5 ms attack, 350 ms release
    double gainDb = 0.0;

    /** Longer calls run in pieces of this length through the block arrays below. */
    static constexpr int kBlock = 512;

private:
    // Per-sample values between the passes of one piece: the serial recursions write them, the
    // vector passes read them.
    alignas (64) double envBlock[4][kBlock] {}; // the four followers, in the order above
    alignas (64) double targetBlock[kBlock] {}; // the target in dB, then the smoothed gain
};
} // namespace ch
