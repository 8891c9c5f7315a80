#include "engine/dsp/Unmask.h"

#include <algorithm>
#include <cmath>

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

/** One sample of the mono sum through all band-passes into the power envelopes. */
inline void measure (double x, const eq::Section* sections, double (*state)[2], double* env, double attack,
                     double release) noexcept
{
    for (int b = 0; b < kBands; ++b)
    {
        const double y = sections[b].process (x, state[b][0], state[b][1]);
        const double p = y * y;
        env[b] = p + (env[b] - p) * (p > env[b] ? attack : release);
    }
}

inline void measureBlock (const float* left, const float* right, int numSamples, const eq::Section* sections,
                          double (*state)[2], double* env, double attack, double release) noexcept
{
    if (right == nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
            measure ((double) left[i], sections, state, env, attack, release);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            measure (((double) left[i] + (double) right[i]) * 0.5, sections, state, env, attack, release);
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
    measureBlock (left, right, numSamples, sections, state, env, attackCoeff, releaseCoeff);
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
        sections[b] = bandPass (b, sampleRate);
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
    for (int b = 0; b < numBands; ++b)
    {
        if (x[b] > -0.02f)
        {
            bellOn[b] = false;
            for (auto& channel : bellState)
                channel[b][0] = channel[b][1] = 0.0;
            continue;
        }

        bells[b] = eq::design (bellSettings (ch::BandEnvelopes::bandFreq (b)), x[b], sampleRate).sections[0];
        bellOn[b] = true;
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

        measureBlock (l, r, n, sections, state, env, attackCoeff, releaseCoeff);

        if (anyBell)
        {
            for (int b = 0; b < numBands; ++b)
            {
                if (! bellOn[b])
                    continue;
                const auto& bell = bells[b];
                auto& sl = bellState[0][b];
                for (int i = 0; i < n; ++i)
                    l[i] = (float) bell.process ((double) l[i], sl[0], sl[1]);
                if (r != nullptr)
                {
                    auto& sr = bellState[1][b];
                    for (int i = 0; i < n; ++i)
                        r[i] = (float) bell.process ((double) r[i], sr[0], sr[1]);
                }
            }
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
