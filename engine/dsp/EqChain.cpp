#include "engine/dsp/EqBand.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The kernels below must round every product and sum on its own, exactly as the single-band
// kernels do, whichever instruction set a clone is built for.
#ifdef __clang__
  #pragma STDC FP_CONTRACT OFF
#endif

#if defined(__x86_64__) && defined(__has_attribute)
  #if __has_attribute(target_clones)
    #define ZARNHOLT_EQ_CLONES __attribute__ ((target_clones ("avx2", "default")))
  #endif
#endif
#ifndef ZARNHOLT_EQ_CLONES
  #define ZARNHOLT_EQ_CLONES
#endif

namespace ch
{
namespace
{
constexpr int kSub = EqBand::kSubBlock;
constexpr int kMaxBands = 8;
constexpr int kUnitsPerBand = 10; // two channels of up to four sections, and two detector filters
constexpr int kMaxUnits = kMaxBands * kUnitsPerBand;
constexpr int kWidth = 4;         // lanes per vector: as wide as AVX2 computes in one go
constexpr int kPad = kWidth;      // room in front of a row, so that unit u - 1 of unit 0 can be read
constexpr int kStride = kPad + kMaxUnits;
constexpr int kMaxLag = 3;
constexpr int kRows = kSub + kMaxLag + 1; // row 0 holds the step before the first

/** One state-variable section per unit, on one channel of one band, for one sub-block each.

    Within a band's channel the units are its sections in order; section k runs one step behind
    section k - 1 and takes what that one produced in the step before. The coefficients carry the
    factors 2 and halves of EqBand's own kernels, and the arithmetic is theirs, term by term. */
struct Units
{
    alignas (64) double b1[kMaxUnits], b2[kMaxUnits], b3[kMaxUnits];
    alignas (64) double h0[kMaxUnits], h1[kMaxUnits], h2[kMaxUnits];
    alignas (64) double s1[kMaxUnits], s2[kMaxUnits];
    alignas (64) double lag[kMaxUnits], end[kMaxUnits];
    alignas (64) long long first[kMaxUnits];
    alignas (64) double in[kSub][kStride];
    alignas (64) double out[kRows][kStride];

