#include "engine/dsp/Unmask.h"

#include "engine/dsp/CpuLevels.h"
#include "engine/dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kBands = ch::BandEnvelopes::numBands;

/** The measuring band-pass of one band: unity gain at its centre, Q 2.9. */
eq::Section bandPass (int band, double sampleRate) noexcept
{
    const double f = std::max (std::min (ch::BandEnvelopes::bandFreq (band), 0.45 * sampleRate), 5.0);
    eq::Section s;
    s.g = std::tan (kPi * f / sampleRate);
    s.k = 1.0 / 2.9;
    s.m0 = 0.0;
    s.m1 = s.k;
    s.m2 = 0.0;
    s.updateSvf();
    return s;
}

eq::BandSettings bellSettings (double freq) noexcept
{
    eq::BandSettings s;
    s.enabled = true;
    s.type = eq::bell;
    s.freq = (float) freq;
    s.q = 2.0f;
    s.slope = 1;
    s.range = 0.0f;
    s.thresh = -24.0f;
    s.attack = 10.0f;
    s.release = 120.0f;
    s.place = eq::stereo;
    return s;
}

/** A band whose filter went non-finite (a broken signal upstream) starts again from rest. */
inline void healBands (double (*state)[2], double* env) noexcept
{
    for (int b = 0; b < kBands; ++b)
    {
        if (! std::isfinite (env[b]) || ! std::isfinite (state[b][0]) || ! std::isfinite (state[b][1]))
        {
            env[b] = 0.0;
            state[b][0] = state[b][1] = 0.0;
        }
    }
}

/** A power in dB (+3 dB, so a sine reads its peak level), floored at -117 dB. The logarithm is
    plain arithmetic, so that a loop over the bands runs in vector registers. */
inline double powerToDb (double p) noexcept
{
    constexpr double tenLog10Of2 = 3.0102999566398119521; // 10 log10 (2)
    return tenLog10Of2 * fastmath::log2 (std::max (p, 1e-12)) + 3.0;
}

/* The kernels below are built for AVX-512, AVX2 and the baseline. AVX-512 brings fused
   multiply-adds, which round a product and a sum once instead of twice: every build must round
   each of them on its own, as the baseline does, so that all give the same result. gcc fuses
   across statements too, so it is told per function. */
#ifdef __clang__
  #pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
  #pragma GCC push_options
  #pragma GCC optimize ("fp-contract=off")
#endif

/** A block of the mono sum through all band-passes into the power envelopes. The states sit in
    local arrays for the block and the bands are the inner loop, so the compiler runs the sixteen
    bands side by side in vector registers; the arithmetic is eq::Section::process's with the mix
    (0, k, 0) of a band-pass, in the same order, and the envelope's attack or release is a select. */
ZARNHOLT_ALWAYS_INLINE void measureBlockBody (const float* left, const float* right, int numSamples,
                                              const ch::BandPassBank& bank, double (*state)[2], double* env,
                                              double attack, double release) noexcept
{
    alignas (64) double s1[kBands], s2[kBands], e[kBands];
    for (int b = 0; b < kBands; ++b)
    {
        s1[b] = state[b][0];
        s2[b] = state[b][1];
        e[b] = env[b];
    }

    constexpr int chunk = 64;
    alignas (64) double xs[chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        if (right == nullptr)
            for (int i = 0; i < n; ++i)
                xs[i] = (double) left[start + i];
        else
            for (int i = 0; i < n; ++i)
                xs[i] = ((double) left[start + i] + (double) right[start + i]) * 0.5;

        for (int i = 0; i < n; ++i)
        {
            const double x = xs[i];
            for (int b = 0; b < kBands; ++b)
            {
                const double d = x - s2[b];
                const double bp = bank.a1[b] * s1[b] + bank.a2[b] * d;
                const double lp = s2[b] + bank.a2[b] * s1[b] + bank.a3[b] * d;
                s1[b] = 2.0 * bp - s1[b];
                s2[b] = 2.0 * lp - s2[b];
                const double y = bank.m1[b] * bp;
                const double p = y * y;
                e[b] = p + (e[b] - p) * (p > e[b] ? attack : release);
            }
        }
    }

    for (int b = 0; b < kBands; ++b)
    {
        state[b][0] = s1[b];
        state[b][1] = s2[b];
        env[b] = e[b];
    }
}

