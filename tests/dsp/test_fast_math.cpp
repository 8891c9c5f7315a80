#include "engine/dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace
{
/** Error in units of the double ulp of the reference, computed in long double. */
double ulpsOff (double got, long double want)
{
    const double w = (double) want;
    const double ulp = std::nextafter (std::fabs (w), INFINITY) - std::fabs (w);
    return (double) (std::fabs ((long double) got - want) / (long double) ulp);
}

struct Range
{
    double lo, hi;
};
} // namespace

TEST (FastMath, Exp2WithinAFewDoubleUlpsOverTheRangesTheChainUses)
{
    // Gains in dB as log2 factors, the full usable range and the integer points where the
    // reduction switches exponent.
    const Range ranges[] = { { -0.5, 0.5 }, { -20.0, 20.0 }, { -1000.0, 1000.0 } };
    std::mt19937_64 rng (7);
    for (const auto& r : ranges)
    {
        std::uniform_real_distribution<double> d (r.lo, r.hi);
        double worst = 0.0;
        for (int i = 0; i < 200000; ++i)
        {
            const double x = d (rng);
            worst = std::max (worst, ulpsOff (fastmath::exp2 (x), std::exp2 ((long double) x)));
        }
        EXPECT_LT (worst, 4.0) << "range " << r.lo << ".." << r.hi;
    }
    for (int k = -60; k <= 60; ++k)
        EXPECT_EQ (fastmath::exp2 ((double) k), std::ldexp (1.0, k)) << k;
}

TEST (FastMath, Exp2LimitsOutOfRangeAndNaNArguments)
{
    EXPECT_EQ (fastmath::exp2 (5000.0), std::ldexp (1.0, 1020));
    EXPECT_EQ (fastmath::exp2 (-5000.0), std::ldexp (1.0, -1020));
    EXPECT_EQ (fastmath::exp2 (HUGE_VAL), std::ldexp (1.0, 1020));
    EXPECT_EQ (fastmath::exp2 (std::nan ("")), std::ldexp (1.0, -1020));
}

TEST (FastMath, Log2WithinAFewDoubleUlpsFromTinyToHuge)
{
    // Log-uniform over the normal range, then close around 1 where the result is small
    // and an absolute error would show as a large relative one.
    std::mt19937_64 rng (11);
    std::uniform_real_distribution<double> exponent (-1020.0, 1020.0), nearOne (0.5, 2.0);
    double worst = 0.0, worstNearOne = 0.0;
    for (int i = 0; i < 200000; ++i)
    {
        const double x = std::exp2 (exponent (rng));
        worst = std::max (worst, ulpsOff (fastmath::log2 (x), std::log2 ((long double) x)));
        const double y = nearOne (rng);
        if (y != 1.0)
            worstNearOne = std::max (worstNearOne, ulpsOff (fastmath::log2 (y), std::log2 ((long double) y)));
    }
    EXPECT_LT (worst, 4.0);
    EXPECT_LT (worstNearOne, 8.0);
    for (int k = -1022; k <= 1023; ++k)
        EXPECT_EQ (fastmath::log2 (std::ldexp (1.0, k)), (double) k) << k;
}

TEST (FastMath, Log2ToFloatFarWithinAFloatUlpForEveryFloat)
{
    // Arguments that are floats, as the callers pass them: every mantissa where the result is
    // smallest (around 1, so an absolute error would show as a large relative one), then every
    // float exponent, subnormals included, with a stride through the mantissas.
    struct Sweep
    {
        int firstExponent, lastExponent;
        std::uint32_t stride;
    };
    const Sweep sweeps[] = { { 0, 0, 1 }, { -1, -1, 1 }, { -149, 127, 4099 } };
    for (const auto& sweep : sweeps)
    {
        double worst = 0.0;
        long roundedDifferently = 0, count = 0;
        for (int ex = sweep.firstExponent; ex <= sweep.lastExponent; ++ex)
            for (std::uint32_t mantissa = 0; mantissa < (1u << 23); mantissa += sweep.stride)
            {
                const float q = std::ldexp (1.0f + (float) mantissa / 8388608.0f, ex);
                if (q == 0.0f)
                    continue;
                const long double want = std::log2 ((long double) q);
                const double got = fastmath::log2ToFloat ((double) q);
                const float wantFloat = (float) want;
                const float ulp = std::nextafter (std::fabs (wantFloat), INFINITY) - std::fabs (wantFloat);
                worst = std::max (worst, (double) (std::fabs ((long double) got - want) / (long double) ulp));
                roundedDifferently += (float) got != wantFloat ? 1 : 0;
                ++count;
            }
        EXPECT_LT (worst, 1.0e-5) << sweep.firstExponent;
        EXPECT_LE (roundedDifferently * 100000, count) << sweep.firstExponent; // at most 1e-5 of them
    }
    for (int k = -149; k <= 127; ++k)
        EXPECT_EQ (fastmath::log2ToFloat (std::ldexp (1.0, k)), (double) k) << k;
}