    // The level followers, one lane per detecting band.
    alignas (64) double level[kSub][kMaxBands];
    alignas (64) double env[kMaxBands], attack[kMaxBands], release[kMaxBands], count[kMaxBands];
};

using V = double __attribute__ ((vector_size (kWidth * sizeof (double))));
using M = long long __attribute__ ((vector_size (kWidth * sizeof (long long))));
// The same vectors at any address of the arrays they are read from and written to.
using VAt = double __attribute__ ((vector_size (kWidth * sizeof (double)), aligned (8), may_alias));
using MAt = long long __attribute__ ((vector_size (kWidth * sizeof (long long)), aligned (8), may_alias));

// Plain expressions rather than helper functions: in the clone without AVX a function taking or
// returning these vectors would have another calling convention.
#define ZH_LOAD(p) (*(const VAt*) (const void*) (p))
#define ZH_LOAD_MASK(p) (*(const MAt*) (const void*) (p))
#define ZH_STORE(p, v) (*(VAt*) (void*) (p) = (v))
#define ZH_SELECT(m, a, b) ((V) (((m) & (M) (a)) | (~(m) & (M) (b))))
#define ZH_SPLAT(x) (V { (x), (x), (x), (x) })
static_assert (kWidth == 4, "ZH_SPLAT fills four lanes");

/** All units over steps steps, then the level followers over followSteps samples. In the steps
    from openFrom to openTo every unit is at work, and no lane needs to keep its state. */
ZARNHOLT_EQ_CLONES
void runUnits (Units& k, int numUnits, int steps, int openFrom, int openTo, int numFollowers, int followSteps) noexcept
{
    // Step by step over all groups of units: the groups of one step do not depend on each other
    // (a group's first lane takes what the last lane of the group below produced in the step
    // before), so their recursions overlap. Within a group the carry moves up one lane in registers.
    for (int j = 0; j < steps; ++j)
    {
        const double* x = k.in[std::min (j, kSub - 1)] + kPad;
        const double* before = k.out[j] + kPad;
        double* after = k.out[j + 1] + kPad;
        const V jv = ZH_SPLAT ((double) j);
        for (int u = 0; u < numUnits; u += kWidth)
        {
            const V b1 = ZH_LOAD (k.b1 + u), b2 = ZH_LOAD (k.b2 + u), b3 = ZH_LOAD (k.b3 + u);
            const V h0 = ZH_LOAD (k.h0 + u), h1 = ZH_LOAD (k.h1 + u), h2 = ZH_LOAD (k.h2 + u);
            const V s1 = ZH_LOAD (k.s1 + u), s2 = ZH_LOAD (k.s2 + u);
            const V carry = __builtin_shufflevector (ZH_SPLAT (before[u - 1]), ZH_LOAD (before + u), 0, 4, 5, 6);
            const V v = ZH_SELECT (ZH_LOAD_MASK (k.first + u), ZH_LOAD (x + u), carry);
            const V d = v - s2;
            const V t = b1 * s1 + b2 * d;
            const V w = (s2 + s2 + b2 * s1) + b3 * d;
            if (j >= openFrom && j < openTo)
            {
                ZH_STORE (k.s1 + u, t - s1);
                ZH_STORE (k.s2 + u, w - s2);
            }
            else
            {
                const M valid = (jv >= ZH_LOAD (k.lag + u)) & (jv < ZH_LOAD (k.end + u));
                ZH_STORE (k.s1 + u, ZH_SELECT (valid, t - s1, s1));
                ZH_STORE (k.s2 + u, ZH_SELECT (valid, w - s2, s2));
            }
            ZH_STORE (after + u, h0 * v + h1 * t + h2 * w);
        }
    }

    for (int f = 0; f < numFollowers; f += kWidth)
    {
        V env = ZH_LOAD (k.env + f);
        const V attack = ZH_LOAD (k.attack + f), release = ZH_LOAD (k.release + f), count = ZH_LOAD (k.count + f);
        for (int i = 0; i < followSteps; ++i)
        {
            const V level = ZH_LOAD (k.level[i] + f);
            const V c = ZH_SELECT (level > env, attack, release);
            const V next = level + (env - level) * c;
            env = ZH_SELECT (ZH_SPLAT ((double) i) < count, next, env);
        }
        ZH_STORE (k.env + f, env);
    }
}

/** How a band's place feeds its filter channels, for stereo or mono input. */
enum class Route { none, left, right, pair, mid, side };

Route filterRoute (int place, bool stereo) noexcept
{
    switch (place)
    {
        case 1: return Route::left;
        case 2: return stereo ? Route::right : Route::none;
        case 3: return stereo ? Route::mid : Route::left;
        case 4: return stereo ? Route::side : Route::none;
        default: return stereo ? Route::pair : Route::left;
    }
}

/** What a band's detector listens to. */
enum class Listen { left, right, pair, mid, side, silence };

Listen detectorRoute (int place, bool stereo) noexcept
{
    switch (place)
    {
        case 0: return stereo ? Listen::pair : Listen::left;
        case 1: return Listen::left;
        case 2: return stereo ? Listen::right : Listen::left;
        case 3: return stereo ? Listen::mid : Listen::left;
        default: return stereo ? Listen::side : Listen::silence;
    }
}

/** A band's part in one round: its slice of samples and the units it was given. */
struct Work
{
    EqBand* band = nullptr;
    float* left = nullptr;
    float* right = nullptr;
    int n = 0;
    Route route = Route::none;
    Listen listen = Listen::left;
    int sections = 0;
    int unitA = -1, unitB = -1;       // first section of each filter channel
    int detectA = -1, detectB = -1;   // detector filters
    int follower = -1;
};

/** A cascade the units can run: state-variable sections only, as many as a channel has room for. */
bool unitsCanRun (const eq::Cascade& c) noexcept
{
    if (c.count < 1 || c.count > kMaxLag + 1)
        return false;
    for (int i = 0; i < c.count; ++i)
        if (c.sections[i].onePole != 0)
            return false;
    return true;
}
} // namespace

void EqBand::processChain (EqBand* bands, const eq::BandSettings* targets, int count,
                           float* left, float* right, int numSamples) noexcept
{
    int active[kMaxBands];
    int numActive = 0;
    for (int b = 0; b < count; ++b)
        if (bands[b].begin (targets[b]))
            active[numActive++] = b;

    if (numActive == 0 || numSamples <= 0)
        return;

    // The rounds below need every band's sub-blocks to start on the same samples. Bands that came
    // back at different points of an odd-sized slice may not; they run one after another.
    bool aligned = count <= kMaxBands && numActive > 1;
    for (int a = 1; a < numActive && aligned; ++a)
        aligned = bands[active[a]].subPos == bands[active[0]].subPos;
    if (! aligned)
    {
        for (int a = 0; a < numActive; ++a)
            bands[active[a]].run (left, right, numSamples);
        return;
    }

    const bool stereo = right != nullptr;
    const int firstLength = std::min (kSub - bands[active[0]].subPos, numSamples);
    const int numPieces = 1 + (numSamples - firstLength + kSub - 1) / kSub;

    static_assert (sizeof (Units) < 64 * 1024, "the work area lives on the audio thread's stack");
    Units k;
    std::memset (k.in, 0, sizeof (k.in));
    std::memset (k.out[0], 0, sizeof (k.out[0]));
    for (auto& row : k.out)
        row[kPad - 1] = 0.0;

    // Round r: the a-th active band runs the (r - a)-th piece of the slice, whose input the band
    // before it finished in round r - 1. The pieces of one round are disjoint, so every band
    // works in place on the slice.
    for (int round = 0; round < numPieces + numActive - 1; ++round)
    {
        Work works[kMaxBands];
        int numWorks = 0, numUnits = 0, numFollowers = 0, steps = 0, followSteps = 0;

        for (int a = 0; a < numActive; ++a)
        {
            const int piece = round - a;
            if (piece < 0 || piece >= numPieces)
                continue;

            auto& band = bands[active[a]];
            const int start = piece == 0 ? 0 : firstLength + (piece - 1) * kSub;
            const int n = piece == 0 ? firstLength : std::min (kSub, numSamples - start);
            float* l = left + start;
            float* r = stereo ? right + start : nullptr;

            if (band.subPos == 0)
                band.beginSubBlock();

            if (! band.subActive)
            {
                band.subPos = (band.subPos + n) % kSub;
                continue;
            }

            if (! unitsCanRun (band.cascade))
            {
                if (band.detecting)
                    band.runDetector (l, r, n);
                band.filter (l, r, n);
                band.subPos = (band.subPos + n) % kSub;
                continue;
            }

            auto& w = works[numWorks++];
            w.band = &band;
            w.left = l;
            w.right = r;
            w.n = n;

            auto addUnit = [&] (const eq::Section& sec, double* state, int lag)
            {
                const int u = numUnits++;
                k.b1[u] = 2.0 * sec.a1;
                k.b2[u] = 2.0 * sec.a2;
                k.b3[u] = 2.0 * sec.a3;
                k.h0[u] = sec.m0;
                k.h1[u] = 0.5 * sec.m1;
                k.h2[u] = 0.5 * sec.m2;
                k.s1[u] = state[0];
                k.s2[u] = state[1];
                k.lag[u] = lag;
                k.end[u] = lag + n;
                k.first[u] = lag == 0 ? -1 : 0;
                steps = std::max (steps, lag + n);
                return u;
            };
            auto feed = [&] (int u, auto&& value)
            {
                for (int i = 0; i < n; ++i)
                    k.in[i][kPad + u] = value (i);
            };
            auto L = [l] (int i) { return (double) l[i]; };
            auto R = [r] (int i) { return (double) r[i]; };

            if (band.detecting)
            {
                w.listen = detectorRoute (band.current.place, stereo);
                w.detectA = addUnit (band.detector, band.detectorState[0], 0);
                switch (w.listen)
                {
                    case Listen::left: feed (w.detectA, L); break;
                    case Listen::right: feed (w.detectA, R); break;
                    case Listen::pair:
                        feed (w.detectA, L);
                        w.detectB = addUnit (band.detector, band.detectorState[1], 0);
                        feed (w.detectB, R);
                        break;
                    case Listen::mid: feed (w.detectA, [&] (int i) { return ((double) l[i] + (double) r[i]) * 0.5; }); break;
                    case Listen::side: feed (w.detectA, [&] (int i) { return ((double) l[i] - (double) r[i]) * 0.5; }); break;
                    case Listen::silence: feed (w.detectA, [] (int) { return 0.0; }); break;
                }

                const int f = w.follower = numFollowers++;
                k.env[f] = band.detectorEnv;
                k.attack[f] = band.attackCoef;
                k.release[f] = band.releaseCoef;
                k.count[f] = n;
                followSteps = std::max (followSteps, n);
            }

            w.route = filterRoute (band.current.place, stereo);
            w.sections = band.cascade.count;
            auto addChannel = [&] (double (*state)[2], auto&& value)
            {
                const int u0 = numUnits;
                for (int s = 0; s < w.sections; ++s)
                    addUnit (band.cascade.sections[s], state[s], s);
                feed (u0, value);
                return u0;
            };
            switch (w.route)
            {
                case Route::none: break;
                case Route::left: w.unitA = addChannel (band.bandState[0], L); break;
                case Route::right: w.unitA = addChannel (band.bandState[1], R); break;
                case Route::pair:
                    w.unitA = addChannel (band.bandState[0], L);
                    w.unitB = addChannel (band.bandState[1], R);
                    break;
                case Route::mid:
                    w.unitA = addChannel (band.bandState[0], [&] (int i) { return ((double) l[i] + (double) r[i]) * 0.5; });
                    break;
                case Route::side:
                    w.unitA = addChannel (band.bandState[0], [&] (int i) { return ((double) l[i] - (double) r[i]) * 0.5; });
                    break;
            }
        }

        if (numWorks == 0)
            continue;

        // Unused lanes of the last group run harmlessly on zeros.
        const int paddedUnits = (numUnits + kWidth - 1) / kWidth * kWidth;
        for (int u = numUnits; u < paddedUnits; ++u)
        {
            k.b1[u] = k.b2[u] = k.b3[u] = k.h0[u] = k.h1[u] = k.h2[u] = k.s1[u] = k.s2[u] = 0.0;
            k.lag[u] = 0.0;
            k.end[u] = kRows;
            k.first[u] = -1;
        }
        for (int f = numFollowers; f < kMaxBands; ++f)
            k.env[f] = k.attack[f] = k.release[f] = k.count[f] = 0.0;

        // The detectors' levels are known only after the units ran; the followers run after them.
        auto levels = [&]
        {
            for (int i = 0; i < followSteps; ++i)
                for (int f = 0; f < kMaxBands; ++f)
                    k.level[i][f] = 0.0;
            for (int wi = 0; wi < numWorks; ++wi)
            {
                const auto& w = works[wi];
                if (w.follower < 0)
                    continue;
                for (int i = 0; i < w.n; ++i)
                {
                    const double ya = std::abs (k.out[i + 1][kPad + w.detectA]);
                    if (w.detectB >= 0)
                    {
                        const double yb = std::abs (k.out[i + 1][kPad + w.detectB]);
                        k.level[i][w.follower] = std::max (ya, yb);
                    }
                    else
                    {
                        k.level[i][w.follower] = ya;
                    }
                }
            }
        };

        int openFrom = 0, openTo = steps;
        for (int u = 0; u < numUnits; ++u)
        {
            openFrom = std::max (openFrom, (int) k.lag[u]);
            openTo = std::min (openTo, (int) k.end[u]);
        }
        runUnits (k, paddedUnits, steps, openFrom, openTo, 0, 0);
        if (numFollowers > 0)
        {
            levels();
            runUnits (k, 0, 0, 0, 0, numFollowers, followSteps);
        }

        for (int wi = 0; wi < numWorks; ++wi)
        {
            auto& w = works[wi];
            auto& band = *w.band;
            const int n = w.n;

            if (w.follower >= 0)
            {
                band.detectorEnv = k.env[w.follower];
                band.detectorState[0][0] = k.s1[w.detectA];
                band.detectorState[0][1] = k.s2[w.detectA];
                if (w.detectB >= 0)
                {
                    band.detectorState[1][0] = k.s1[w.detectB];
                    band.detectorState[1][1] = k.s2[w.detectB];
                }
            }

            auto keep = [&] (int u0, double (*state)[2])
            {
                for (int s = 0; s < w.sections; ++s)
                {
                    state[s][0] = k.s1[u0 + s];
                    state[s][1] = k.s2[u0 + s];
                }
            };
            // The last section of a channel finishes sample i in step i + sections - 1.
            auto wet = [&] (int u0, int i) { return k.out[i + w.sections][kPad + u0 + w.sections - 1]; };

            const bool blend = ! (band.fadeFrom == 1.0f && band.fadeTo == 1.0f);
            double weight[kSub];
            const double wFrom = (double) band.fadeFrom;
            const double wSpan = (double) band.fadeTo - (double) band.fadeFrom;
            for (int i = 0; i < n; ++i)
                weight[i] = wFrom + wSpan * ((double) (band.subPos + i + 1) * (1.0 / kSub));
            auto mix = [&] (double dry, double wetValue, int i)
            {
                return blend ? dry + weight[i] * (wetValue - dry) : wetValue;
            };

            float* l = w.left;
            float* r = w.right;
            switch (w.route)
            {
                case Route::none: break;
                case Route::left:
                    for (int i = 0; i < n; ++i)
                        l[i] = (float) mix ((double) l[i], wet (w.unitA, i), i);
                    keep (w.unitA, band.bandState[0]);
                    break;
                case Route::right:
                    for (int i = 0; i < n; ++i)
                        r[i] = (float) mix ((double) r[i], wet (w.unitA, i), i);
                    keep (w.unitA, band.bandState[1]);
                    break;
                case Route::pair:
                    for (int i = 0; i < n; ++i)
                    {
                        l[i] = (float) mix ((double) l[i], wet (w.unitA, i), i);
                        r[i] = (float) mix ((double) r[i], wet (w.unitB, i), i);
                    }
                    keep (w.unitA, band.bandState[0]);
                    keep (w.unitB, band.bandState[1]);
                    break;
                case Route::mid:
                    for (int i = 0; i < n; ++i)
                    {
                        const double lv = (double) l[i], rv = (double) r[i];
                        const double s = (lv - rv) * 0.5;
                        const double m = wet (w.unitA, i);
                        l[i] = (float) mix (lv, m + s, i);
                        r[i] = (float) mix (rv, m - s, i);
                    }
                    keep (w.unitA, band.bandState[0]);
                    break;
                case Route::side:
                    for (int i = 0; i < n; ++i)
                    {
                        const double lv = (double) l[i], rv = (double) r[i];
                        const double m = (lv + rv) * 0.5;
                        const double s = wet (w.unitA, i);
                        l[i] = (float) mix (lv, m + s, i);
                        r[i] = (float) mix (rv, m - s, i);
                    }
                    keep (w.unitA, band.bandState[0]);
                    break;
            }

            band.subPos = (band.subPos + n) % kSub;
        }
    }
}
} // namespace ch

#undef ZH_LOAD
#undef ZH_LOAD_MASK
#undef ZH_STORE
#undef ZH_SELECT
#undef ZH_SPLAT
