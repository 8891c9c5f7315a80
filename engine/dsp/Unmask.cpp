#include "engine/dsp/Unmask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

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
    s.type = 0;
    s.freq = (float) freq;
    s.q = 2.0f;
    s.slope = 1;
    s.range = 0.0f;
    s.thresh = -24.0f;
    s.attack = 10.0f;
    s.release = 120.0f;
    s.place = 0;
    return s;
}

/* The kernels below are built for AVX-512, AVX2 and the baseline, the loader picking the first the
   processor has. AVX-512 brings fused multiply-adds, which round a product and a sum once instead
   of twice: every clone must round each of them on its own, as the baseline does, so that all give
   the same result. gcc fuses across statements too, so it is told per function. */
#ifdef __clang__
  #pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
  #pragma GCC push_options
  #pragma GCC optimize ("fp-contract=off")
#endif

#if defined(__x86_64__) && defined(__ELF__)
  #define ZARNHOLT_VECTOR_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
  #define ZARNHOLT_VECTOR_CLONES
#endif

/** A block of the mono sum through all band-passes into the power envelopes. The states sit in
    local arrays for the block and the bands are the inner loop, so the compiler runs the sixteen
    bands side by side in vector registers; the arithmetic is eq::Section::process's with the mix
    (0, k, 0) of a band-pass, in the same order, and the envelope's attack or release is a select. */
ZARNHOLT_VECTOR_CLONES
void measureBlock (const float* left, const float* right, int numSamples, const ch::BandPassBank& bank,
                   double (*state)[2], double* env, double attack, double release) noexcept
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

/** The ducking bell of gain gainDb on a band whose frequency term is g: eq::design's bell (q 2)
    without its tangent, which depends on the band alone. */
eq::Section bellSection (double g, float gainDb) noexcept
{
    constexpr double ln10Over40 = 2.302585092994045684 / 40.0;
    const double A = std::exp ((double) gainDb * ln10Over40);
    eq::Section s;
    s.g = g;
    s.k = 1.0 / (2.0 * A);
    s.m0 = 1.0;
    s.m1 = s.k * (A * A - 1.0);
    s.m2 = 0.0;
    s.updateSvf();
    return s;
}

// The bell runner's helpers must be inlined into the vector clones to be compiled for them.
#if defined(__GNUC__)
  #define ZARNHOLT_ALWAYS_INLINE __attribute__ ((always_inline)) inline
  #define ZARNHOLT_ALWAYS_INLINE_LAMBDA __attribute__ ((always_inline))
#else
  #define ZARNHOLT_ALWAYS_INLINE inline
  #define ZARNHOLT_ALWAYS_INLINE_LAMBDA
#endif

typedef double V4 __attribute__ ((vector_size (32)));
typedef float V4F __attribute__ ((vector_size (16)));
typedef long long M4 __attribute__ ((vector_size (32)));
typedef double V2 __attribute__ ((vector_size (16)));

/** Each value rounded to float, as a float buffer would hold it. Written element by element
    because gcc lowers a direct conversion of the float vector back to double in two halves through
    memory, while these four element conversions become one instruction. */
ZARNHOLT_ALWAYS_INLINE void roundToFloat (V4& x) noexcept
{
    const V4F f = __builtin_convertvector (x, V4F);
    x = V4 { (double) f[0], (double) f[1], (double) f[2], (double) f[3] };
}

/** Runs a sub-block through up to eight bells in series, all of them at once: bell j takes sample
    i - j at step i (skewed by one sample each), so within a step the bells are independent and sit
    side by side in the lanes of a few vectors, left and right next to each other when stereo.
    Between steps every bell's output moves one bell along, which is a shift by one bell's lanes
    across the vectors. The arithmetic per lane is eq::Section::process's with the bell's mix
    (1, m1, 0), in the same order, and every value between two bells is rounded to float as the
    channel buffer held it when the bells ran one at a time; only the factors 2 of the state update
    are folded into the coefficients, which scales by powers of two and so rounds identically.
    In the first and last G - 1 steps the bells outside the run keep their states. */
