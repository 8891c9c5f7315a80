#include "engine/dsp/EqBand.h"
#include "engine/dsp/CpuLevels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The kernels below must round every product and sum on its own, exactly as the single-band
// kernels do, whichever instruction set a build is for.
#ifdef __clang__
  #pragma STDC FP_CONTRACT OFF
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
constexpr int kMaxGroups = kMaxUnits / kWidth;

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
    // Per group of units: the steps in which none of its lanes needs to keep its state, and the
    // step after which none of them has anything left to do.
    int openFrom[kMaxGroups], openTo[kMaxGroups], groupEnd[kMaxGroups];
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

// Plain expressions rather than helper functions: in the build without AVX a function taking or
// returning these vectors would have another calling convention.
#define ZH_LOAD(p) (*(const VAt*) (const void*) (p))
#define ZH_LOAD_MASK(p) (*(const MAt*) (const void*) (p))
#define ZH_STORE(p, v) (*(VAt*) (void*) (p) = (v))
#define ZH_SELECT(m, a, b) ((V) (((m) & (M) (a)) | (~(m) & (M) (b))))
#define ZH_SPLAT(x) (V { (x), (x), (x), (x) })
static_assert (kWidth == 4, "ZH_SPLAT fills four lanes");

/** Units unitFrom to unitTo over steps steps, then the level followers over followSteps samples. */
ZARNHOLT_ALWAYS_INLINE void runUnitsBody (Units& k, int unitFrom, int unitTo, int steps, int numFollowers,
                                          int followSteps) noexcept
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
        for (int u = unitFrom; u < unitTo; u += kWidth)
        {
            const int g = u / kWidth;
            if (j >= k.groupEnd[g])
                continue;
            const V b1 = ZH_LOAD (k.b1 + u), b2 = ZH_LOAD (k.b2 + u), b3 = ZH_LOAD (k.b3 + u);
            const V h0 = ZH_LOAD (k.h0 + u), h1 = ZH_LOAD (k.h1 + u), h2 = ZH_LOAD (k.h2 + u);
            const V s1 = ZH_LOAD (k.s1 + u), s2 = ZH_LOAD (k.s2 + u);
            const V carry = __builtin_shufflevector (ZH_SPLAT (before[u - 1]), ZH_LOAD (before + u), 0, 4, 5, 6);
            const V v = ZH_SELECT (ZH_LOAD_MASK (k.first + u), ZH_LOAD (x + u), carry);
            const V d = v - s2;
            const V t = b1 * s1 + b2 * d;
            const V w = (s2 + s2 + b2 * s1) + b3 * d;
            if (j >= k.openFrom[g] && j < k.openTo[g])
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

// Four lanes are as wide as AVX2 computes in one go: AVX-512 processors run the AVX2 build.
ZARNHOLT_BUILDS_UP_TO_AVX2 (runUnits, , "avx2", runUnitsBody)

/** How a band's place feeds its filter channels, for stereo or mono input. */
enum class Route { none, left, right, pair, mid, side };

Route filterRoute (int place, bool stereo) noexcept
{
    switch (place)
    {
        case eq::left: return Route::left;
        case eq::right: return stereo ? Route::right : Route::none;
        case eq::mid: return stereo ? Route::mid : Route::left;
        case eq::side: return stereo ? Route::side : Route::none;
        default: return stereo ? Route::pair : Route::left;
    }
}

/** What a band's detector listens to. */
enum class Listen { left, right, pair, mid, side, silence };

Listen detectorRoute (int place, bool stereo) noexcept
{
    switch (place)
    {
        case eq::stereo: return stereo ? Listen::pair : Listen::left;
        case eq::left: return Listen::left;
        case eq::right: return stereo ? Listen::right : Listen::left;
        case eq::mid: return stereo ? Listen::mid : Listen::left;
        default: return stereo ? Listen::side : Listen::silence;
    }
}

/** How a band's sub-block is run: not at all, by the band itself, or on units laid out thus. */
struct Shape
{
    bool active = false;
    bool own = false;
    bool detecting = false;
    Route route = Route::none;
    Listen listen = Listen::left;
    int sections = 0;

    bool operator== (const Shape& o) const noexcept
    {
        return active == o.active && own == o.own && detecting == o.detecting && route == o.route
               && listen == o.listen && sections == o.sections;
    }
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

Shape shapeOf (const EqBand& band, bool stereo) noexcept
{
    Shape s;
    if (! band.subActive)
        return s;
    s.active = true;
    if (! unitsCanRun (band.cascade))
    {
        s.own = true;
        return s;
    }
    s.detecting = band.detecting;
    if (s.detecting)
        s.listen = detectorRoute (band.current.place, stereo);
    s.route = filterRoute (band.current.place, stereo);
    s.sections = s.route == Route::none ? 0 : band.cascade.count;
    return s;
}

/** A band's place in the units for as long as its shape holds. Between the band's sub-blocks the
    units hold its sections' and detectors' states; the band's own copies are brought up to date
    whenever the places are dealt anew, and when the slice is done. */
struct Slot
{
    EqBand* band = nullptr;
    Shape shape;
    int first = 0, last = 0;          // its units
    int unitA = -1, unitB = -1;       // first section of each filter channel
    int detectA = -1, detectB = -1;   // detector filters
    int follower = -1;
    int stateA = 0;                   // which of the band's channels unitA's states are
    int n = -1;                       // samples this round; the ends of the units are set for it
};

struct Plan
{
    Units& k;
    Slot slots[kMaxBands];
    int numSlots = 0;
    int numUnits = 0, paddedUnits = 0, numFollowers = 0;
    bool groupsChanged = true;

    /** Inputs and outputs start at zero, but only in the columns the units in use can reach (the
        work area is mostly left unused); columns taken later are cleared when they are dealt. */
    int clearedColumns = 0;

    void clearColumns() noexcept
    {
        const int columns = kPad + paddedUnits;
        if (columns <= clearedColumns)
            return;
        const auto bytes = (size_t) (columns - clearedColumns) * sizeof (double);
        for (auto& row : k.in)
            std::memset (row + clearedColumns, 0, bytes);
        for (auto& row : k.out)
            std::memset (row + clearedColumns, 0, bytes);
        clearedColumns = columns;
    }

    void setSection (int u, const eq::Section& sec) noexcept
    {
        k.b1[u] = 2.0 * sec.a1;
        k.b2[u] = 2.0 * sec.a2;
        k.b3[u] = 2.0 * sec.a3;
        k.h0[u] = sec.m0;
        k.h1[u] = 0.5 * sec.m1;
        k.h2[u] = 0.5 * sec.m2;
    }

    void setCascade (const Slot& s) noexcept
    {
        const auto& c = s.band->cascade;
        for (int i = 0; i < s.shape.sections; ++i)
        {
            setSection (s.unitA + i, c.sections[i]);
            if (s.unitB >= 0)
                setSection (s.unitB + i, c.sections[i]);
        }
    }

    void setDetector (const Slot& s) noexcept
    {
        if (s.detectA >= 0)
            setSection (s.detectA, s.band->detector);
        if (s.detectB >= 0)
            setSection (s.detectB, s.band->detector);
    }

    void setState (int u, const double* state) noexcept
    {
        k.s1[u] = state[0];
        k.s2[u] = state[1];
    }

    void getState (int u, double* state) const noexcept
    {
        state[0] = k.s1[u];
        state[1] = k.s2[u];
    }

    /** Calls visit (unit, state) for every unit of the band and the state it carries. */
    template <typename Visit>
    static void eachState (const Slot& s, Visit&& visit) noexcept
    {
        auto& band = *s.band;
        if (s.detectA >= 0)
            visit (s.detectA, band.detectorState[0]);
        if (s.detectB >= 0)
            visit (s.detectB, band.detectorState[1]);
        for (int i = 0; i < s.shape.sections; ++i)
        {
            visit (s.unitA + i, band.bandState[s.stateA][i]);
            if (s.unitB >= 0)
                visit (s.unitB + i, band.bandState[1][i]);
        }
    }

    /** The band's states into its units. */
    void load (const Slot& s) noexcept
    {
        eachState (s, [this] (int u, const double* state) { setState (u, state); });
    }

    /** Its units' states back into the band. */
    void keep (const Slot& s) const noexcept
    {
        eachState (s, [this] (int u, double* state) { getState (u, state); });
    }

    /** What the band's last sub-block start changed, carried into its units. */
    void follow (const Slot& s) noexcept
    {
        const auto changes = s.band->changes;
        if (changes == 0)
            return;
        static constexpr double zero[2] {};
        if ((changes & EqBand::clearedDetector) != 0)
        {
            if (s.detectA >= 0)
                setState (s.detectA, zero);
            if (s.detectB >= 0)
                setState (s.detectB, zero);
        }
        if ((changes & EqBand::clearedFilter) != 0)
            for (int i = 0; i < s.shape.sections; ++i)
            {
                setState (s.unitA + i, zero);
                if (s.unitB >= 0)
                    setState (s.unitB + i, zero);
            }
        if ((changes & EqBand::newCascade) != 0)
            setCascade (s);
        if ((changes & EqBand::newDetector) != 0)
            setDetector (s);
    }

    /** Deals out the units to every slot by its shape, in the order of the slots. */
    void deal (bool stereo) noexcept
    {
        numUnits = numFollowers = 0;
        for (int a = 0; a < numSlots; ++a)
        {
            auto& s = slots[a];
            s.shape = shapeOf (*s.band, stereo);
            s.unitA = s.unitB = s.detectA = s.detectB = s.follower = -1;
            s.stateA = 0;
            s.n = -1;
            s.first = numUnits;
            auto add = [&] (int lag)
            {
                const int u = numUnits++;
                k.lag[u] = lag;
                k.end[u] = lag;
                k.first[u] = lag == 0 ? -1 : 0;
                return u;
            };
            if (s.shape.detecting)
            {
                s.detectA = add (0);
                if (s.shape.listen == Listen::pair)
                    s.detectB = add (0);
                s.follower = numFollowers++;
            }
            auto addChannel = [&]
            {
                const int u0 = add (0);
                for (int i = 1; i < s.shape.sections; ++i)
                    add (i);
                return u0;
            };
            if (s.shape.sections > 0)
            {
                s.unitA = addChannel();
                if (s.shape.route == Route::pair)
                    s.unitB = addChannel();
                s.stateA = s.shape.route == Route::right ? 1 : 0;
            }
            s.last = numUnits;
            setCascade (s);
            setDetector (s);
            load (s);
        }

        // Unused lanes of the last group run harmlessly on zeros.
        paddedUnits = (numUnits + kWidth - 1) / kWidth * kWidth;
        clearColumns();
        for (int u = numUnits; u < paddedUnits; ++u)
        {
            k.b1[u] = k.b2[u] = k.b3[u] = k.h0[u] = k.h1[u] = k.h2[u] = k.s1[u] = k.s2[u] = 0.0;
            k.lag[u] = 0.0;
            k.end[u] = kRows;
            k.first[u] = -1;
        }
        for (int f = 0; f < kMaxBands; ++f)
            k.env[f] = k.attack[f] = k.release[f] = k.count[f] = 0.0;
        groupsChanged = true;
    }

    /** Each group's open steps and end from the lags and ends of its lanes. The lanes that pad
        the last group run on zeros and need no care. */
    void shapeGroups() noexcept
    {
        groupsChanged = false;
        for (int g = 0; g * kWidth < numUnits; ++g)
        {
            double maxLag = 0.0, minEnd = kRows, maxEnd = 0.0;
            for (int u = g * kWidth; u < std::min ((g + 1) * kWidth, numUnits); ++u)
            {
                maxLag = std::max (maxLag, k.lag[u]);
                minEnd = std::min (minEnd, k.end[u]);
                if (k.end[u] > k.lag[u])
                    maxEnd = std::max (maxEnd, k.end[u]);
            }
            k.openFrom[g] = (int) maxLag;
            k.openTo[g] = std::max ((int) maxLag, (int) minEnd);
            k.groupEnd[g] = (int) maxEnd;
        }
    }

    void keepAll() const noexcept
    {
        for (int a = 0; a < numSlots; ++a)
            keep (slots[a]);
    }

    /** The slot's units run n samples this round (none when it sits this round out). */
    void setLength (Slot& s, int n) noexcept
    {
        if (s.n == n)
            return;
        s.n = n;
        groupsChanged = true;
        for (int u = s.first; u < s.last; ++u)
            k.end[u] = k.lag[u] + n;
    }
};

/** The input of a filter or detector unit: one of the channels, their mid or their side. */
template <typename Value>
inline void feed (Units& k, int u, int n, Value&& value) noexcept
{
    double* column = &k.in[0][kPad + u];
    for (int i = 0; i < n; ++i)
        column[i * kStride] = value (i);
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
    std::memset (k.level, 0, sizeof (k.level));

    Plan plan { k, {}, 0, 0, 0, 0 };
    plan.numSlots = numActive;
    for (int a = 0; a < numActive; ++a)
        plan.slots[a].band = &bands[active[a]];
    plan.deal (stereo);

    // Round r: the a-th active band runs the (r - a)-th piece of the slice, whose input the band
    // before it finished in round r - 1. The pieces of one round are disjoint, so every band
    // works in place on the slice.
    for (int round = 0; round < numPieces + numActive - 1; ++round)
    {
        const int aFrom = std::max (0, round - numPieces + 1);
        const int aTo = std::min (numActive, round + 1);
        int pieceStart[kMaxBands], pieceLength[kMaxBands];

        // Every band starting a sub-block decides first: a band whose shape changes deals the
        // units anew, before any input is in place.
        for (int a = aFrom; a < aTo; ++a)
        {
            const int piece = round - a;
            pieceStart[a] = piece == 0 ? 0 : firstLength + (piece - 1) * kSub;
            pieceLength[a] = piece == 0 ? firstLength : std::min (kSub, numSamples - pieceStart[a]);

            auto& s = plan.slots[a];
            auto& band = *s.band;
            if (band.subPos != 0)
                continue;
            band.beginSubBlock();
            plan.follow (s);
            if ((band.changes & EqBand::reshaped) != 0 && ! (shapeOf (band, stereo) == s.shape))
            {
                plan.keepAll();
                plan.deal (stereo);
            }
        }

        int uFrom = kMaxUnits, uTo = 0, followSteps = 0;
        for (int a = 0; a < numActive; ++a)
        {
            auto& s = plan.slots[a];
            const bool here = a >= aFrom && a < aTo;
            if (! here || ! s.shape.active || s.shape.own)
            {
                plan.setLength (s, 0);
                if (s.follower >= 0)
                    k.count[s.follower] = 0.0;
            }
            if (! here)
                continue;

            auto& band = *s.band;
            const int n = pieceLength[a];
            float* l = left + pieceStart[a];
            float* r = stereo ? right + pieceStart[a] : nullptr;

            if (s.shape.active && s.shape.own)
            {
                if (band.detecting)
                    band.runDetector (l, r, n);
                band.filter (l, r, n);
            }
            else if (s.shape.active && s.first < s.last)
            {
                plan.setLength (s, n);
                uFrom = std::min (uFrom, s.first);
                uTo = std::max (uTo, s.last);

                auto L = [l] (int i) { return (double) l[i]; };
                auto R = [r] (int i) { return (double) r[i]; };
                auto mid = [l, r] (int i) { return ((double) l[i] + (double) r[i]) * 0.5; };
                auto side = [l, r] (int i) { return ((double) l[i] - (double) r[i]) * 0.5; };

                if (s.shape.detecting)
                {
                    switch (s.shape.listen)
                    {
                        case Listen::left: feed (k, s.detectA, n, L); break;
                        case Listen::right: feed (k, s.detectA, n, R); break;
                        case Listen::pair:
                            feed (k, s.detectA, n, L);
                            feed (k, s.detectB, n, R);
                            break;
                        case Listen::mid: feed (k, s.detectA, n, mid); break;
                        case Listen::side: feed (k, s.detectA, n, side); break;
                        case Listen::silence: feed (k, s.detectA, n, [] (int) { return 0.0; }); break;
                    }
                    const int f = s.follower;
                    k.env[f] = band.detectorEnv;
                    k.attack[f] = band.attackCoef;
                    k.release[f] = band.releaseCoef;
                    k.count[f] = n;
                    followSteps = std::max (followSteps, n);
                }

                switch (s.shape.route)
                {
                    case Route::none: break;
                    case Route::left: feed (k, s.unitA, n, L); break;
                    case Route::right: feed (k, s.unitA, n, R); break;
                    case Route::pair:
                        feed (k, s.unitA, n, L);
                        feed (k, s.unitB, n, R);
                        break;
                    case Route::mid: feed (k, s.unitA, n, mid); break;
                    case Route::side: feed (k, s.unitA, n, side); break;
                }
            }
        }

        if (uFrom < uTo)
        {
            // Only the groups of the slots at work, each for the steps its lanes need, unmasked
            // where none of them has to keep its state: a slot sitting out keeps its states, and
            // a channel's later sections wait for their first sample.
            const int gFrom = uFrom / kWidth * kWidth;
            const int gTo = std::min ((uTo + kWidth - 1) / kWidth * kWidth, plan.paddedUnits);
            if (plan.groupsChanged)
                plan.shapeGroups();
            int steps = 0;
            for (int g = gFrom / kWidth; g < gTo / kWidth; ++g)
                steps = std::max (steps, k.groupEnd[g]);
            runUnits (k, gFrom, gTo, steps, 0, 0);
        }

        if (followSteps > 0)
        {
            // The detectors' levels are known only after the units ran; the followers run after them.
            for (int a = aFrom; a < aTo; ++a)
            {
                const auto& s = plan.slots[a];
                if (s.follower < 0 || s.n <= 0)
                    continue;
                const double* ya = &k.out[1][kPad + s.detectA];
                if (s.detectB >= 0)
                {
                    const double* yb = &k.out[1][kPad + s.detectB];
                    for (int i = 0; i < s.n; ++i)
                        k.level[i][s.follower] = std::max (std::abs (ya[i * kStride]), std::abs (yb[i * kStride]));
                }
                else
                {
                    for (int i = 0; i < s.n; ++i)
                        k.level[i][s.follower] = std::abs (ya[i * kStride]);
                }
            }
            runUnits (k, 0, 0, 0, plan.numFollowers, followSteps);
        }

        for (int a = aFrom; a < aTo; ++a)
        {
            const auto& s = plan.slots[a];
            auto& band = *s.band;
            const int n = pieceLength[a];

            if (s.n > 0)
            {
                if (s.follower >= 0)
                    band.detectorEnv = k.env[s.follower];

                const bool blend = ! (band.fadeFrom == 1.0f && band.fadeTo == 1.0f);
                double weight[kSub];
                const double wFrom = (double) band.fadeFrom;
                const double wSpan = (double) band.fadeTo - (double) band.fadeFrom;
                for (int i = 0; i < n; ++i)
                    weight[i] = wFrom + wSpan * ((double) (band.subPos + i + 1) * (1.0 / kSub));

                // The last section of a channel finishes sample i in step i + sections - 1.
                const int lastStep = s.shape.sections;
                double wetA[kSub], wetB[kSub];
                if (s.unitA >= 0)
                {
                    const double* y = &k.out[lastStep][kPad + s.unitA + lastStep - 1];
                    for (int i = 0; i < n; ++i)
                        wetA[i] = y[i * kStride];
                }
                if (s.unitB >= 0)
                {
                    const double* y = &k.out[lastStep][kPad + s.unitB + lastStep - 1];
                    for (int i = 0; i < n; ++i)
                        wetB[i] = y[i * kStride];
                }

                float* l = left + pieceStart[a];
                float* r = stereo ? right + pieceStart[a] : nullptr;
                auto one = [&] (float* x, const double* wet)
                {
                    if (blend)
                        for (int i = 0; i < n; ++i)
                        {
                            const double dry = (double) x[i];
                            x[i] = (float) (dry + weight[i] * (wet[i] - dry));
                        }
                    else
                        for (int i = 0; i < n; ++i)
                            x[i] = (float) wet[i];
                };
                // Mid or side back to left and right: the filtered one with the other as it came.
                auto both = [&] (bool midFiltered)
                {
                    double outL[kSub], outR[kSub];
                    for (int i = 0; i < n; ++i)
                    {
                        const double lv = (double) l[i], rv = (double) r[i];
                        const double m = midFiltered ? wetA[i] : (lv + rv) * 0.5;
                        const double d = midFiltered ? (lv - rv) * 0.5 : wetA[i];
                        outL[i] = m + d;
                        outR[i] = m - d;
                    }
                    one (l, outL);
                    one (r, outR);
                };

                switch (s.shape.route)
                {
                    case Route::none: break;
                    case Route::left: one (l, wetA); break;
                    case Route::right: one (r, wetA); break;
                    case Route::pair:
                        one (l, wetA);
                        one (r, wetB);
                        break;
                    case Route::mid: both (true); break;
                    case Route::side: both (false); break;
                }
            }

            band.subPos = (band.subPos + n) % kSub;
        }
    }

    plan.keepAll();
}
} // namespace ch

#undef ZH_LOAD
#undef ZH_LOAD_MASK
#undef ZH_STORE
#undef ZH_SELECT
#undef ZH_SPLAT
