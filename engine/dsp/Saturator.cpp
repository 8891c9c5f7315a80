#include "engine/dsp/Saturator.h"
#include "engine/dsp/CpuLevels.h"
#include "engine/dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace ch
{
namespace
{
constexpr double kTwoPi = 6.28318530717958647692;
constexpr double kTubeOffset = 0.24491866; // tanh (0.25): keeps the tube curve through 0
} // namespace

Saturator::Saturator() = default;
Saturator::~Saturator() = default;

void Saturator::prepare (double rate, int numChannels)
{
    channels = numChannels < 1 ? 1 : (numChannels > 2 ? 2 : numChannels);
    sampleRate = rate;

    auto next = std::make_unique<juce::dsp::Oversampling<float>> (
        (size_t) channels, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    next->initProcessing ((size_t) maxSlice);
    oversampler = std::move (next);

    dcCoeff = 1.0 - kTwoPi * 8.0 / (2.0 * sampleRate);
    rmsCoeff = std::exp (-1.0 / (0.3 * sampleRate));
    decayPowers[0] = 1.0;
    for (int k = 1; k <= maxSlice; ++k)
        decayPowers[k] = std::pow (rmsCoeff, (double) k);
    atRest = false;
    reset();
}

void Saturator::reset() noexcept
{
    // Called on every slice while the stage is off: only the first call after processing has work to do.
    if (atRest)
        return;
    if (oversampler != nullptr)
        oversampler->reset();
    dcIn[0] = dcIn[1] = 0.0;
    dcOut[0] = dcOut[1] = 0.0;
    msIn = msOut = 1.0e-6;
    autoGain = 1.0f;
    atRest = true;
}

float Saturator::getLatencyInSamples() const noexcept
{
    return oversampler != nullptr ? oversampler->getLatencyInSamples() : 0.0f;
}

namespace
{
// The sixth-root curve as plain arithmetic with selects rather than cube and square roots of 1 + q^6,
// which also overflowed to a zero output for |q| above about 1e51.

/** (1 + v)^(-1/6) for v in 0..1: chord as first guess, four Newton steps on w^-6 = 1 + v. */
ZARNHOLT_ALWAYS_INLINE double sixthRootInverse (double v) noexcept
{
    const double u = 1.0 + v;
    double w = 1.0 - 0.10910128185966073 * v;
    for (int i = 0; i < 4; ++i)
    {
        const double w2 = w * w;
        w = w * (7.0 - u * (w2 * w2 * w2)) * (1.0 / 6.0);
    }
    return w;
}

/** tanh in double precision as branch-free arithmetic, so the curve loops vectorise (the libm
    call kept them scalar). Above |q| = 1/8 as 1 - 2 / (e^2|q| + 1): the subtraction loses at most
    a factor of eight in relative accuracy there, a few double ulps. Below, where it would lose
    more, the odd Taylor series to q^17, whose remainder is below 1e-17 relative. Both are
    computed and one is selected; a NaN passes as a NaN. */
ZARNHOLT_ALWAYS_INLINE double fastTanh (double q) noexcept
{
    const double a = std::fabs (q);

    constexpr double twoLog2e = 2.8853900817779268; // 2 / ln 2
    const double e = fastmath::exp2 (twoLog2e * a);
    const double large = 1.0 - 2.0 / (e + 1.0);

    const double a2 = a * a;
    double p = 6404582.0 / 10854718875.0;
    p = p * a2 - 929569.0 / 638512875.0;
    p = p * a2 + 21844.0 / 6081075.0;
    p = p * a2 - 1382.0 / 155925.0;
    p = p * a2 + 62.0 / 2835.0;
    p = p * a2 - 17.0 / 315.0;
    p = p * a2 + 2.0 / 15.0;
    p = p * a2 - 1.0 / 3.0;
    const double small = a + a * (a2 * p);

    const double r = std::copysign (a < 0.125 ? small : large, q);
    return q == q ? r : q;
}

template <int Mode>
ZARNHOLT_ALWAYS_INLINE double curveOf (double q) noexcept
{
    if constexpr (Mode == 0)
        return fastTanh (q + 0.25) - kTubeOffset;
    else if constexpr (Mode == 1)
        return q / std::sqrt (q * q + 1.0);
    else if constexpr (Mode == 2)
        return fastTanh (q);
    else
    {
        // q / (1 + q^6)^(1/6); above |q| = 1 as sign (q) / (1 + q^-6)^(1/6), so q^6 never overflows.
        const double qa = std::fabs (q);
        const bool inner = qa <= 1.0;
        const double z = inner ? qa : 1.0 / qa;
        const double z2 = z * z;
        const double w = sixthRootInverse (z2 * z2 * z2);
        return inner ? q * w : std::copysign (w, q);
    }
}
/** One channel of the oversampled slice through the curve and the mix into y. */
template <int Mode>
ZARNHOLT_ALWAYS_INLINE void shapeChannel (const float* __restrict x, double* __restrict y, int n, double drive,
                             double normalise, double mix) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const double v = (double) x[i];
        const double w = curveOf<Mode> (drive * v) * normalise;
        y[i] = v + (w - v) * mix;
    }
}

/** The curve loops are branch-free, so they become vector code; built for AVX-512 (eight
    doubles a vector), AVX2 and the baseline. */
ZARNHOLT_ALWAYS_INLINE void shapeChannelsBody (int mode, const float* x0, const float* x1, double* y0, double* y1,
                                               int n, double drive, double normalise, double mix) noexcept
{
    switch (mode)
    {
        case 0:
            shapeChannel<0> (x0, y0, n, drive, normalise, mix);
            if (x1 != nullptr)
                shapeChannel<0> (x1, y1, n, drive, normalise, mix);
            break;
        case 1:
            shapeChannel<1> (x0, y0, n, drive, normalise, mix);
            if (x1 != nullptr)
                shapeChannel<1> (x1, y1, n, drive, normalise, mix);
            break;
        case 2:
            shapeChannel<2> (x0, y0, n, drive, normalise, mix);
            if (x1 != nullptr)
                shapeChannel<2> (x1, y1, n, drive, normalise, mix);
            break;
        default:
            shapeChannel<3> (x0, y0, n, drive, normalise, mix);
            if (x1 != nullptr)
                shapeChannel<3> (x1, y1, n, drive, normalise, mix);
            break;
    }
}

ZARNHOLT_BUILDS (shapeChannels, , "avx512f", "avx2", shapeChannelsBody)
} // namespace

