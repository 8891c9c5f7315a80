#include "engine/dsp/TransientShaper.h"

#include <cmath>

namespace ch
{
namespace
{
constexpr double kTimesMs[6] = { 0.5, 25.0, 80.0, 40.0, 350.0, 1.0 };
constexpr double kLimitDb = 18.0;
// 20 · log10 (x) = kAmplitudeToDb · log2 (x); 10^(0.05 · x) = exp2 (kDbToLog2 · x).
constexpr double kAmplitudeToDb = 6.02059991327962;
constexpr float kDbToLog2 = 0.166096404744368f;

inline void follow (double& e, double x, double attackCoeff, double releaseCoeff) noexcept
{
    e = x + (e - x) * (x > e ? attackCoeff : releaseCoeff);
}

inline bool finite (double x) noexcept { return std::isfinite (x); }
} // namespace

void TransientShaper::prepare (double rate) noexcept
{
    for (int i = 0; i < 6; ++i)
        coeff[i] = std::exp (-1.0 / (kTimesMs[i] * 0.001 * rate));
    reset();
}

void TransientShaper::reset() noexcept
{
    fastAttackEnv = slowAttackEnv = fastReleaseEnv = slowReleaseEnv = 0.0;
    gainDb = 0.0;
}

float TransientShaper::process (float* left, float* right, int numSamples, float attackPct, float sustainPct) noexcept
{
    const double a = (double) attackPct / 100.0;
    const double s = (double) sustainPct / 100.0;
    const double attackScale = kAmplitudeToDb * a;
    const double sustainScale = 0.7 * kAmplitudeToDb * s;
    const bool useAttack = attackScale != 0.0;
    const bool useSustain = sustainScale != 0.0;

    // Followers and the gain feed on themselves: one that went non-finite would stay so for good.
    if (! (finite (fastAttackEnv) && finite (slowAttackEnv) && finite (fastReleaseEnv) && finite (slowReleaseEnv)
           && finite (gainDb)))
        reset();

    const double cFast = coeff[0], cSlow = coeff[1], cHit = coeff[2], cShort = coeff[3], cLong = coeff[4],
                 cSmooth = coeff[5];
    double meter = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const double l = std::abs ((double) left[i]);
        const double r = right != nullptr ? std::abs ((double) right[i]) : 0.0;
        const double x = l > r ? l : r;

        follow (fastAttackEnv, x, cFast, cHit);
        follow (slowAttackEnv, x, cSlow, cHit);
        follow (fastReleaseEnv, x, cFast, cShort);
        follow (slowReleaseEnv, x, cFast, cLong);

        // Amounts at 0 skip their term, so the target is exactly 0 dB and the gain exactly 1.
        double t = 0.0;
        if (useAttack)
            t += attackScale * (double) std::log2 ((float) ((fastAttackEnv + 1e-9) / (slowAttackEnv + 1e-9)));
        if (useSustain)
            t += sustainScale * (double) std::log2 ((float) ((slowReleaseEnv + 1e-9) / (fastReleaseEnv + 1e-9)));

        // Written so that a NaN lands on 0 dB instead of passing.
        t = t >= -kLimitDb ? (t <= kLimitDb ? t : kLimitDb) : (t < -kLimitDb ? -kLimitDb : 0.0);

        gainDb = t + (gainDb - t) * cSmooth;

        const float g = std::exp2 (kDbToLog2 * (float) gainDb);
        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;

        if (std::abs (gainDb) > std::abs (meter))
            meter = gainDb;
    }

    return (float) meter;
}
} // namespace ch