ZARNHOLT_BUILDS (measureBlock, , "avx512f", "avx2", measureBlockBody)

/** The vector types of a bell runner whose vectors hold W doubles. */
template <int W>
struct BellVectors;

template <>
struct BellVectors<4>
{
    typedef double D __attribute__ ((vector_size (32)));
    typedef float F __attribute__ ((vector_size (16)));
    typedef long long M __attribute__ ((vector_size (32)));
};

template <>
struct BellVectors<8>
{
    typedef double D __attribute__ ((vector_size (64)));
    typedef float F __attribute__ ((vector_size (32)));
    typedef long long M __attribute__ ((vector_size (64)));
};

/** Each value rounded to float, as a float buffer would hold it. Written element by element
    because gcc lowers a direct conversion of the float vector back to double in two halves through
    memory, while the element conversions become one instruction. */
template <class D, class F, std::size_t... I>
ZARNHOLT_ALWAYS_INLINE void roundToFloat (D& x, std::index_sequence<I...>) noexcept
{
    const F f = __builtin_convertvector (x, F);
    x = D { (double) f[I]... };
}

/** to = `shift` lanes of `from` starting at lane `first`, followed by the leading lanes of `next`. */
template <int W, int shift, int first, class D, std::size_t... I>
ZARNHOLT_ALWAYS_INLINE void shiftIn (D& to, const D& from, const D& next, std::index_sequence<I...>) noexcept
{
    to = __builtin_shufflevector (from, next, ((int) I < shift ? first + (int) I : W + (int) I - shift)...);
}

/** Per lane the number of the bell it belongs to, the first lane being bell `first`'s. */
template <int lanesPerBell, class D, std::size_t... I>
ZARNHOLT_ALWAYS_INLINE void laneBells (D& to, int first, std::index_sequence<I...>) noexcept
{
    to = D { (double) (first + (int) I / lanesPerBell)... };
}

/** Runs a sub-block through up to 2 W bells in series, all of them at once: bell j takes sample
    i - j at step i (skewed by one sample each), so within a step the bells are independent and sit
    side by side in the lanes of a few vectors of W doubles, left and right next to each other when
    stereo. Between steps every bell's output moves one bell along, which is a shift by one bell's
    lanes across the vectors. The arithmetic per lane is eq::Section::process's with the bell's mix
    (1, m1, 0), in the same order, and every value between two bells is rounded to float as the
    channel buffer held it when the bells ran one at a time; only the factors 2 of the state update
    are folded into the coefficients, which scales by powers of two and so rounds identically.
    In the first and last G - 1 steps the bells outside the run keep their states. */
using BellStates = double[2][2];

/** Room for the longest run (a sub-block) and the skew of the largest group. */
constexpr int kMaxGroup = 16;
constexpr int kMaxSteps = um::Ducker::subBlock + kMaxGroup - 1;