using BellStates = double[2][2];

template <int G, bool stereo>
ZARNHOLT_ALWAYS_INLINE void runBellGroup (const um::Ducker::BellCoefficients* bells, const int* bands, double* io, int n,
                                          double two, BellStates* states) noexcept
{
    constexpr int lanesPerBell = stereo ? 2 : 1;
    constexpr int bellsPerVector = 4 / lanesPerBell;
    constexpr int V = (G + bellsPerVector - 1) / bellsPerVector;
    constexpr int lastVector = (G - 1) / bellsPerVector;
    constexpr int lastLane = ((G - 1) % bellsPerVector) * lanesPerBell;

    // Lanes past the last bell carry zero coefficients and states; they stay at rest and nothing
    // reads their outputs.
    V4 b1[V], b2[V], b3[V], h1[V], s1[V], s2[V], bellIndex[V];
    for (int v = 0; v < V; ++v)
    {
        for (int lane = 0; lane < 4; ++lane)
            bellIndex[v][lane] = (double) (v * bellsPerVector + lane / lanesPerBell);

        if constexpr (stereo)
        {
            // Both of a bell's channels share its coefficients: each vector is two pairs.
            const int j0 = bands[2 * v];
            const bool second = 2 * v + 1 < G;
            const int j1 = second ? bands[2 * v + 1] : j0;
            auto join = [second] (V4& to, const double* lo, const double* hi)
            {
                to = V4 { lo[0], lo[1], second ? hi[0] : 0.0, second ? hi[1] : 0.0 };
            };
            join (b1[v], bells[j0].b1, bells[j1].b1);
            join (b2[v], bells[j0].b2, bells[j1].b2);
            join (b3[v], bells[j0].b3, bells[j1].b3);
            join (h1[v], bells[j0].h1, bells[j1].h1);
            join (s1[v], states[j0][0], states[j1][0]);
            join (s2[v], states[j0][1], states[j1][1]);
        }
        else
        {
            for (int lane = 0; lane < 4; ++lane)
            {
                const int k = 4 * v + lane;
                const bool on = k < G;
                const int j = on ? bands[k] : bands[0];
                b1[v][lane] = on ? bells[j].b1[0] : 0.0;
                b2[v][lane] = on ? bells[j].b2[0] : 0.0;
                b3[v][lane] = on ? bells[j].b3[0] : 0.0;
                h1[v][lane] = on ? bells[j].h1[0] : 0.0;
                s1[v][lane] = on ? states[j][0][0] : 0.0;
                s2[v][lane] = on ? states[j][1][0] : 0.0;
            }
        }
    }

    V4 y[V];
    for (int v = 0; v < V; ++v)
        y[v] = V4 {};

    auto step = [&] (int i, auto guarded) ZARNHOLT_ALWAYS_INLINE_LAMBDA
    {
        constexpr bool edge = decltype (guarded)::value;
        // Past the run this reads the zeros behind it; the bells it reaches are idle.
        V4 in;
        if constexpr (stereo)
            std::memcpy (&in, io + 2 * i, sizeof in);
        else
            in = V4 { io[i], 0.0, 0.0, 0.0 };

        V4 x[V];
        if constexpr (stereo)
        {
            x[0] = __builtin_shufflevector (in, y[0], 0, 1, 4, 5);
            for (int v = 1; v < V; ++v)
                x[v] = __builtin_shufflevector (y[v - 1], y[v], 2, 3, 4, 5);
        }
        else
        {
            x[0] = __builtin_shufflevector (in, y[0], 0, 4, 5, 6);
            for (int v = 1; v < V; ++v)
                x[v] = __builtin_shufflevector (y[v - 1], y[v], 3, 4, 5, 6);
        }

        const double at = (double) i;
        const V4 now { at, at, at, at };
        const V4 end { at - (double) n, at - (double) n, at - (double) n, at - (double) n };
        for (int v = 0; v < V; ++v)
        {
            const V4 d = x[v] - s2[v];
            const V4 t = b1[v] * s1[v] + b2[v] * d;
            const V4 u = (two * s2[v] + b2[v] * s1[v]) + b3[v] * d;
            y[v] = x[v] + h1[v] * t;
            roundToFloat (y[v]);
            const V4 n1 = t - s1[v];
            const V4 n2 = u - s2[v];
            if constexpr (edge)
            {
                // Bell j runs in this step when sample i - j lies in the run.
                const M4 run = (bellIndex[v] <= now) & (bellIndex[v] > end);
                s1[v] = (V4) (((M4) n1 & run) | ((M4) s1[v] & ~run));
                s2[v] = (V4) (((M4) n2 & run) | ((M4) s2[v] & ~run));
            }
            else
            {
                s1[v] = n1;
                s2[v] = n2;
            }
        }

        const int out = i - (G - 1);
        if (! edge || out >= 0)
        {
            if constexpr (stereo)
            {
                const V2 o = __builtin_shufflevector (y[lastVector], y[lastVector], lastLane, lastLane + 1);
                std::memcpy (io + 2 * out, &o, sizeof o);
            }
            else
            {
                io[out] = y[lastVector][lastLane];
            }
        }
    };

    constexpr int lag = G - 1;
    int i = 0;
    for (; i < std::min (lag, n); ++i)
        step (i, std::true_type {});
    for (; i < n; ++i)
        step (i, std::false_type {});
    for (; i < n + lag; ++i)
        step (i, std::true_type {});

    for (int k = 0; k < G; ++k)
    {
        auto& st = states[bands[k]];
        const int v = k / bellsPerVector, lane = (k % bellsPerVector) * lanesPerBell;
        st[0][0] = s1[v][lane];
        st[1][0] = s2[v][lane];
        if constexpr (stereo)
        {
            st[0][1] = s1[v][lane + 1];
            st[1][1] = s2[v][lane + 1];
        }
    }
}

