#include "engine/dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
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
