#pragma once

#include "engine/Constants.h"

#include <cstdint>
#include <cstring>

/** exp2 and log2 in double precision as branch-free arithmetic, so that loops over a block of
    samples vectorise (the libm calls keep such loops scalar). Their error is a few double ulps,
    far below a float ulp of anything the chain computes from them. */
namespace fastmath
{
namespace detail
{
inline std::uint64_t bitsOf (double x) noexcept
{
    std::uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

inline double fromBits (std::uint64_t b) noexcept
{
    double x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}

/** c[0] x^(N-1) + ... + c[N-1], by Horner's rule. */
template <int N>
inline double horner (double x, const double (&c)[N]) noexcept
{
    double p = c[0];
    for (int i = 1; i < N; ++i)
        p = p * x + c[i];
    return p;
}
/** x = 2^e · m with m in sqrt(0.5)..sqrt(2), centred on 1 so that the series for log2 (m)
    converge fast; for a positive, finite, normal x. */
inline void split (double x, double& e, double& m) noexcept
{
    const std::uint64_t b = bitsOf (x);
    // The biased exponent (the sign bit is 0) placed in the mantissa of 2^52 turns into a double
    // without an integer conversion, which would not vectorise.
    constexpr double twoTo52 = 4503599627370496.0;
    e = fromBits ((b >> 52) | 0x4330000000000000u) - (twoTo52 + 1023.0);
    m = fromBits ((b & 0x000fffffffffffffu) | 0x3ff0000000000000u); // 1 <= m < 2

    const bool high = m > kSqrt2;
    m = high ? m * 0.5 : m;
    e = high ? e + 1.0 : e;
}
} // namespace detail

/** 2^x. Arguments beyond ±1020 are limited there (0 and infinity are never reached); a NaN gives
    2^-1020, which keeps a NaN from travelling on. */
inline double exp2 (double x) noexcept
{
    x = x > -1020.0 ? x : -1020.0; // also catches a NaN
    x = x < 1020.0 ? x : 1020.0;

    // Adding 1.5 · 2^52 rounds to the nearest integer and leaves it in the low mantissa bits.
    constexpr double shifter = 6755399441055744.0;
    const double shifted = x + shifter;
    const double n = shifted - shifter;
    const double f = (x - n) * 0.69314718055994530942; // |f| <= ln 2 / 2

    // Taylor series of e^f to degree 13: the remainder is below 1e-17 relative.
    static constexpr double taylor[] = { 1.0 / 6227020800.0, 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0,
                                         1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0,
                                         1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0 };
    const double p = detail::horner (f, taylor);

    // The low bits of the shifted value are n in two's complement; moved into the exponent field,
    // everything above them falls off the top.
    const std::uint64_t scale = (detail::bitsOf (shifted) + 1023u) << 52;
    return p * detail::fromBits (scale);
}

/** log2 (x) for a positive, finite, normal x (callers keep their arguments away from 0). */
inline double log2 (double x) noexcept
{
    double e, m;
    detail::split (x, e, m);

    // ln m = 2 atanh (s) with s = (m - 1) / (m + 1), |s| <= 0.1716: odd series to s^21.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    static constexpr double series[] = { 1.0 / 21.0, 1.0 / 19.0, 1.0 / 17.0, 1.0 / 15.0, 1.0 / 13.0, 1.0 / 11.0,
                                         1.0 / 9.0, 1.0 / 7.0, 1.0 / 5.0, 1.0 / 3.0, 1.0 };
    const double p = detail::horner (s2, series);

    constexpr double twoOverLn2 = 2.8853900817779268; // 2 / ln 2
    return e + twoOverLn2 * s * p;
}

/** log2 (x) for a positive, finite x, without a division, for results that are rounded to float:
    its error is about 1e-14 relative (far below a float ulp, though not a double one), so the
    rounded result is that of log2f except where the exact value lies within that distance of a
    rounding boundary between two floats. */
inline double log2ToFloat (double x) noexcept
{
    double e, m;
    detail::split (x, e, m);

    // log2 (1 + t) = t · P (t) for t = m - 1 (exact) in sqrt(0.5) - 1 .. sqrt(2) - 1: P of degree 16,
    // interpolated at the Chebyshev points of that interval (error 1.3e-14 relative). The factor t
    // keeps the error relative however close m is to 1.
    static constexpr double poly[] = { 0.05121935584898476, -0.10725845712699396, 0.11265494808769237,
                                       -0.10352015620797361, 0.10857264352677319, -0.11986979223868179,
                                       0.1313238799673856, -0.14430411581312902, 0.16029304769136193,
                                       -0.1803353701249133, 0.20609941956995803, -0.24044920526979943,
                                       0.2885390069301937, -0.36067375993511086, 0.4808983469677407,
                                       -0.7213475204452209, 1.44269504088896 };
    const double t = m - 1.0;
    return e + t * detail::horner (t, poly);
}
} // namespace fastmath
