#include "engine/dsp/TransientShaper.h"
#include "engine/dsp/CpuLevels.h"

#include "engine/dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The passes over the block arrays are built for x86-64-v4 and x86-64-v3 (eight and four doubles
// a vector, with FMA) and for the baseline.
#define ZARNHOLT_TRANSIENT_BUILDS(name, body) \
    ZARNHOLT_BUILDS (name, ZARNHOLT_FLATTEN, "arch=x86-64-v4", "arch=x86-64-v3", body)

namespace ch
{
namespace
{
constexpr double kTimesMs[6] = { 0.5, 25.0, 80.0, 40.0, 350.0, 1.0 };
constexpr double kLimitDb = 18.0;
// 20 · log10 (x) = kAmplitudeToDb · log2 (x); 10^(0.05 · x) = exp2 (kDbToLog2 · x).
constexpr double kAmplitudeToDb = 6.02059991327962;
constexpr float kDbToLog2 = 0.166096404744368f;

inline bool finite (double x) noexcept { return std::isfinite (x); }

/** The four followers side by side in the lanes of one vector. */
typedef double Four __attribute__ ((vector_size (32)));
typedef long long Bits __attribute__ ((vector_size (32)));

struct Setup
{
    Four attack, release;         // follower coefficients by lane
    Four attackRest, releaseRest; // 1 - each
    double smooth, smoothRest;    // gain smoothing and 1 - it
    double attackScale, sustainScale;
};

struct Run
{
    Four env;
    double gainDb;
    double meter, meterMagnitude;
};

/** The followers, one sample at a time, on the held peak of the louder channel's magnitude: each
    picks attack or release and moves as c · e + (1 - c) · x, so that its recursion is one
    multiply-add and a pick long. The peak's own recursion, a running largest value, runs beside it.
    A NaN sample is passed over by the largest values. */
template <bool stereo>
inline void follow (const float* left, const float* right, int n, const Setup& k, Run& r,
                    TransientShaper::PeakHold& peak, double (*env)[TransientShaper::kBlock]) noexcept
{
    Four e = r.env;
    for (int i = 0; i < n;)
    {
        const int end = i + std::min (n - i, peak.length - peak.filled);
        const double held = peak.held;
        double running = peak.running;
        for (int j = i; j < end; ++j)
        {
            const double l = std::abs ((double) left[j]);
            const double rt = stereo ? std::abs ((double) right[j]) : 0.0;
            const double xv = l > rt ? l : rt;
            running = std::max (running, xv);
            const double p = std::max (held, running);
            const Four x = { p, p, p, p };
            const Four rising = k.attack * e + k.attackRest * x;
            const Four falling = k.release * e + k.releaseRest * x;
            e = x > e ? rising : falling;
            env[0][j] = e[0];
            env[1][j] = e[1];
            env[2][j] = e[2];
            env[3][j] = e[3];
        }
        peak.filled += end - i;
        peak.running = running;
        i = end;

        if (peak.filled == peak.length)
        {
            // The stretch is complete and replaces the oldest. The largest of the others was taken
            // at the last completion, so the new hold waits on one comparison only.
            peak.stretches[peak.next] = running;
            peak.held = std::max (peak.others, running);
            peak.running = 0.0;
            peak.filled = 0;
            peak.next = peak.next + 1 < TransientShaper::kPeakStretches ? peak.next + 1 : 0;

            // The largest of those that stay at the next completion, while that stretch runs.
            double others = 0.0;
            for (int m = 0; m < TransientShaper::kPeakStretches; ++m)
                others = std::max (others, m != peak.next ? peak.stretches[m] : 0.0);
            peak.others = others;
        }
    }
    r.env = e;
}

/** log2 of a ratio rounded to float, rounded to float itself, as log2f of the float gave it;
    a NaN stays a NaN. */
inline double log2OfFloat (double ratio) noexcept
{
    const float q = (float) ratio;
    const float lg = (float) fastmath::log2ToFloat ((double) q);
    return (double) (q == q ? lg : q);
}

/** The target in dB from the followers, no recursion: runs in vectors. Holds (1 - c) · target
    for the smoothing. */
inline void target (double (*env)[TransientShaper::kBlock], double* __restrict out, int n, const Setup& k) noexcept
{
    const double* __restrict fastAttack = env[0];
    const double* __restrict slowAttack = env[1];
    const double* __restrict fastRelease = env[2];
    const double* __restrict slowRelease = env[3];
    const double attackScale = k.attackScale, sustainScale = k.sustainScale, rest = k.smoothRest;
    for (int i = 0; i < n; ++i)
    {
        // An amount at 0 scales its (finite) term to a zero, which leaves the sum as it is: the
        // target is exactly 0 dB with both at 0, and the gain exactly 1.
        const double a = attackScale * log2OfFloat ((fastAttack[i] + 1e-9) / (slowAttack[i] + 1e-9));
        const double s = sustainScale * log2OfFloat ((slowRelease[i] + 1e-9) / (fastRelease[i] + 1e-9));
        double t = 0.0 + a + s;

        // Written so that a NaN lands on 0 dB instead of passing.
        const double below = t < -kLimitDb ? -kLimitDb : 0.0;
        const double within = t <= kLimitDb ? t : kLimitDb;
        t = t >= -kLimitDb ? within : below;
        out[i] = rest * t;
    }
}

/** The smoothed gain, serial: g = c · g + (1 - c) · t, advanced two samples a step as
    g[i + 1] = c² · g[i - 1] + (c · v[i] + v[i + 1]), so that the recursion waits on one multiply-add
    every two samples; g[i] hangs off the same previous value. */
inline void smooth (double* values, int n, const Setup& k, Run& r) noexcept
{
    double g = r.gainDb;
    const double c = k.smooth, c2 = c * c;
    int i = 0;
    for (; i + 1 < n; i += 2)
    {
        const double v0 = values[i], v1 = values[i + 1];
        const double first = c * g + v0;
        g = c2 * g + (c * v0 + v1);
        values[i] = first;
        values[i + 1] = g;
    }
    if (i < n)
    {
        g = c * g + values[i];
        values[i] = g;
    }
    r.gainDb = g;
}

/** The meter keeps the gain of largest magnitude (the first of equal ones) once it beats the
    magnitude held so far. Apart from the smoothing, as a largest magnitude that runs in vectors
    and a search for its first place: inside the serial loop the comparisons made a chain of
    their own, longer than the smoothing's. */
inline void meter (const double* __restrict values, int n, Run& r) noexcept
{
    // Four lanes, two vectors of them in flight: a single running largest would be as much a
    // chain as the one this pass takes out of the smoothing.
    const Four zero = { 0.0, 0.0, 0.0, 0.0 };
    Four lanesA = zero, lanesB = zero;
    const Four sign = { -0.0, -0.0, -0.0, -0.0 };
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        Four a, b;
        std::memcpy (&a, values + i, sizeof a);
        std::memcpy (&b, values + i + 4, sizeof b);
        a = (Four) ((Bits) a & ~(Bits) sign);
        b = (Four) ((Bits) b & ~(Bits) sign);
        lanesA = a > lanesA ? a : lanesA;
        lanesB = b > lanesB ? b : lanesB;
    }
    double largest = r.meterMagnitude;
    for (int lane = 0; lane < 4; ++lane)
    {
        largest = lanesA[lane] > largest ? lanesA[lane] : largest;
        largest = lanesB[lane] > largest ? lanesB[lane] : largest;
    }
    for (; i < n; ++i)
    {
        const double a = std::abs (values[i]);
        largest = a > largest ? a : largest;
    }
    if (! (largest > r.meterMagnitude))
        return;
    for (int j = 0; j < n; ++j)
        if (std::abs (values[j]) == largest)
        {
            r.meter = values[j];
            r.meterMagnitude = largest;
            return;
        }
}

/** The gain applied, no recursion: runs in vectors. */
template <bool stereo>
inline void apply (float* __restrict left, float* __restrict right, const double* __restrict gains, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float g = (float) fastmath::exp2 ((double) (kDbToLog2 * (float) gains[i]));
        left[i] *= g;
        if (stereo)
            right[i] *= g;
    }
}