template <bool stereo, int W, int V>
ZARNHOLT_ALWAYS_INLINE void runBellGroup (const um::Ducker::BellCoefficients* bells, const int* bands, int G,
                                          double* io, int n, double two, BellStates* states) noexcept
{
    using D = typename BellVectors<W>::D;
    using F = typename BellVectors<W>::F;
    using M = typename BellVectors<W>::M;
    constexpr int lanesPerBell = stereo ? 2 : 1;
    constexpr auto lanes = std::make_index_sequence<W> {};

    // Lanes past the last bell carry zero coefficients and states; they stay at rest and nothing
    // reads their outputs.
    enum { c1, c2, c3, ch1, st1, st2, rows };
    alignas (64) double setup[rows][V * W] {};
    G = std::min (G, V * W / lanesPerBell);
    for (int k = 0; k < G; ++k)
    {
        const auto& bell = bells[bands[k]];
        const auto& state = states[bands[k]];
        constexpr auto size = lanesPerBell * sizeof (double);
        std::memcpy (setup[c1] + lanesPerBell * k, bell.b1, size);
        std::memcpy (setup[c2] + lanesPerBell * k, bell.b2, size);
        std::memcpy (setup[c3] + lanesPerBell * k, bell.b3, size);
        std::memcpy (setup[ch1] + lanesPerBell * k, bell.h1, size);
        std::memcpy (setup[st1] + lanesPerBell * k, state[0], size);
        std::memcpy (setup[st2] + lanesPerBell * k, state[1], size);
    }

    D b1[V], b2[V], b3[V], h1[V], s1[V], s2[V], bellIndex[V], y[V];
    for (int v = 0; v < V; ++v)
    {
        std::memcpy (&b1[v], setup[c1] + v * W, sizeof (D));
        std::memcpy (&b2[v], setup[c2] + v * W, sizeof (D));
        std::memcpy (&b3[v], setup[c3] + v * W, sizeof (D));
        std::memcpy (&h1[v], setup[ch1] + v * W, sizeof (D));
        std::memcpy (&s1[v], setup[st1] + v * W, sizeof (D));
        std::memcpy (&s2[v], setup[st2] + v * W, sizeof (D));
        laneBells<lanesPerBell> (bellIndex[v], v * (W / lanesPerBell), lanes);
        y[v] = D {};
    }

    // The last vector of every step; the last bell's lanes are picked out after the run.
    alignas (64) double last[kMaxSteps][W];

    // Bell j runs in step i when sample i - j lies in the run. In the first G - 1 steps of a run at
    // least G - 1 long only the bells that have not started yet rest, in its last G - 1 only those
    // that have finished: one comparison each. A shorter run takes both, as one comparison of
    // |i - j - (n - 1) / 2| against n / 2. (Two comparisons combined would make gcc compare lane by
    // lane.) The lanes past the last bell may run or not: they are idle either way.
    enum Edge { inside, starting, ending, both };
    D centre[V];
    for (int v = 0; v < V; ++v)
        centre[v] = bellIndex[v] + 0.5 * (double) (n - 1);
    const double halfRun = 0.5 * (double) n;

    // `at` is i as a double, counted on its own: derived from i, the compiler would turn each lane's
    // comparison into an integer comparison of its own.
    auto step = [&] (int i, double at, auto edgeKind) ZARNHOLT_ALWAYS_INLINE_LAMBDA
    {
        constexpr Edge edge = decltype (edgeKind)::value;
        // Past the run this reads the zeros behind it; the bells it reaches are idle.
        D in;
        std::memcpy (&in, io + lanesPerBell * i, sizeof in);

        D x[V];
        shiftIn<W, lanesPerBell, 0> (x[0], in, y[0], lanes);
        for (int v = 1; v < V; ++v)
            shiftIn<W, lanesPerBell, W - lanesPerBell> (x[v], y[v - 1], y[v], lanes);

        for (int v = 0; v < V; ++v)
        {
            const D d = x[v] - s2[v];
            const D t = b1[v] * s1[v] + b2[v] * d;
            const D u = (two * s2[v] + b2[v] * s1[v]) + b3[v] * d;
            y[v] = x[v] + h1[v] * t;
            roundToFloat<D, F> (y[v], lanes);
            const D n1 = t - s1[v];
            const D n2 = u - s2[v];
            if constexpr (edge != inside)
            {
                M run;
                if constexpr (edge == starting)
                    run = bellIndex[v] <= at;
                else if constexpr (edge == ending)
                    run = bellIndex[v] > at - (double) n;
                else
                    run = (D) ((M) (at - centre[v]) & 0x7fffffffffffffffLL) < halfRun;
                s1[v] = run ? n1 : s1[v];
                s2[v] = run ? n2 : s2[v];
            }
            else
            {
                s1[v] = n1;
                s2[v] = n2;
            }
        }

        std::memcpy (last[i], &y[V - 1], sizeof (D));
    };

    const int lag = G - 1;
    int i = 0;
    double at = 0.0;
    if (n >= lag)
    {
        for (; i < lag; ++i, at += 1.0)
            step (i, at, std::integral_constant<Edge, starting> {});
        for (; i < n; ++i, at += 1.0)
            step (i, at, std::integral_constant<Edge, inside> {});
        for (; i < n + lag; ++i, at += 1.0)
            step (i, at, std::integral_constant<Edge, ending> {});
    }
    else
    {
        for (; i < n + lag; ++i, at += 1.0)
            step (i, at, std::integral_constant<Edge, both> {});
    }

    const int lastLane = (lag * lanesPerBell) % W;
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < lanesPerBell; ++c)
            io[lanesPerBell * k + c] = last[k + lag][lastLane + c];

    for (int v = 0; v < V; ++v)
    {
        std::memcpy (setup[st1] + v * W, &s1[v], sizeof (D));
        std::memcpy (setup[st2] + v * W, &s2[v], sizeof (D));
    }
    for (int k = 0; k < G; ++k)
        for (int c = 0; c < lanesPerBell; ++c)
        {
            states[bands[k]][0][c] = setup[st1][k * lanesPerBell + c];
            states[bands[k]][1][c] = setup[st2][k * lanesPerBell + c];
        }
}

