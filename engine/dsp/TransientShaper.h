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

    /** Amounts in percent (-100..100); returns the meter: the gain of largest magnitude in dB.
        Each sample comes back multiplied by the gain in force at it. Runs on its own as well, at
        any rate prepared (one mono buffer: right null), for a view that shows what it does. */
    float process (float* left, float* right, int numSamples, float attackPct, float sustainPct) noexcept;

    /** Follower and smoothing coefficients for 0.5, 25, 80, 40, 350 and 1 ms, in this order. */
    double coeff[6] {};

    /** The followers read the largest magnitude of the last 6 to 7 ms (twelve whole stretches of
        0.5 ms, rounded up to whole samples, and the one under way), not the magnitude itself. A rectified tone dips between
        its peaks, and followers of different attack settle at different levels on such a ripple:
        on the raw magnitude a steady sine kept a lasting gain of about 2 dB at full amount. Held
        over 6 ms, the dips of a tone from 50 Hz up are gone, or too short to move the followers
        by more than a tenth of a dB, so a steady tone comes back to 0 dB; a hit rises as fast
        as before, and its decay reaches the followers about 6 ms later. */
    static constexpr int kPeakStretches = 12;
    struct PeakHold
    {
        double stretches[kPeakStretches] {}; // the largest magnitude of each of the last stretches
        double held = 0.0;                   // the largest of them
        double others = 0.0;                 // the largest of them but the next to be replaced
        double running = 0.0;                // the largest magnitude of the stretch under way
        int filled = 0;                      // samples of the stretch under way
        int next = 0;                        // the entry the stretch under way replaces
        int length = 1;                      // samples per stretch: 0.5 ms, rounded up
    };
    PeakHold peak;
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
