#include "engine/dsp/EqBand.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace ch
{
namespace
{
/** One glide step in the logarithmic domain (frequency and Q). */
float glideLog (float from, float to) noexcept
{
    const double a = std::log (std::max ((double) from, 1e-6));
    const double b = std::log (std::max ((double) to, 1e-6));
    return (float) std::exp (a + (b - a) * EqBand::kGlide);
}

// Two channels side by side: one instruction filters both, each lane exactly as a double alone.
using Pair = double __attribute__ ((vector_size (16)));

template <typename T>
inline T splat (double v) noexcept
{
    if constexpr (std::is_same_v<T, double>)
        return v;
    else
        return T { v, v };
}

/** The cascade over a run of samples, for its shape: an optional one-pole section first, then
    NumSvf state-variable sections. Coefficients and states live in registers for the whole run.

    The sections are skewed by one sample each: in one step section k takes sample i - k, so the
    steps of the sections are independent of each other and the CPU overlaps their recursions
    instead of waiting for a sample to pass through every section in turn.

    Per section the arithmetic is that of eq::Section::process, with the factors 2 of the state
    update folded into the coefficients (and the halves into the output mix). Scaling by a power
    of two is exact, so every product and sum rounds as before; it only takes one multiply off
    each state's recursion. */
template <int NumSvf, bool OnePole, typename T>
inline void runShape (const eq::Cascade& c, T* x, int n, T (&state)[4][2]) noexcept
{
    constexpr int first = OnePole ? 1 : 0;
    constexpr int slots = NumSvf > 0 ? NumSvf : 1;
    T b1[slots], b2[slots], b3[slots], h0[slots], h1[slots], h2[slots], s1[slots], s2[slots];
    T carry[slots];
    for (int k = 0; k < NumSvf; ++k)
    {
        const auto& sec = c.sections[first + k];
        b1[k] = splat<T> (2.0 * sec.a1);
        b2[k] = splat<T> (2.0 * sec.a2);
        b3[k] = splat<T> (2.0 * sec.a3);
        h0[k] = splat<T> (sec.m0);
        h1[k] = splat<T> (0.5 * sec.m1);
        h2[k] = splat<T> (0.5 * sec.m2);
        s1[k] = state[first + k][0];
        s2[k] = state[first + k][1];
        carry[k] = splat<T> (0.0);
    }
    const T G = splat<T> (c.sections[0].G);
    const bool highPass = c.sections[0].highPass;
    T p = state[0][0];

    auto onePole = [&] (T v)
    {
        const T u = (v - p) * G;
        const T lp = u + p;
        p = lp + u;
        return highPass ? v - lp : lp;
    };

    if constexpr (NumSvf == 0)
    {
        if constexpr (OnePole)
            for (int i = 0; i < n; ++i)
                x[i] = onePole (x[i]);
    }
    else
    {
        // One step: section k on sample i - k, the last section first so that each section takes
        // the sample its predecessor finished in the step before.
        auto step = [&] (int i, auto guarded)
        {
            for (int k = NumSvf - 1; k >= 0; --k)
            {
                const int j = i - k;
                if constexpr (decltype (guarded)::value)
                    if (j < 0 || j >= n)
                        continue;
                T v;
                if (k == 0)
                {
                    v = x[i];
                    if constexpr (OnePole)
                        v = onePole (v);
                }
                else
                {
                    v = carry[k];
                }
                const T d = v - s2[k];
                const T t = b1[k] * s1[k] + b2[k] * d;
                const T u = (s2[k] + s2[k] + b2[k] * s1[k]) + b3[k] * d;
                s1[k] = t - s1[k];
                s2[k] = u - s2[k];
                const T y = h0[k] * v + h1[k] * t + h2[k] * u;
                if (k == NumSvf - 1)
                    x[j] = y;
                else
                    carry[k + 1] = y;
            }
        };

        constexpr int lag = NumSvf - 1;
        const int steadyEnd = std::max (n, lag);
        int i = 0;
        for (; i < lag; ++i)
            step (i, std::true_type {});
        for (; i < n; ++i)
            step (i, std::false_type {});
        for (i = steadyEnd; i < n + lag; ++i)
            step (i, std::true_type {});
    }

    if constexpr (OnePole)
        state[0][0] = p;
    for (int k = 0; k < NumSvf; ++k)
    {
        state[first + k][0] = s1[k];
        state[first + k][1] = s2[k];
    }
}

template <int NumSvf, bool OnePole>
void runMonoShape (const eq::Cascade& c, double* x, int n, double (*st)[2]) noexcept
{
    double state[4][2];
    for (int k = 0; k < 4; ++k)
        state[k][0] = st[k][0], state[k][1] = st[k][1];
    runShape<NumSvf, OnePole> (c, x, n, state);
    for (int k = 0; k < 4; ++k)
        st[k][0] = state[k][0], st[k][1] = state[k][1];
}

template <int NumSvf, bool OnePole>
void runPairShape (const eq::Cascade& c, double* a, double* b, int n, double (*stA)[2], double (*stB)[2]) noexcept
{
    Pair state[4][2];
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 2; ++j)
            state[k][j] = Pair { stA[k][j], stB[k][j] };
    Pair x[EqBand::kSubBlock];
    for (int i = 0; i < n; ++i)
        x[i] = Pair { a[i], b[i] };
    runShape<NumSvf, OnePole> (c, x, n, state);
    for (int i = 0; i < n; ++i)
        a[i] = x[i][0], b[i] = x[i][1];
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 2; ++j)
            stA[k][j] = state[k][j][0], stB[k][j] = state[k][j][1];
}

