#include "engine/dsp/EqBand.h"

#include <algorithm>
#include <cmath>

namespace ch
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356;

/** One glide step in the logarithmic domain (frequency and Q). */
float glideLog (float from, float to) noexcept
{
    const double a = std::log (std::max ((double) from, 1e-6));
    const double b = std::log (std::max ((double) to, 1e-6));
    return (float) std::exp (a + (b - a) * EqBand::kGlide);
}
} // namespace

void EqBand::prepare (double rate) noexcept
{
    sampleRate = rate;
    resetForEqOff();
}

void EqBand::resetForEqOff() noexcept
{
    // The fade is kept on purpose: a band that was fully on comes back with the equaliser
    // without a fade-in. A band that is not enabled has its fade cleared in process().
    initialised = false;
    subPos = 0;
    subActive = false;
    clearState();
}

void EqBand::clearState() noexcept
{
    for (auto& channel : bandState)
        for (auto& s : channel)
            s[0] = s[1] = 0.0;
    for (auto& s : detectorState)
        s[0] = s[1] = 0.0;
    detectorEnv = 0.0;
    dynDb = 0.0f;
    detecting = false;
}

void EqBand::process (float* left, float* right, int numSamples, const eq::BandSettings& t) noexcept
{
    target = t;
    target.type = std::clamp ((int) target.type, 0, 6);
    target.slope = std::clamp ((int) target.slope, 0, 5);
    target.place = std::clamp ((int) target.place, 0, 4);

    if (! initialised)
    {
        current = target;
        initialised = true;
        subPos = 0;
    }

    if (! target.enabled && ! current.enabled)
    {
        // Silent and idle: nothing to run. The fade starts from 0 whenever the band comes back,
        // so it always fades in from a cleared state.
        clearState();
        fade = 0.0f;
        subPos = 0;
        subActive = false;
        return;
    }

    for (int i = 0; i < numSamples;)
    {
        if (subPos == 0)
            beginSubBlock();

        const int n = std::min (kSubBlock - subPos, numSamples - i);
        float* l = left + i;
        float* r = right != nullptr ? right + i : nullptr;

        if (subActive)
        {
            if (detecting)
                runDetector (l, r, n);
            filter (l, r, n);
        }

        subPos += n;
        if (subPos == kSubBlock)
            subPos = 0;
        i += n;
    }
}

void EqBand::beginSubBlock() noexcept
{
    current.freq = glideLog (current.freq, target.freq);
    current.q = glideLog (current.q, target.q);
    current.gain += (target.gain - current.gain) * (float) kGlide;
    current.type = target.type;
    current.slope = target.slope;
    current.range = target.range;
    current.thresh = target.thresh;
    current.attack = target.attack;
    current.release = target.release;

    if (current.place != target.place)
    {
        // Another place feeds other signals through the sections; their memory means nothing there.
        for (auto& channel : bandState)
            for (auto& s : channel)
                s[0] = s[1] = 0.0;
        current.place = target.place;
    }

    const float old = fade;
    fade = target.enabled ? std::min (fade + kFadeStep, 1.0f) : std::max (fade - kFadeStep, 0.0f);

    if (old == 0.0f && fade == 0.0f)
    {
        current.enabled = false;
        subActive = false;
        clearState();
        return;
    }

    current.enabled = true;
    subActive = true;
    fadeFrom = old;
    fadeTo = fade;

    const bool shelfOrBell = current.type >= 0 && current.type <= 2;
    detecting = shelfOrBell && std::abs (current.range) >= 0.01f;

    if (detecting)
    {
        // The envelope as it stands after the audio heard so far sets this sub-block's offset.
        const double e = 20.0 * std::log10 (std::max (detectorEnv, 1e-7));
        const double amount = std::min (0.75 * std::max (e - (double) current.thresh, 0.0), (double) std::abs (current.range));
        dynDb = (float) (current.range < 0.0f ? -amount : amount);

        const double f = current.freq < 10.0f ? 10.0 : std::min ((double) current.freq, 0.49 * sampleRate);
        detector = eq::Section();
        detector.g = std::tan (kPi * f / sampleRate);
        if (current.type == 0)
        {
            detector.k = current.q < 0.1f ? 10.0 : 1.0 / std::min ((double) current.q, 40.0);
            detector.m0 = 0.0; detector.m1 = detector.k; detector.m2 = 0.0;
        }
        else if (current.type == 1)
        {
            detector.k = kSqrt2;
            detector.m0 = 0.0; detector.m1 = 0.0; detector.m2 = 1.0;
        }
        else
        {
            detector.k = kSqrt2;
            detector.m0 = 1.0; detector.m1 = -kSqrt2; detector.m2 = -1.0;
        }
        detector.updateSvf();

        const double attackMs = std::max ((double) current.attack, 0.1);
        const double releaseMs = std::max ((double) current.release, 1.0);
        attackCoef = std::exp (-1.0 / (attackMs * 0.001 * sampleRate));
        releaseCoef = std::exp (-1.0 / (releaseMs * 0.001 * sampleRate));
    }
    else
    {
        dynDb *= 0.7f;
    }

    const float gain = shelfOrBell ? current.gain + dynDb : current.gain;
    cascade = eq::design (current, gain, sampleRate);
}