template <bool stereo>
inline void runPiece (float* left, float* right, int n, const Setup& setup, Run& run,
                      TransientShaper::PeakHold& peak, double (*env)[TransientShaper::kBlock],
                      double* values) noexcept
{
    // Local copies, so that the compiler keeps them in registers across the stores.
    const Setup k = setup;
    Run r = run;
    follow<stereo> (left, right, n, k, r, peak, env);
    target (env, values, n, k);
    smooth (values, n, k, r);
    meter (values, n, r);
    apply<stereo> (left, right, values, n);
    run = r;
}

ZARNHOLT_ALWAYS_INLINE void stereoPiece (float* left, float* right, int n, const Setup& k, Run& r,
                                         TransientShaper::PeakHold& peak, double (*env)[TransientShaper::kBlock],
                                         double* values) noexcept
{
    runPiece<true> (left, right, n, k, r, peak, env, values);
}

ZARNHOLT_ALWAYS_INLINE void monoPiece (float* left, int n, const Setup& k, Run& r, TransientShaper::PeakHold& peak,
                                       double (*env)[TransientShaper::kBlock], double* values) noexcept
{
    runPiece<false> (left, nullptr, n, k, r, peak, env, values);
}

ZARNHOLT_TRANSIENT_BUILDS (runStereo, stereoPiece)
ZARNHOLT_TRANSIENT_BUILDS (runMono, monoPiece)
} // namespace