/** Any other arrangement of sections, one sample at a time. */
void runMonoAny (const eq::Cascade& c, double* x, int n, double (*st)[2]) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = c.process (x[i], st);
}

void runPairAny (const eq::Cascade& c, double* a, double* b, int n, double (*stA)[2], double (*stB)[2]) noexcept
{
    for (int i = 0; i < n; ++i)
        c.processPair (a[i], b[i], stA, stB);
}

/** The kernels for a designed cascade. */
void chooseKernels (const eq::Cascade& c, EqBand::RunMono& mono, EqBand::RunPair& pair) noexcept
{
    bool laterOnePole = false;
    for (int i = 1; i < c.count; ++i)
        laterOnePole = laterOnePole || c.sections[i].onePole != 0;
    const bool onePole = c.count > 0 && c.sections[0].onePole != 0;
    const int numSvf = c.count - (onePole ? 1 : 0);

    mono = runMonoAny;
    pair = runPairAny;
    if (laterOnePole || c.count < 0 || c.count > 4)
        return;

#define ZH_SHAPE(N, P) mono = runMonoShape<N, P>; pair = runPairShape<N, P>; break;
    if (onePole)
    {
        switch (numSvf)
        {
            case 0: ZH_SHAPE (0, true)
            case 1: ZH_SHAPE (1, true)
            case 2: ZH_SHAPE (2, true)
            default: ZH_SHAPE (3, true)
        }
    }
    else
    {
        switch (numSvf)
        {
            case 0: ZH_SHAPE (0, false)
            case 1: ZH_SHAPE (1, false)
            case 2: ZH_SHAPE (2, false)
            case 3: ZH_SHAPE (3, false)
            default: ZH_SHAPE (4, false)
        }
    }
#undef ZH_SHAPE
}

template <typename Key>
bool sameKey (const Key& a, const Key& b) noexcept;

template <>
bool sameKey (const EqBand::GlideKey& a, const EqBand::GlideKey& b) noexcept
{
    return a.from == b.from && a.to == b.to;
}

template <>
bool sameKey (const EqBand::DesignKey& a, const EqBand::DesignKey& b) noexcept
{
    return a.type == b.type && a.slope == b.slope && a.freq == b.freq && a.q == b.q && a.gain == b.gain && a.rate == b.rate;
}

template <>
bool sameKey (const EqBand::DetectorKey& a, const EqBand::DetectorKey& b) noexcept
{
    return a.type == b.type && a.freq == b.freq && a.q == b.q && a.rate == b.rate;
}

