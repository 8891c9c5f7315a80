#include "engine/dsp/Compressor.h"

#include <algorithm>
#include <cmath>

namespace ch
{
namespace
{
// 10 · log10 (x) = kPowerToDb · log2 (x); 10^(0.05 · x) = exp2 (kDbToLog2 · x).
constexpr float kPowerToDb = 3.01029995663981f;
constexpr float kDbToLog2 = 0.166096404744368f;

inline float smoothingCoeff (float ms, double rate) noexcept
{
    // The comparison form also turns a NaN time into the shortest one.
    const double t = ms > 0.01f ? (double) ms : 0.01;
    return (float) std::exp (-1.0 / (t * 0.001 * rate));
}
} // namespace

void Compressor::prepare (double rate) noexcept
{
    sampleRate = rate;
    detectorCoeff = std::exp (-1.0 / (0.005 * sampleRate));
    reset();
}

void Compressor::reset() noexcept
{
    meanSquare = 0.0;
    gainDb = 0.0f;
    scState[0][0] = scState[0][1] = scState[1][0] = scState[1][1] = 0.0;
}

float Compressor::staticReductionDb (float levelDb, float threshDb, float ratioValue, float kneeDb) noexcept
{
    const float slope = ratioValue > 1.0f ? 1.0f / ratioValue - 1.0f : 0.0f;
    const float over = levelDb - threshDb;

    if (! (kneeDb >= 0.01f)) // hard knee, also for a NaN width
        return over > 0.0f ? slope * over : 0.0f;
    if (2.0f * over < -kneeDb)
        return 0.0f;
    if (2.0f * over > kneeDb)
        return slope * over;
    const float d = over + 0.5f * kneeDb;
    return slope * d * d / (2.0f * kneeDb);
}

Compressor::Meters Compressor::process (float* left, float* right, int numSamples, const Params& p) noexcept
{
    Meters meters;

    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = std::abs (left[i]);
        peak = l > peak ? l : peak;
        if (right != nullptr)
        {
            const float r = std::abs (right[i]);
            peak = r > peak ? r : peak;
        }
    }
    if (peak > 0.0f)
    {
        const float db = 20.0f * std::log10 (peak);
        meters.inPeakDb = db > -120.0f ? db : -120.0f;
    }

    thresh = p.thresh;
    ratio = p.ratio;
    attack = p.attack;
    release = p.release;
    knee = p.knee;
    makeup = p.makeup;
    mixAmount = p.mix / 100.0f;
    sidechainHz = p.sidechainHz;

    attackCoeff = smoothingCoeff (attack, sampleRate);
    releaseCoeff = smoothingCoeff (release, sampleRate);

    const bool wasOn = scOn;
    scOn = sidechainHz > 25.0f;
    if (scOn)
    {
        const double f = std::min ((double) sidechainHz, 0.49 * sampleRate);
        scSection.onePole = 0;
        scSection.highPass = true;
        scSection.g = std::tan (3.14159265358979323846 * f / sampleRate);
        scSection.k = 1.41421356474619;
        scSection.m0 = 1.0;
        scSection.m1 = -1.41421356474619;
        scSection.m2 = -1.0;
        scSection.updateSvf();
        // The filter starts from silence whenever it comes back in.
        if (! wasOn)
            scState[0][0] = scState[0][1] = scState[1][0] = scState[1][1] = 0.0;
    }

    const float m = mixAmount >= 0.0f ? (mixAmount <= 1.0f ? mixAmount : 1.0f) : 0.0f;

    // Recursive states feed on themselves: one that went non-finite would stay so for good.
    if (! std::isfinite (meanSquare))
        meanSquare = 0.0;
    if (! (gainDb <= 0.0f && gainDb > -1.0e6f))
        gainDb = 0.0f;
    for (auto& s : scState)
        if (! (std::isfinite (s[0]) && std::isfinite (s[1])))
            s[0] = s[1] = 0.0;

    float lowest = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        double x1 = (double) left[i];
        double x2 = right != nullptr ? (double) right[i] : 0.0;
        if (scOn)
        {
            x1 = scSection.process (x1, scState[0][0], scState[0][1]);
            if (right != nullptr)
                x2 = scSection.process (x2, scState[1][0], scState[1][1]);
        }

        const double p1 = x1 * x1, p2 = x2 * x2;
        const double power = p1 > p2 ? p1 : p2;
        meanSquare = power + (meanSquare - power) * detectorCoeff;

        // The comparison form keeps log2 away from 0 and from a NaN alike.
        const float ms = meanSquare > 1.0e-12 ? (float) meanSquare : 1.0e-12f;
        const float level = kPowerToDb * std::log2 (ms) + 3.0f;
        const float t = staticReductionDb (level, thresh, ratio, knee);

        const float c = t < gainDb ? attackCoeff : releaseCoeff;
        gainDb = t + (gainDb - t) * c;

        const float g = std::exp2 (kDbToLog2 * (makeup + gainDb));
        const float factor = 1.0f + (g - 1.0f) * m;
        left[i] *= factor;
        if (right != nullptr)
            right[i] *= factor;

        if (gainDb < lowest)
            lowest = gainDb;
    }

    meters.grDb = lowest;
    return meters;
}
} // namespace ch