/** Read through a volatile, so that the compiler keeps the state's doubling a multiplication
    (exact either way) instead of an addition: the additions' ports are the busier ones. */
volatile double stateScale = 2.0;

template <bool stereo>
ZARNHOLT_ALWAYS_INLINE void runBells (const um::Ducker::BellCoefficients* bells, const int* bands, int count, float* left,
                                      float* right, int n, BellStates* states) noexcept
{
    // The run as doubles, left and right interleaved, followed by zeros the skewed reads may reach.
    constexpr int lanesPerBell = stereo ? 2 : 1;
    alignas (32) double io[lanesPerBell * (um::Ducker::subBlock + 8)];
    for (int i = 0; i < n; ++i)
    {
        io[lanesPerBell * i] = (double) left[i];
        if constexpr (stereo)
            io[2 * i + 1] = (double) right[i];
    }
    for (int i = lanesPerBell * n; i < lanesPerBell * (n + 8); ++i)
        io[i] = 0.0;

    const double two = stateScale;

    // Groups of eight: long enough that the recursions' latency hides behind the group's other
    // bells, short enough that the skew's extra steps per sub-block stay few.
    for (; count > 0; count -= 8, bands += 8)
    {
        switch (std::min (count, 8))
        {
            case 1: runBellGroup<1, stereo> (bells, bands, io, n, two, states); break;
            case 2: runBellGroup<2, stereo> (bells, bands, io, n, two, states); break;
            case 3: runBellGroup<3, stereo> (bells, bands, io, n, two, states); break;
            case 4: runBellGroup<4, stereo> (bells, bands, io, n, two, states); break;
            case 5: runBellGroup<5, stereo> (bells, bands, io, n, two, states); break;
            case 6: runBellGroup<6, stereo> (bells, bands, io, n, two, states); break;
            case 7: runBellGroup<7, stereo> (bells, bands, io, n, two, states); break;
            default: runBellGroup<8, stereo> (bells, bands, io, n, two, states); break;
        }
    }

    // Every value is a float already.
    for (int i = 0; i < n; ++i)
    {
        left[i] = (float) io[lanesPerBell * i];
        if constexpr (stereo)
            right[i] = (float) io[2 * i + 1];
    }
}

