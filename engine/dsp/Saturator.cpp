#include "engine/dsp/Saturator.h"

#include <algorithm>
#include <cmath>

namespace ch
{
namespace
{
constexpr int kMaxSlice = 512;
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
    next->initProcessing ((size_t) kMaxSlice);
    oversampler = std::move (next);

    dcCoeff = 1.0 - kTwoPi * 8.0 / (2.0 * sampleRate);
    rmsCoeff = std::exp (-1.0 / (0.3 * sampleRate));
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
template <int Mode>
inline double curveOf (double q) noexcept
{
    if constexpr (Mode == 0)
        return std::tanh (q + 0.25) - kTubeOffset;
    else if constexpr (Mode == 1)
        return q / std::sqrt (q * q + 1.0);
    else if constexpr (Mode == 2)
        return std::tanh (q);
    else
    {
        // (1 + q^6)^(1/6) as a cube root of a square root: no general power per sample.
        const double q2 = q * q;
        return q / std::cbrt (std::sqrt (1.0 + q2 * q2 * q2));
    }
}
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

template <int Mode>
void Saturator::shapeAndBlock (float* x0, float* x1, int n, double drive, double normalise, double mix) noexcept
{
    // The curve has no memory, so it runs over the whole oversampled slice first, free of the
    // DC blocker's recursion; the blocker then runs both channels side by side.
    double* y0 = shaped[0];
    double* y1 = shaped[1];
    for (int i = 0; i < n; ++i)
    {
        const double v = (double) x0[i];
        const double w = curveOf<Mode> (drive * v) * normalise;
        y0[i] = v + (w - v) * mix;
    }
    if (x1 != nullptr)
    {
        for (int i = 0; i < n; ++i)
        {
            const double v = (double) x1[i];
            const double w = curveOf<Mode> (drive * v) * normalise;
            y1[i] = v + (w - v) * mix;
        }
    }

    const double k = dcCoeff;
    double in0 = dcIn[0], out0 = dcOut[0];
    if (x1 == nullptr)
    {
        for (int i = 0; i < n; ++i)
        {
            const double out = (y0[i] - in0) + k * out0;
            in0 = y0[i];
            out0 = out;
            x0[i] = (float) out;
        }
    }
    else
    {
        double in1 = dcIn[1], out1 = dcOut[1];
        for (int i = 0; i < n; ++i)
        {
            const double a = (y0[i] - in0) + k * out0;
            const double b = (y1[i] - in1) + k * out1;
            in0 = y0[i];
            in1 = y1[i];
            out0 = a;
            out1 = b;
            x0[i] = (float) a;
            x1[i] = (float) b;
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
    numSamples = numSamples < kMaxSlice ? numSamples : kMaxSlice;
    atRest = false;

    const double drive = std::pow (10.0, 0.05 * (double) driveDb);
    const int mode = modeValue >= 1.0f ? (modeValue < 3.0f ? (int) modeValue : 3) : 0;
    const double mix = (double) mixPct / 100.0;
    const double normalise = 1.0 / std::max (0.5 * drive + 0.5, 1.0);
    const bool stereo = right != nullptr && channels > 1;

    for (int i = 0; i < numSamples; ++i)
    {
        const double l = (double) left[i];
        double p;
        if (right != nullptr)
        {
            const double r = (double) right[i];
            p = (l * l + r * r) * 0.5;
        }
        else
        {
            p = l * l;
        }
        msIn = p + (msIn - p) * rmsCoeff;
    }

    float* channelPointers[2] = { left, stereo ? right : nullptr };
    const int numUsed = stereo ? 2 : 1;
    juce::dsp::AudioBlock<float> block (channelPointers, (size_t) numUsed, (size_t) numSamples);
    auto up = oversampler->processSamplesUp (block);

    const int n = (int) up.getNumSamples();
    float* x0 = up.getChannelPointer (0);
    float* x1 = numUsed > 1 ? up.getChannelPointer (1) : nullptr;
    switch (mode)
    {
        case 0: shapeAndBlock<0> (x0, x1, n, drive, normalise, mix); break;
        case 1: shapeAndBlock<1> (x0, x1, n, drive, normalise, mix); break;
        case 2: shapeAndBlock<2> (x0, x1, n, drive, normalise, mix); break;
        default: shapeAndBlock<3> (x0, x1, n, drive, normalise, mix); break;
    }

    oversampler->processSamplesDown (block);

    float* const gainRight = right;
    double a = (double) autoGain;
    for (int i = 0; i < numSamples; ++i)
    {
        const double l = a * (double) left[i];
        double p;
        if (gainRight != nullptr)
        {
            const double r = a * (double) gainRight[i];
            p = (l * l + r * r) * 0.5;
        }
        else
        {
            p = l * l;
        }
        msOut = p + (msOut - p) * rmsCoeff;

        double t = std::sqrt ((msIn + 1e-10) / (msOut / (a * a) + 1e-10));
        // Written so that a NaN target lands on the lower bound instead of passing.
        t = t < 4.0 ? t : 4.0;
        if (! (t >= 0.25))
            t = 0.25;

        a = a + (t - a) * 0.0005;
        const float g = (float) a;
        left[i] *= g;
        if (gainRight != nullptr)
            gainRight[i] *= g;
    }
    autoGain = (float) a;

    // A non-finite value would stay in the recursive states (and in the oversampler's filters) for good.
    if (! (std::isfinite (msIn) && std::isfinite (msOut) && std::isfinite (dcOut[0]) && std::isfinite (dcOut[1])
           && std::isfinite (dcIn[0]) && std::isfinite (dcIn[1]) && std::isfinite (a)))
        reset();
}
} // namespace ch