template <>
bool sameKey (const EqBand::TimesKey& a, const EqBand::TimesKey& b) noexcept
{
    return a.attack == b.attack && a.release == b.release && a.rate == b.rate;
}

template <>
bool sameKey (const EqBand::PrewarpKey& a, const EqBand::PrewarpKey& b) noexcept
{
    return a.freq == b.freq && a.rate == b.rate;
}

template <>
bool sameKey (const EqBand::AmplitudeKey& a, const EqBand::AmplitudeKey& b) noexcept
{
    return a.gain == b.gain;
}

template <>
bool sameKey (const EqBand::LevelKey& a, const EqBand::LevelKey& b) noexcept
{
    return a.thresh == b.thresh && a.range == b.range;
}

/** The memo's value for key, computed only when the key differs from the last one. A NaN in a
    key never compares equal, so it is recomputed every time, as before. */
template <typename Key, typename Value, typename Compute>
const Value& remember (EqBand::Memo<Key, Value>& memo, const Key& key, Compute&& compute) noexcept
{
    if (! (memo.valid && sameKey (memo.key, key)))
    {
        memo.key = key;
        memo.value = compute();
        memo.valid = true;
    }
    return memo.value;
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
    if (begin (t))
        run (left, right, numSamples);
}

bool EqBand::begin (const eq::BandSettings& t) noexcept
{
    target = t;
    target.type = std::clamp ((int) target.type, 0, eq::numTypes - 1);
    target.slope = std::clamp ((int) target.slope, 0, eq::kNumSlopes - 1);
    target.place = std::clamp ((int) target.place, 0, eq::numPlaces - 1);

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
        return false;
    }
    return true;
}