/** A group of G bells on the fewest vectors that hold it (at most V). */
template <bool stereo, int W, int V>
ZARNHOLT_ALWAYS_INLINE void runBellGroupOn (int vectors, const um::Ducker::BellCoefficients* bells, const int* bands,
                                            int G, double* io, int n, double two, BellStates* states) noexcept
{
    if constexpr (V > 1)
    {
        if (vectors < V)
        {
            runBellGroupOn<stereo, W, V - 1> (vectors, bells, bands, G, io, n, two, states);
            return;
        }
    }
    runBellGroup<stereo, W, V> (bells, bands, G, io, n, two, states);
}

/** Read through a volatile, so that the compiler keeps the state's doubling a multiplication
    (exact either way) instead of an addition: the additions' ports are the busier ones. */
volatile double stateScale = 2.0;

template <bool stereo, int W, int maxGroup>
ZARNHOLT_ALWAYS_INLINE void runBells (const um::Ducker::BellCoefficients* bells, const int* bands, int count, float* left,
                                      float* right, int n, BellStates* states) noexcept
{
    static_assert (maxGroup <= kMaxGroup);
    constexpr int lanesPerBell = stereo ? 2 : 1;
    constexpr int perVector = W / lanesPerBell;
    constexpr int maxVectors = (maxGroup + perVector - 1) / perVector;

    // The run as doubles, left and right interleaved, followed by zeros the skewed reads may reach.
    constexpr int ioSize = lanesPerBell * (kMaxSteps + 1) + W;
    alignas (64) double io[ioSize];
    for (int i = 0; i < n; ++i)
    {
        io[lanesPerBell * i] = (double) left[i];
        if constexpr (stereo)
            io[2 * i + 1] = (double) right[i];
    }
    for (int i = lanesPerBell * n; i < ioSize; ++i)
        io[i] = 0.0;

    const double two = stateScale;

    // Groups long enough that the recursions' latency hides behind the group's other bells, short
    // enough that the skew's extra steps per sub-block stay few.
    for (; count > 0; count -= maxGroup, bands += maxGroup)
    {
        const int G = std::min (count, maxGroup);
        runBellGroupOn<stereo, W, maxVectors> ((G + perVector - 1) / perVector, bells, bands, G, io, n, two, states);
    }

    // Every value is a float already.
    for (int i = 0; i < n; ++i)
    {
        left[i] = (float) io[lanesPerBell * i];
        if constexpr (stereo)
            right[i] = (float) io[2 * i + 1];
    }
}

/* The bells are built for AVX-512 (eight doubles a vector, sixteen bells a group), AVX2 and the
   baseline (four doubles a vector, eight bells a group). */
template <int W, int maxGroup>
ZARNHOLT_ALWAYS_INLINE void stereoBells (const um::Ducker::BellCoefficients* bells, const int* bands, int count,
                                         float* left, float* right, int n, BellStates* states) noexcept
{
    runBells<true, W, maxGroup> (bells, bands, count, left, right, n, states);
}

