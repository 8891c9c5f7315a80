#include "engine/dsp/Unmask.h"

#include <algorithm>
#include <cmath>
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

#if defined(__x86_64__) && defined(__has_attribute)
  #if __has_attribute(target_clones)
    #define ZARNHOLT_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
  #endif
#endif
#ifndef ZARNHOLT_VECTOR_CLONES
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

/** Left and right side by side: both channels share every bell's coefficients. */
typedef double Pair __attribute__ ((vector_size (16)));
typedef float PairF __attribute__ ((vector_size (8)));

/** Runs step (i, guarded) for the steps of a run of n samples through G stages skewed by one
    sample each (stage j takes sample i - j): the stages' recursions are then independent within a
    step and overlap in the CPU. Only the first and last G - 1 steps need the guard that skips
    stages outside the run. */
template <int G, typename Step>
inline void skewed (int n, Step&& step) noexcept
{
    constexpr int lag = G - 1;
    int i = 0;
    for (; i < lag; ++i)
        step (i, std::true_type {});
    for (; i < n; ++i)
        step (i, std::false_type {});
    for (i = std::max (n, lag); i < n + lag; ++i)
        step (i, std::true_type {});
}

/** Runs a sub-block through a group of up to four bells in series, sample by sample and both
    channels at once, so that the bells' state recursions (the only serial dependencies) overlap in
    the CPU instead of running one after another. The arithmetic is eq::Section::process's with the
    bell's mix (1, m1, 0), and every value between two bells is rounded to float as the channel
    buffer held it when the bells ran one at a time (each bell on its own sample, see skewed());
    only the factors 2 of the state update are
    folded into the coefficients, which scales by powers of two and so rounds identically. */
template <int G>
inline void runBellGroup (const eq::Section* bells, const int* bands, float* left, float* right, int n,
                          double (*stateL)[2], double (*stateR)[2]) noexcept
{
    Pair b1[G], b2[G], b3[G], h1[G], s1[G], s2[G];
    for (int j = 0; j < G; ++j)
    {
        const auto& bell = bells[bands[j]];
        b1[j] = Pair { 2.0 * bell.a1, 2.0 * bell.a1 };
        b2[j] = Pair { 2.0 * bell.a2, 2.0 * bell.a2 };
        b3[j] = Pair { 2.0 * bell.a3, 2.0 * bell.a3 };
        h1[j] = Pair { 0.5 * bell.m1, 0.5 * bell.m1 };
        s1[j] = Pair { stateL[bands[j]][0], stateR[bands[j]][0] };
        s2[j] = Pair { stateL[bands[j]][1], stateR[bands[j]][1] };
    }

    Pair carry[G] {};
    auto step = [&] (int i, auto guarded)
    {
        for (int j = G - 1; j >= 0; --j)
        {
            const int at = i - j;
            if constexpr (decltype (guarded)::value)
                if (at < 0 || at >= n)
                    continue;
            const Pair x = j == 0 ? Pair { (double) left[i], (double) right[i] } : carry[j];
            const Pair d = x - s2[j];
            const Pair t = b1[j] * s1[j] + b2[j] * d;
            const Pair u = (s2[j] + s2[j] + b2[j] * s1[j]) + b3[j] * d;
            const Pair y = __builtin_convertvector (__builtin_convertvector (x + h1[j] * t, PairF), Pair);
            s1[j] = t - s1[j];
            s2[j] = u - s2[j];
            if (j == G - 1)
            {
                left[at] = (float) y[0];
                right[at] = (float) y[1];
            }
            else
            {
                carry[j + 1] = y;
            }
        }
    };
    skewed<G> (n, step);

    for (int j = 0; j < G; ++j)
    {
        stateL[bands[j]][0] = s1[j][0];
        stateL[bands[j]][1] = s2[j][0];
        stateR[bands[j]][0] = s1[j][1];
        stateR[bands[j]][1] = s2[j][1];
    }
}