void TransientShaper::prepare (double rate) noexcept
{
    for (int i = 0; i < 6; ++i)
        coeff[i] = std::exp (-1.0 / (kTimesMs[i] * 0.001 * rate));
    peak.length = std::max (1, (int) std::ceil (0.0005 * rate));
    reset();
}

void TransientShaper::reset() noexcept
{
    fastAttackEnv = slowAttackEnv = fastReleaseEnv = slowReleaseEnv = 0.0;
    gainDb = 0.0;
    for (auto& v : peak.stretches)
        v = 0.0;
    peak.held = peak.others = peak.running = 0.0;
    peak.filled = peak.next = 0;
}

float TransientShaper::process (float* left, float* right, int numSamples, float attackPct, float sustainPct) noexcept
{
    const double a = (double) attackPct / 100.0;
    const double s = (double) sustainPct / 100.0;

    // Followers and the gain feed on themselves: one that went non-finite would stay so for good.
    if (! (finite (fastAttackEnv) && finite (slowAttackEnv) && finite (fastReleaseEnv) && finite (slowReleaseEnv)
           && finite (gainDb) && finite (peak.held) && finite (peak.others) && finite (peak.running)))
        reset();

    const double cFast = coeff[0], cSlow = coeff[1], cHit = coeff[2], cShort = coeff[3], cLong = coeff[4];
    Setup k;
    k.attack = Four { cFast, cSlow, cFast, cFast };
    k.release = Four { cHit, cHit, cShort, cLong };
    k.attackRest = 1.0 - k.attack;
    k.releaseRest = 1.0 - k.release;
    k.smooth = coeff[5];
    k.smoothRest = 1.0 - coeff[5];
    k.attackScale = kAmplitudeToDb * a;
    k.sustainScale = 0.7 * kAmplitudeToDb * s;

    Run r;
    r.env = Four { fastAttackEnv, slowAttackEnv, fastReleaseEnv, slowReleaseEnv };
    r.gainDb = gainDb;
    r.meter = 0.0;
    r.meterMagnitude = 0.0;

    for (int start = 0; start < numSamples; start += kBlock)
    {
        const int n = std::min (kBlock, numSamples - start);
        if (right != nullptr)
            runStereo (left + start, right + start, n, k, r, peak, envBlock, targetBlock);
        else
            runMono (left + start, n, k, r, peak, envBlock, targetBlock);
    }

    fastAttackEnv = r.env[0];
    slowAttackEnv = r.env[1];
    fastReleaseEnv = r.env[2];
    slowReleaseEnv = r.env[3];
    gainDb = r.gainDb;
    return (float) r.meter;
}
} // namespace ch