void EqBand::run (float* left, float* right, int numSamples) noexcept
{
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

double EqBand::prewarped() noexcept
{
    return remember (prewarpMemo, PrewarpKey { current.freq, sampleRate }, [&] { return eq::prewarp (current.freq, sampleRate); });
}

void EqBand::beginSubBlock() noexcept
{
    const bool wasActive = subActive, wasDetecting = detecting;
    changes = 0;
    current.freq = remember (freqGlide, GlideKey { current.freq, target.freq }, [&] { return glideLog (current.freq, target.freq); });
    current.q = remember (qGlide, GlideKey { current.q, target.q }, [&] { return glideLog (current.q, target.q); });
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
        changes |= clearedFilter | reshaped;
    }

    const float old = fade;
    fade = target.enabled ? std::min (fade + kFadeStep, 1.0f) : std::max (fade - kFadeStep, 0.0f);

    if (old == 0.0f && fade == 0.0f)
    {
        current.enabled = false;
        subActive = false;
        clearState();
        changes |= clearedFilter | clearedDetector;
        if (wasActive)
            changes |= reshaped;
        return;
    }

    current.enabled = true;
    subActive = true;
    fadeFrom = old;
    fadeTo = fade;

    const bool shelfOrBell = current.type >= eq::bell && current.type <= eq::highShelf;
    detecting = shelfOrBell && std::abs (current.range) >= 0.01f;

    if (detecting)
    {
        // The envelope as it stands after the audio heard so far sets this sub-block's offset.
        // Well below the threshold the offset is 0, well above threshold plus range it is the
        // full range; only in between is the level in dB needed. The bounds keep a margin of
        // 1e-9 (some 1e-8 dB) from where the offset starts and stops moving, far more than the
        // rounding of the dB level, so the shortcut gives what the full computation would.
        const double range = (double) std::abs (current.range);
        const auto& bounds = remember (levelMemo, LevelKey { current.thresh, current.range }, [&]
        {
            const double thresh = (double) current.thresh;
            return LevelBounds { std::pow (10.0, thresh / 20.0) * (1.0 - 1e-9),
                                 std::pow (10.0, (thresh + range / 0.75) / 20.0) * (1.0 + 1e-9) };
        });
        const double level = std::max (detectorEnv, 1e-7);
        double amount;
        if (level < bounds.quiet)
            amount = 0.0;
        else if (level > bounds.loud)
            amount = range;
        else
            amount = std::min (0.75 * std::max (20.0 * std::log10 (level) - (double) current.thresh, 0.0), range);
        dynDb = (float) (current.range < 0.0f ? -amount : amount);

        const DetectorKey detectorKey { current.type, current.freq, current.q, sampleRate };
        if (! (detectorMemo.valid && sameKey (detectorMemo.key, detectorKey)))
            changes |= newDetector;
        detector = remember (detectorMemo, detectorKey, [&]
        {
            eq::Section d;
            d.g = prewarped();
            if (current.type == eq::bell)
            {
                d.k = current.q < 0.1f ? 10.0 : 1.0 / std::min ((double) current.q, 40.0);
                d.m0 = 0.0; d.m1 = d.k; d.m2 = 0.0;
            }
            else if (current.type == eq::lowShelf)
            {
                d.k = eq::kShelfDamping;
                d.m0 = 0.0; d.m1 = 0.0; d.m2 = 1.0;
            }
            else
            {
                d.k = eq::kShelfDamping;
                d.m0 = 1.0; d.m1 = -eq::kShelfDamping; d.m2 = -1.0;
            }
            d.updateSvf();
            return d;
        });

        const auto& times = remember (timesMemo, TimesKey { current.attack, current.release, sampleRate }, [&]
        {
            const double attackMs = std::max ((double) current.attack, 0.1);
            const double releaseMs = std::max ((double) current.release, 1.0);
            return Times { std::exp (-1.0 / (attackMs * 0.001 * sampleRate)), std::exp (-1.0 / (releaseMs * 0.001 * sampleRate)) };
        });
        attackCoef = times.attack;
        releaseCoef = times.release;
    }
    else
    {
        dynDb *= 0.7f;
    }

    if (subActive != wasActive || detecting != wasDetecting)
        changes |= reshaped;

    const float gain = shelfOrBell ? current.gain + dynDb : current.gain;
    const DesignKey key { current.type, current.slope, current.freq, current.q, gain, sampleRate };
    if (! (designMemo.valid && sameKey (designMemo.key, key)))
    {
        designMemo.key = key;
        const double A = remember (amplitudeMemo, AmplitudeKey { gain }, [&] { return eq::amplitude (gain); });
        auto kinds = [] (const eq::Cascade& c)
        {
            unsigned bits = (unsigned) c.count;
            for (int i = 0; i < c.count && i < 4; ++i)
                bits |= (c.sections[i].onePole != 0 ? 1u : 0u) << (8 + i);
            return bits;
        };
        const unsigned kindsBefore = kinds (cascade);
        // Designed in place: the cascade is always the design of the memo's key.
        eq::designInto (cascade, current, prewarped(), A);
        if (kinds (cascade) != kindsBefore)
            changes |= reshaped;
        designMemo.valid = true;
        changes |= newCascade;
        chooseKernels (cascade, runMono, runPair);
    }
}