void EqBand::runDetector (const float* left, const float* right, int n) noexcept
{
    double env = detectorEnv;
    auto follow = [&] (double level)
    {
        env = level + (env - level) * (level > env ? attackCoef : releaseCoef);
    };
    auto& a = detectorState[0];
    auto& b = detectorState[1];

    switch (current.place)
    {
        case 0:
            if (right != nullptr)
            {
                for (int i = 0; i < n; ++i)
                {
                    const double ya = std::abs (detector.process ((double) left[i], a[0], a[1]));
                    const double yb = std::abs (detector.process ((double) right[i], b[0], b[1]));
                    follow (std::max (ya, yb));
                }
                break;
            }
            [[fallthrough]];
        case 1:
            for (int i = 0; i < n; ++i)
                follow (std::abs (detector.process ((double) left[i], a[0], a[1])));
            break;
        case 2:
        {
            const float* x = right != nullptr ? right : left;
            for (int i = 0; i < n; ++i)
                follow (std::abs (detector.process ((double) x[i], a[0], a[1])));
            break;
        }
        case 3:
            for (int i = 0; i < n; ++i)
            {
                const double m = right != nullptr ? ((double) left[i] + (double) right[i]) * 0.5 : (double) left[i];
                follow (std::abs (detector.process (m, a[0], a[1])));
            }
            break;
        default:
            for (int i = 0; i < n; ++i)
            {
                const double s = right != nullptr ? ((double) left[i] - (double) right[i]) * 0.5 : 0.0;
                follow (std::abs (detector.process (s, a[0], a[1])));
            }
            break;
    }

    detectorEnv = env;
}

void EqBand::filter (float* left, float* right, int n) noexcept
{
    if (fadeFrom == 1.0f && fadeTo == 1.0f)
        filterPlace<false> (left, right, n);
    else
        filterPlace<true> (left, right, n);
}

template <bool Blend>
void EqBand::filterPlace (float* left, float* right, int n) noexcept
{
    const eq::Cascade& c = cascade;
    const double wFrom = (double) fadeFrom;
    const double wSpan = (double) fadeTo - (double) fadeFrom;
    const int pos = subPos;

    // Weight of the i-th sample of this call: from dry towards filtered across the 16 samples.
    auto weight = [&] (int i) { return wFrom + wSpan * ((double) (pos + i + 1) * (1.0 / kSubBlock)); };

    auto one = [&] (float* x, double (*st)[2])
    {
        for (int i = 0; i < n; ++i)
        {
            const double dry = (double) x[i];
            double y = c.process (dry, st);
            if constexpr (Blend)
                y = dry + weight (i) * (y - dry);
            x[i] = (float) y;
        }
    };

    switch (current.place)
    {
        case 1:
            one (left, bandState[0]);
            break;
        case 2:
            if (right != nullptr)
                one (right, bandState[1]);
            break;
        case 3:
            if (right == nullptr)
            {
                one (left, bandState[0]);
                break;
            }
            for (int i = 0; i < n; ++i)
            {
                const double l = (double) left[i], r = (double) right[i];
                const double s = (l - r) * 0.5;
                const double m = c.process ((l + r) * 0.5, bandState[0]);
                double lo = m + s, ro = m - s;
                if constexpr (Blend)
                {
                    const double w = weight (i);
                    lo = l + w * (lo - l);
                    ro = r + w * (ro - r);
                }
                left[i] = (float) lo;
                right[i] = (float) ro;
            }
            break;
        case 4:
            if (right == nullptr)
                break;
            for (int i = 0; i < n; ++i)
            {
                const double l = (double) left[i], r = (double) right[i];
                const double m = (l + r) * 0.5;
                const double s = c.process ((l - r) * 0.5, bandState[0]);
                double lo = m + s, ro = m - s;
                if constexpr (Blend)
                {
                    const double w = weight (i);
                    lo = l + w * (lo - l);
                    ro = r + w * (ro - r);
                }
                left[i] = (float) lo;
                right[i] = (float) ro;
            }
            break;
        default:
            if (right == nullptr)
            {
                one (left, bandState[0]);
                break;
            }
            for (int i = 0; i < n; ++i)
            {
                const double l = (double) left[i], r = (double) right[i];
                double lo = l, ro = r;
                c.processPair (lo, ro, bandState[0], bandState[1]);
                if constexpr (Blend)
                {
                    const double w = weight (i);
                    lo = l + w * (lo - l);
                    ro = r + w * (ro - r);
                }
                left[i] = (float) lo;
                right[i] = (float) ro;
            }
            break;
    }
}
} // namespace ch