/** Mono: one channel, the same arithmetic. */
template <int G>
inline void runBellGroupMono (const eq::Section* bells, const int* bands, float* left, int n, double (*state)[2]) noexcept
{
    double b1[G], b2[G], b3[G], h1[G], s1[G], s2[G];
    for (int j = 0; j < G; ++j)
    {
        const auto& bell = bells[bands[j]];
        b1[j] = 2.0 * bell.a1;
        b2[j] = 2.0 * bell.a2;
        b3[j] = 2.0 * bell.a3;
        h1[j] = 0.5 * bell.m1;
        s1[j] = state[bands[j]][0];
        s2[j] = state[bands[j]][1];
    }

    double carry[G] {};
    auto step = [&] (int i, auto guarded)
    {
        for (int j = G - 1; j >= 0; --j)
        {
            const int at = i - j;
            if constexpr (decltype (guarded)::value)
                if (at < 0 || at >= n)
                    continue;
            const double x = j == 0 ? (double) left[i] : carry[j];
            const double d = x - s2[j];
            const double t = b1[j] * s1[j] + b2[j] * d;
            const double u = (s2[j] + s2[j] + b2[j] * s1[j]) + b3[j] * d;
            const double y = (double) (float) (x + h1[j] * t);
            s1[j] = t - s1[j];
            s2[j] = u - s2[j];
            if (j == G - 1)
                left[at] = (float) y;
            else
                carry[j + 1] = y;
        }
    };
    skewed<G> (n, step);

    for (int j = 0; j < G; ++j)
    {
        state[bands[j]][0] = s1[j];
        state[bands[j]][1] = s2[j];
    }
}

template <int G, bool stereo>
inline void runGroup (const eq::Section* bells, const int* bands, float* left, float* right, int n,
                      double (*stateL)[2], double (*stateR)[2]) noexcept
{
    if constexpr (stereo)
        runBellGroup<G> (bells, bands, left, right, n, stateL, stateR);
    else
        runBellGroupMono<G> (bells, bands, left, n, stateL);
}

template <bool stereo>
void runBells (const eq::Section* bells, const int* bands, int count, float* left, float* right, int n,
               double (*stateL)[2], double (*stateR)[2]) noexcept
{
    for (; count >= 4; count -= 4, bands += 4)
        runGroup<4, stereo> (bells, bands, left, right, n, stateL, stateR);
    switch (count)
    {
        case 3: runGroup<3, stereo> (bells, bands, left, right, n, stateL, stateR); break;
        case 2: runGroup<2, stereo> (bells, bands, left, right, n, stateL, stateR); break;
        case 1: runGroup<1, stereo> (bells, bands, left, right, n, stateL, stateR); break;
        default: break;
    }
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
        for (auto& channel : bellState)
            channel[b][0] = channel[b][1] = 0.0;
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

void Ducker::designBells() noexcept
{
    float x[numBands];
    std::copy (std::begin (wantDb), std::end (wantDb), x);

    for (int pass = 0; pass < 3; ++pass)
    {
        for (int i = 0; i < numBands; ++i)
        {
            if (wantDb[i] > -0.02f)
            {
                x[i] = 0.0f;
                continue;
            }

            float sum = 0.0f;
            for (int j = 0; j < numBands; ++j)
                sum += interaction[i][j] * x[j];

            const float v = x[i] + 0.6f * (wantDb[i] - sum);
            const float deepest = 1.5f * wantDb[i];
            x[i] = v < deepest ? deepest : std::min (v, 0.0f);
        }
    }

    anyBell = false;
    bellCount = 0;
    bellCount = 0;
    for (int b = 0; b < numBands; ++b)
    {
        if (x[b] > -0.02f)
        {
            bellOn[b] = false;
            for (auto& channel : bellState)
                channel[b][0] = channel[b][1] = 0.0;
            continue;
        }

        if (! bellOn[b] || x[b] != bellGainDb[b])
        {
            bells[b] = bellSection (bellG[b], x[b]);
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
            for (auto& channel : bellState)
                channel[b][0] = channel[b][1] = 0.0;
        }
    }

    int start = 0;
    while (start < numSamples)
    {
        const int n = std::min (subBlock - subPos, numSamples - start);
        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;

        measureBlock (l, r, n, bank, state, env, attackCoeff, releaseCoeff);

        if (anyBell)
        {
            if (r != nullptr)
                runBells<true> (bells, bellBands, bellCount, l, r, n, bellState[0], bellState[1]);
            else
                runBells<false> (bells, bellBands, bellCount, l, r, n, bellState[0], bellState[1]);
        }

        start += n;
        subPos += n;
        if (subPos >= subBlock)
        {
            subPos = 0;
            updateCuts (targetDb, settings, attackSmooth, releaseSmooth);
            if (enabled)
                designBells();
        }
    }
}
} // namespace um