double Saturator::curve (int mode, double q) noexcept
{
    switch (mode)
    {
        case 0: return curveOf<0> (q);
        case 1: return curveOf<1> (q);
        case 2: return curveOf<2> (q);
        default: return curveOf<3> (q);
    }
}

void Saturator::shapeAndBlock (int mode, float* x0, float* x1, int n, double drive, double normalise, double mix) noexcept
{
    // The curve has no memory, so it runs over the whole oversampled slice first, free of the
    // DC blocker's recursion; the blocker then runs both channels side by side.
    double* y0 = shaped[0];
    double* y1 = shaped[1];
    shapeChannels (mode, x0, x1, y0, y1, n, drive, normalise, mix);

    // The blocker's recursion out = d + k · out (d = y - in) advances two samples a step,
    // out[i + 1] = (d[i + 1] + k · d[i]) + k² · out[i - 1], so that it waits on one multiply-add
    // every two samples instead of every one; out[i] hangs off the same previous value.
    const double k = dcCoeff, k2 = k * k;
    const int pairs = n & ~1;
    double in0 = dcIn[0], out0 = dcOut[0];
    if (x1 == nullptr)
    {
        for (int i = 0; i < pairs; i += 2)
        {
            const double d = y0[i] - in0, e = y0[i + 1] - y0[i];
            const double a = d + k * out0;
            const double b = (e + k * d) + k2 * out0;
            in0 = y0[i + 1];
            out0 = b;
            x0[i] = (float) a;
            x0[i + 1] = (float) b;
        }
        if (pairs < n)
        {
            const double out = (y0[pairs] - in0) + k * out0;
            in0 = y0[pairs];
            out0 = out;
            x0[pairs] = (float) out;
        }
    }
    else
    {
        double in1 = dcIn[1], out1 = dcOut[1];
        for (int i = 0; i < pairs; i += 2)
        {
            const double d0 = y0[i] - in0, e0 = y0[i + 1] - y0[i];
            const double d1 = y1[i] - in1, e1 = y1[i + 1] - y1[i];
            const double a0 = d0 + k * out0, a1 = d1 + k * out1;
            const double b0 = (e0 + k * d0) + k2 * out0;
            const double b1 = (e1 + k * d1) + k2 * out1;
            in0 = y0[i + 1];
            in1 = y1[i + 1];
            out0 = b0;
            out1 = b1;
            x0[i] = (float) a0;
            x0[i + 1] = (float) b0;
            x1[i] = (float) a1;
            x1[i + 1] = (float) b1;
        }
        if (pairs < n)
        {
            const double a = (y0[pairs] - in0) + k * out0;
            const double b = (y1[pairs] - in1) + k * out1;
            in0 = y0[pairs];
            in1 = y1[pairs];
            out0 = a;
            out1 = b;
            x0[pairs] = (float) a;
            x1[pairs] = (float) b;
        }
        dcIn[1] = in1;
        dcOut[1] = out1;
    }
    dcIn[0] = in0;
    dcOut[0] = out0;
}