template <int W, int maxGroup>
ZARNHOLT_ALWAYS_INLINE void monoBells (const um::Ducker::BellCoefficients* bells, const int* bands, int count,
                                       float* left, int n, BellStates* states) noexcept
{
    runBells<false, W, maxGroup> (bells, bands, count, left, nullptr, n, states);
}
} // namespace

namespace um::bellkernels
{
ZARNHOLT_BUILDS_EACH (runStereo, , "avx512f", (stereoBells<8, 16>), "avx2", (stereoBells<4, 8>), (stereoBells<4, 8>))
ZARNHOLT_BUILDS_EACH (runMono, , "avx512f", (monoBells<8, 16>), "avx2", (monoBells<4, 8>), (monoBells<4, 8>))
} // namespace um::bellkernels

namespace
{
typedef float Lanes __attribute__ ((vector_size (4 * um::Ducker::batch)));
typedef std::int32_t LaneMask __attribute__ ((vector_size (4 * um::Ducker::batch)));

/** The bell gains that realise the wanted cuts of up to `batch` sub-blocks at once, one sub-block
    per lane (want and x are [band][lane]): three relaxation passes against the interaction matrix,
    each row's sum taken in band order. A single solve is a long chain of dependent additions; the
    sub-blocks' solves are independent, so side by side in the lanes of a vector they cost about
    as much as one. Every lane does exactly the float operations of a solve on its own. */
ZARNHOLT_ALWAYS_INLINE void solveCutsBody (const float (*interaction)[kBands], const float (*want)[um::Ducker::batch],
                                           float (*x)[um::Ducker::batch]) noexcept
{
    Lanes w[kBands], cut[kBands];
    LaneMask keep[kBands];
    for (int i = 0; i < kBands; ++i)
    {
        std::memcpy (&w[i], want[i], sizeof (Lanes));
        cut[i] = w[i];
        // Rows that want no cut hold zero.
        keep[i] = ~(w[i] > -0.02f);
    }

    for (int pass = 0; pass < 3; ++pass)
    {
        for (int i = 0; i < kBands; ++i)
        {
            Lanes sum {};
            for (int j = 0; j < kBands; ++j)
                sum += interaction[i][j] * cut[j];

            const Lanes v = cut[i] + 0.6f * (w[i] - sum);
            const Lanes deepest = 1.5f * w[i];
            // min (v, 0), then max (that, deepest), as std::min and std::max pick (NaN included).
            const LaneMask positive = 0.0f < v;
            const Lanes low = (Lanes) ((LaneMask) v & ~positive);
            const LaneMask below = low < deepest;
            const LaneMask clamped = ((LaneMask) deepest & below) | ((LaneMask) low & ~below);
            cut[i] = (Lanes) (clamped & keep[i]);
        }
    }

    for (int i = 0; i < kBands; ++i)
        std::memcpy (x[i], &cut[i], sizeof (Lanes));
}

ZARNHOLT_BUILDS (solveCuts, , "avx512f", "avx2", solveCutsBody)
} // namespace

#if ! defined(__clang__) && defined(__GNUC__)
  #pragma GCC pop_options
#endif

namespace ch
{
void BandPassBank::set (double sampleRate) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        const auto section = bandPass (b, sampleRate);
        a1[b] = section.a1;
        a2[b] = section.a2;
        a3[b] = section.a3;
        m1[b] = section.m1;
    }
}

double BandEnvelopes::bandFreq (int band) noexcept
{
    // 62.5 * 2^(band / 2): exact powers of two for even bands, times sqrt 2 for odd ones.
    const double octave = 62.5 * (double) (1 << (band / 2));
    return (band & 1) != 0 ? octave * kSqrt2 : octave;
}

void BandEnvelopes::prepare (double sampleRate) noexcept
{
    bank.set (sampleRate);
    attackCoeff = std::exp (-1.0 / (0.005 * sampleRate));
    releaseCoeff = std::exp (-1.0 / (0.12 * sampleRate));
    clear();
}

void BandEnvelopes::clear() noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        state[b][0] = state[b][1] = 0.0;
        env[b] = 0.0;
    }
}