ZARNHOLT_VECTOR_CLONES
void runBellsStereo (const um::Ducker::BellCoefficients* bells, const int* bands, int count, float* left, float* right,
                     int n, BellStates* states) noexcept
{
    runBells<true> (bells, bands, count, left, right, n, states);
}

ZARNHOLT_VECTOR_CLONES
void runBellsMono (const um::Ducker::BellCoefficients* bells, const int* bands, int count, float* left, int n,
                   BellStates* states) noexcept
{
    runBells<false> (bells, bands, count, left, nullptr, n, states);
}

typedef float Lanes __attribute__ ((vector_size (4 * um::Ducker::batch)));
typedef std::int32_t LaneMask __attribute__ ((vector_size (4 * um::Ducker::batch)));

/** The bell gains that realise the wanted cuts of up to `batch` sub-blocks at once, one sub-block
    per lane (want and x are [band][lane]): three relaxation passes against the interaction matrix,
    each row's sum taken in band order. A single solve is a long chain of dependent additions; the
    sub-blocks' solves are independent, so side by side in the lanes of a vector they cost about
    as much as one. Every lane does exactly the float operations of a solve on its own. */
ZARNHOLT_VECTOR_CLONES
void solveCuts (const float (*interaction)[kBands], const float (*want)[um::Ducker::batch],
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

inline double powerToDb (double p) noexcept { return 10.0 * std::log10 (std::max (p, 1e-12)) + 3.0; }
} // namespace

#if ! defined(__clang__) && defined(__GNUC__)
  #pragma GCC pop_options
#endif

namespace ch
{
void BandPassBank::set (const eq::Section* sections) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        a1[b] = sections[b].a1;
        a2[b] = sections[b].a2;
        a3[b] = sections[b].a3;
        m1[b] = sections[b].m1;
    }
}

double BandEnvelopes::bandFreq (int band) noexcept
{
    // 62.5 * 2^(band / 2): exact powers of two for even bands, times sqrt 2 for odd ones.
    const double octave = 62.5 * (double) (1 << (band / 2));
    return (band & 1) != 0 ? octave * 1.4142135623730951 : octave;
}

void BandEnvelopes::prepare (double sampleRate) noexcept
{
    for (int b = 0; b < numBands; ++b)
        sections[b] = bandPass (b, sampleRate);
    bank.set (sections);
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
    {
        sections[b] = bandPass (b, sampleRate);
        bellG[b] = eq::design (bellSettings (ch::BandEnvelopes::bandFreq (b)), 0.0f, sampleRate).sections[0].g;
    }
    bank.set (sections);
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
        o = -120.0f;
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
    anyBell = false;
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

    for (int b = 0; b < numBands; ++b)
    {
        const auto own = (float) powerToDb (env[b]);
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

    anyBell = false;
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
            const auto bell = bellSection (bellG[b], x[b]);
            auto& c = bells[b];
            c.b1[0] = c.b1[1] = 2.0 * bell.a1;
            c.b2[0] = c.b2[1] = 2.0 * bell.a2;
            c.b3[0] = c.b3[1] = 2.0 * bell.a3;
            c.h1[0] = c.h1[1] = 0.5 * bell.m1;
            bellGainDb[b] = x[b];
        }
        bellOn[b] = true;
        bellBands[bellCount++] = b;
        anyBell = true;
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

    if (! enabled && anyBell)
    {
        // Switched off: the bells stop at once and start from rest when switched on again.
        anyBell = false;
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
    // solved together, then the bells run, each sub-block with the gains of the one before.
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
            if (anyBell)
            {
                if (r != nullptr)
                    runBellsStereo (bells, bellBands, bellCount, l + at, r + at, n, bellState);
                else
                    runBellsMono (bells, bellBands, bellCount, l + at, n, bellState);
            }
            at += n;
            pos += n;
            if (pos >= subBlock)
            {
                pos = 0;
                if (enabled)
                    applyCuts (applied++);
            }
        }

        start += segment;
    }
}
} // namespace um