void Saturator::process (float* left, float* right, int numSamples, float driveDb, float modeValue, float mixPct) noexcept
{
    if (oversampler == nullptr || numSamples <= 0)
        return;
    numSamples = numSamples < maxSlice ? numSamples : maxSlice;
    atRest = false;

    const double drive = std::pow (10.0, 0.05 * (double) driveDb);
    const int mode = modeValue >= 1.0f ? (modeValue < 3.0f ? (int) modeValue : 3) : 0;
    const double mix = (double) mixPct / 100.0;
    const double normalise = 1.0 / std::max (0.5 * drive + 0.5, 1.0);
    const bool stereo = right != nullptr && channels > 1;

    // The input's mean square needs only its value at the end of the slice:
    // msIn · c^n + (1 - c) · sum of c^(n-1-i) · p_i, a weighted sum that vectorises, where the
    // recursion sample by sample was one long chain.
    {
        const double* const w = decayPowers;
        const int last = numSamples - 1;
        double weighted = 0.0;
        if (right != nullptr)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const double l = (double) left[i], r = (double) right[i];
                weighted += w[last - i] * ((l * l + r * r) * 0.5);
            }
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const double l = (double) left[i];
                weighted += w[last - i] * (l * l);
            }
        }
        msIn = msIn * decayPowers[numSamples] + (1.0 - rmsCoeff) * weighted;
    }

    float* channelPointers[2] = { left, stereo ? right : nullptr };
    const int numUsed = stereo ? 2 : 1;
    juce::dsp::AudioBlock<float> block (channelPointers, (size_t) numUsed, (size_t) numSamples);
    auto up = oversampler->processSamplesUp (block);

    const int n = (int) up.getNumSamples();
    float* x0 = up.getChannelPointer (0);
    float* x1 = numUsed > 1 ? up.getChannelPointer (1) : nullptr;
    shapeAndBlock (mode, x0, x1, n, drive, normalise, mix);

    oversampler->processSamplesDown (block);

    // The automatic gain is one serial recursion; everything that does not depend on the gain is
    // taken out of it first. With a2 = a², the output power is a2 · e and the target
    // sqrt ((msIn + 1e-10) / (msOut / a2 + 1e-10)) = sqrt ((msIn + 1e-10) · a2 / (msOut + 1e-10 · a2)),
    // one division instead of two (a stays within 0.25..4).
    double* const energy = scratch;
    if (right != nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double l = (double) left[i], r = (double) right[i];
            energy[i] = (l * l + r * r) * 0.5;
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double l = (double) left[i];
            energy[i] = l * l;
        }
    }

    // Rearranged so that the chain from one gain to the next is as short as it can be:
    // msOut = c · msOut + (1 - c) · a2 · e and the denominator msOut + 1e-10 · a2 each take one
    // multiply-add on a2; the gain moves as 0.9995 · a + 0.0005 · t.
    const double c = rmsCoeff;
    const double level = msIn + 1e-10;
    for (int i = 0; i < numSamples; ++i)
        energy[i] *= 1.0 - c;
    double ms = msOut;
    double a = (double) autoGain;
    for (int i = 0; i < numSamples; ++i)
    {
        const double a2 = a * a;
        const double held = c * ms;
        const double e = energy[i];
        ms = a2 * e + held;
        const double denominator = a2 * (e + 1e-10) + held;

        double t = std::sqrt (level * a2 / denominator);
        // Written so that a NaN target lands on the lower bound instead of passing.
        t = t < 4.0 ? t : 4.0;
        if (! (t >= 0.25))
            t = 0.25;

        a = 0.9995 * a + 0.0005 * t;
        energy[i] = a;
    }
    msOut = ms;

    for (int i = 0; i < numSamples; ++i)
        left[i] *= (float) energy[i];
    if (right != nullptr)
        for (int i = 0; i < numSamples; ++i)
            right[i] *= (float) energy[i];
    autoGain = (float) a;

    // A non-finite value would stay in the recursive states (and in the oversampler's filters) for good.
    if (! (std::isfinite (msIn) && std::isfinite (msOut) && std::isfinite (dcOut[0]) && std::isfinite (dcOut[1])
           && std::isfinite (dcIn[0]) && std::isfinite (dcIn[1]) && std::isfinite (a)))
        reset();
}
} // namespace ch