void BandEnvelopes::process (const float* left, const float* right, int numSamples) noexcept
{
    measureBlock (left, right, numSamples, bank, state, env, attackCoeff, releaseCoeff);
    healBands (state, env);
}

float BandEnvelopes::levelDb (int band) const noexcept
{
    return (float) powerToDb (env[band]);
}
} // namespace ch

namespace um
{
void Ducker::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    for (int b = 0; b < numBands; ++b)
        bellG[b] = eq::prewarp (bellSettings (ch::BandEnvelopes::bandFreq (b)).freq, sampleRate);
    bank.set (sampleRate);
    attackCoeff = std::exp (-1.0 / (0.005 * sampleRate));
    releaseCoeff = std::exp (-1.0 / (0.12 * sampleRate));

    // How much a bell at band j lowers band i, relative to its own cut: the bells overlap, so the
    // gains that give a wanted cut per band come from relaxing against this matrix.
    for (int j = 0; j < numBands; ++j)
    {
        const double fj = std::min (ch::BandEnvelopes::bandFreq (j), 0.45 * sampleRate);
        const auto bell = eq::design (bellSettings (fj), -6.0f, sampleRate);
        for (int i = 0; i < numBands; ++i)
        {
            const double fi = std::min ({ ch::BandEnvelopes::bandFreq (i), 0.45 * sampleRate, 0.4999 * sampleRate });
            interaction[i][j] = (float) (bell.responseDb (fi, sampleRate) / -6.0);
        }
    }

    clear();
    for (auto& o : ownDb)
        o = kFloorDb;
    subPos = 0;
}

void Ducker::clear() noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        state[b][0] = state[b][1] = 0.0;
        env[b] = 0.0;
        wantDb[b] = 0.0f;
        bellOn[b] = false;
        bellState[b][0][0] = bellState[b][0][1] = bellState[b][1][0] = bellState[b][1][1] = 0.0;
    }
    bellCount = 0;
}

void Ducker::updateCuts (const float* targetDb, const Settings& settings, double attackSmooth,
                         double releaseSmooth) noexcept
{
    healBands (state, env);

    const float sensitivityDb = 20.0f * std::clamp (settings.sensitivity, 0.0f, 1.0f);
    const float amount = std::max (settings.amount, 0.0f);

    float loudest = -200.0f;
    if (targetDb != nullptr)
        for (int b = 0; b < numBands; ++b)
            loudest = std::max (loudest, targetDb[b]);

    float ownLevel[numBands];
    for (int b = 0; b < numBands; ++b)
        ownLevel[b] = (float) powerToDb (env[b]);

    for (int b = 0; b < numBands; ++b)
    {
        const float own = ownLevel[b];
        const double f = ch::BandEnvelopes::bandFreq (b);
        float w = 0.0f;

        if (targetDb != nullptr && (double) settings.low <= f && f <= (double) settings.high && f < 0.45 * sampleRate)
        {
            const float t = targetDb[b];
            if (t > -65.0f && t > loudest - 30.0f)
            {
                const float over = (own + settings.outGain) - (t - sensitivityDb);
                if (over > 0.0f)
                    w = -std::min (0.5f * over, amount);
            }
        }

        const double c = wantDb[b] > w ? attackSmooth : releaseSmooth;
        wantDb[b] = (float) ((double) w + (double) (wantDb[b] - w) * c);
        ownDb[b] = own + settings.outGain;
    }
}