void EqBand::runDetector (const float* left, const float* right, int n) noexcept
{
    // Coefficients and states in locals, so that they stay in registers across the sub-block.
    // As in runShape, the factors 2 of the state update sit in the coefficients (exact).
    const double b1 = 2.0 * detector.a1, b2 = 2.0 * detector.a2, b3 = 2.0 * detector.a3;
    const double h0 = detector.m0, h1 = 0.5 * detector.m1, h2 = 0.5 * detector.m2;
    // Rise or fall is taken by index, not by a branch: on noise it flips unpredictably.
    const double coefs[2] = { releaseCoef, attackCoef };
    double env = detectorEnv;
    double sa1 = detectorState[0][0], sa2 = detectorState[0][1];
    double sb1 = detectorState[1][0], sb2 = detectorState[1][1];

    auto svf = [&] (double x, double& s1, double& s2)
    {
        const double d = x - s2;
        const double t = b1 * s1 + b2 * d;
        const double u = (s2 + s2 + b2 * s1) + b3 * d;
        s1 = t - s1;
        s2 = u - s2;
        return h0 * x + h1 * t + h2 * u;
    };
    auto follow = [&] (double level)
    {
        env = level + (env - level) * coefs[level > env ? 1 : 0];
    };

    switch (current.place)
    {
        case eq::stereo:
            if (right != nullptr)
            {
                for (int i = 0; i < n; ++i)
                {
                    const double ya = std::abs (svf ((double) left[i], sa1, sa2));
                    const double yb = std::abs (svf ((double) right[i], sb1, sb2));
                    follow (std::max (ya, yb));
                }
                break;
            }
            [[fallthrough]];
        case eq::left:
            for (int i = 0; i < n; ++i)
                follow (std::abs (svf ((double) left[i], sa1, sa2)));
            break;
        case eq::right:
        {
            const float* x = right != nullptr ? right : left;
            for (int i = 0; i < n; ++i)
                follow (std::abs (svf ((double) x[i], sa1, sa2)));
            break;
        }
        case eq::mid:
            if (right != nullptr)
                for (int i = 0; i < n; ++i)
                    follow (std::abs (svf (((double) left[i] + (double) right[i]) * 0.5, sa1, sa2)));
            else
                for (int i = 0; i < n; ++i)
                    follow (std::abs (svf ((double) left[i], sa1, sa2)));
            break;
        default:
            if (right != nullptr)
                for (int i = 0; i < n; ++i)
                    follow (std::abs (svf (((double) left[i] - (double) right[i]) * 0.5, sa1, sa2)));
            else
                for (int i = 0; i < n; ++i)
                    follow (std::abs (svf (0.0, sa1, sa2)));
            break;
    }

    detectorState[0][0] = sa1;
    detectorState[0][1] = sa2;
    detectorState[1][0] = sb1;
    detectorState[1][1] = sb2;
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
    // Weight of the i-th sample of this call: from dry towards filtered across the 16 samples.
    double w[kSubBlock];
    if constexpr (Blend)
    {
        const double wFrom = (double) fadeFrom;
        const double wSpan = (double) fadeTo - (double) fadeFrom;
        for (int i = 0; i < n; ++i)
            w[i] = wFrom + wSpan * ((double) (subPos + i + 1) * (1.0 / kSubBlock));
    }

    auto blend = [&] (double dry, double wet, int i)
    {
        if constexpr (Blend)
            return dry + w[i] * (wet - dry);
        else
            return wet;
    };

    double a[kSubBlock], b[kSubBlock];

    auto one = [&] (float* x, double (*st)[2])
    {
        for (int i = 0; i < n; ++i)
            a[i] = (double) x[i];
        runMono (cascade, a, n, st);
        for (int i = 0; i < n; ++i)
            x[i] = (float) blend ((double) x[i], a[i], i);
    };

    switch (current.place)
    {
        case eq::left:
            one (left, bandState[0]);
            break;
        case eq::right:
            if (right != nullptr)
                one (right, bandState[1]);
            break;
        case eq::mid:
            if (right == nullptr)
            {
                one (left, bandState[0]);
                break;
            }
            for (int i = 0; i < n; ++i)
                a[i] = ((double) left[i] + (double) right[i]) * 0.5;
            runMono (cascade, a, n, bandState[0]);
            for (int i = 0; i < n; ++i)
            {
                const double l = (double) left[i], r = (double) right[i];
                const double s = (l - r) * 0.5;
                left[i] = (float) blend (l, a[i] + s, i);
                right[i] = (float) blend (r, a[i] - s, i);
            }
            break;
        case eq::side:
            if (right == nullptr)
                break;
            for (int i = 0; i < n; ++i)
                a[i] = ((double) left[i] - (double) right[i]) * 0.5;
            runMono (cascade, a, n, bandState[0]);
            for (int i = 0; i < n; ++i)
            {
                const double l = (double) left[i], r = (double) right[i];
                const double m = (l + r) * 0.5;
                left[i] = (float) blend (l, m + a[i], i);
                right[i] = (float) blend (r, m - a[i], i);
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
                a[i] = (double) left[i];
                b[i] = (double) right[i];
            }
            runPair (cascade, a, b, n, bandState[0], bandState[1]);
            for (int i = 0; i < n; ++i)
            {
                left[i] = (float) blend ((double) left[i], a[i], i);
                right[i] = (float) blend ((double) right[i], b[i], i);
            }
            break;
    }
}
} // namespace ch