void Ducker::applyCuts (int lane) noexcept
{
    float x[numBands];
    for (int b = 0; b < numBands; ++b)
        x[b] = solvedDb[b][lane];

    bellCount = 0;
    for (int b = 0; b < numBands; ++b)
    {
        if (x[b] > -0.02f)
        {
            bellOn[b] = false;
            bellState[b][0][0] = bellState[b][0][1] = bellState[b][1][0] = bellState[b][1][1] = 0.0;
            continue;
        }

        if (! bellOn[b] || x[b] != bellGainDb[b])
        {
            // eq::design's bell, from the band's prewarp kept since prepare. Its amplitude factor
            // 10^(gain / 40) is taken as an exponential, which costs a fraction of the power
            // function when every cutting band is redesigned every sub-block; the two may round
            // to neighbouring doubles.
            constexpr double ln10Over40 = 2.302585092994045684 / 40.0;
            eq::Cascade design;
            eq::designInto (design, bellSettings (ch::BandEnvelopes::bandFreq (b)), bellG[b],
                            std::exp ((double) x[b] * ln10Over40));
            const auto& bell = design.sections[0];
            auto& c = bells[b];
            c.b1[0] = c.b1[1] = 2.0 * bell.a1;
            c.b2[0] = c.b2[1] = 2.0 * bell.a2;
            c.b3[0] = c.b3[1] = 2.0 * bell.a3;
            c.h1[0] = c.h1[1] = 0.5 * bell.m1;
            bellGainDb[b] = x[b];
        }
        bellOn[b] = true;
        bellBands[bellCount++] = b;
    }
}

void Ducker::process (float* left, float* right, int numSamples, const float* targetDb,
                      const Settings& settings, bool enabled) noexcept
{
    // The cuts are smoothed once per sub-block, so the time constants count sub-blocks.
    const double attackMs = std::max ((double) settings.speed, 1.0);
    const double releaseMs = std::max (4.0 * (double) settings.speed, 4.0);
    const double perSecond = sampleRate / subBlock;
    const double attackSmooth = std::exp (-1.0 / (attackMs * 0.001 * perSecond));
    const double releaseSmooth = std::exp (-1.0 / (releaseMs * 0.001 * perSecond));

    if (! enabled && bellCount > 0)
    {
        // Switched off: the bells stop at once and start from rest when switched on again.
        bellCount = 0;
        for (int b = 0; b < numBands; ++b)
        {
            bellOn[b] = false;
            bellState[b][0][0] = bellState[b][0][1] = bellState[b][1][0] = bellState[b][1][1] = 0.0;
        }
    }

    // The audio is taken in segments of up to `batch` sub-blocks: first the whole segment is
    // measured and the wanted cuts smoothed once per sub-block (the measurement reads the input,
    // which the bells change only afterwards), then the bell gains for all of its sub-blocks are
    // solved together, then the bells run, each sub-block with its own gains. A call that ends
    // inside a sub-block cannot wait for the rest of it: the samples it has of that sub-block run
    // with the gains in force, and the sub-block's own gains take over with its remaining samples
    // in the next call. So with host blocks in multiples of the sub-block, every sample is
    // filtered with the cuts measured up to the end of its own sub-block.
    int start = 0;
    while (start < numSamples)
    {
        const int segment = std::min (numSamples - start, (subBlock - subPos) + (batch - 1) * subBlock);
        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;
        const int firstPos = subPos;

        int solved = 0;
        for (int at = 0; at < segment;)
        {
            const int n = std::min (subBlock - subPos, segment - at);
            measureBlock (l + at, r != nullptr ? r + at : nullptr, n, bank, state, env, attackCoeff, releaseCoeff);
            at += n;
            subPos += n;
            if (subPos >= subBlock)
            {
                subPos = 0;
                updateCuts (targetDb, settings, attackSmooth, releaseSmooth);
                if (enabled)
                {
                    for (int b = 0; b < numBands; ++b)
                        pendingDb[b][solved] = wantDb[b];
                    ++solved;
                }
            }
        }

        if (solved > 0)
            solveCuts (interaction, pendingDb, solvedDb);

        int pos = firstPos, applied = 0;
        for (int at = 0; at < segment;)
        {
            const int n = std::min (subBlock - pos, segment - at);
            if (enabled && pos + n == subBlock)
                applyCuts (applied++);
            if (bellCount > 0)
            {
                if (r != nullptr)
                    bellkernels::runStereo (bells, bellBands, bellCount, l + at, r + at, n, bellState);
                else
                    bellkernels::runMono (bells, bellBands, bellCount, l + at, n, bellState);
            }
            at += n;
            pos += n;
            if (pos >= subBlock)
                pos = 0;
        }

        start += segment;
    }
}
} // namespace um
