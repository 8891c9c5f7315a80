#include "engine/dsp/Gate.h"

#include <algorithm>
#include <cmath>

namespace ch
{
namespace
{
inline double rampCoeff (float ms, double rate) noexcept
{
    // The comparison form also turns a NaN time into the shortest ramp.
    const double t = ms > 0.01f ? (double) ms : 0.01;
    return std::exp (-1.0 / (t * 0.001 * rate));
}

inline double dbToGain (double db) noexcept { return std::pow (10.0, 0.05 * db); }
} // namespace

void Gate::prepare (double rate) noexcept
{
    sampleRate = rate;
    envRelease = std::exp (-1.0 / (0.015 * sampleRate));
    env = 0.0;
    gain = 1.0;
    open = false;
    holdLeft = 0;
}

void Gate::reset() noexcept
{
    env = 0.0;
    gain = 1.0;
    open = false;
    holdLeft = 0;
}

Gate::Levels Gate::levelsFor (float threshDb, float rangeDb) noexcept
{
    return { dbToGain ((double) threshDb), dbToGain ((double) threshDb - 3.0),
             rangeDb > 0.0f ? dbToGain (-(double) rangeDb) : 1.0 };
}

double Gate::staticOutputDb (double inDb, float threshDb, float rangeDb) noexcept
{
    const Levels levels = levelsFor (threshDb, rangeDb);
    const double gain = dbToGain (inDb) >= levels.open ? 1.0 : levels.floor;
    return inDb + 20.0 * std::log10 (gain);
}

float Gate::process (float* left, float* right, int numSamples, const Params& p) noexcept
{
    thresh = p.thresh;
    range = p.range;
    attack = p.attack;
    hold = p.hold;
    release = p.release;

    attackCoeff = rampCoeff (attack, sampleRate);
    releaseCoeff = rampCoeff (release, sampleRate);
    const double holdLength = (double) hold * 0.001 * sampleRate;
    holdSamples = holdLength > 0.0 ? (int) std::min (holdLength, 1.0e9) : 0;
    const Levels levels = levelsFor (thresh, range);
    openThreshold = levels.open;
    closeThreshold = levels.close;
    floorGain = levels.floor;

    // A state that went non-finite would otherwise never leave it: every update below feeds on itself.
    if (! std::isfinite (env))
        env = 0.0;
    if (! (gain >= 0.0 && gain <= 1.0))
        gain = 1.0;

    double lowest = gain;

    for (int i = 0; i < numSamples; ++i)
    {
        const double l = std::abs ((double) left[i]);
        const double r = right != nullptr ? std::abs ((double) right[i]) : 0.0;
        const double x = l > r ? l : r;

        // Instant attack; the comparison form also replaces a NaN envelope. Every step below is
        // written as selects rather than branches: with real signals the detector crosses its
        // envelope at random, and mispredicted branches cost more than the arithmetic.
        const double decayed = x + (env - x) * envRelease;
        env = x <= env ? decayed : x;

        const bool above = env >= openThreshold;
        const bool closing = ! above && open && env < closeThreshold; // below both: the hold runs down
        const bool holding = closing && holdLeft > 0;
        holdLeft = above ? holdSamples : holdLeft - (holding ? 1 : 0);
        open = above || (open && ! (closing && ! holding)); // between the thresholds it stays as it is
        const double wanted = open ? 1.0 : floorGain;

        // Both ramps from the same difference, then the one that applies: the same values as
        // choosing the coefficient first, with the comparison off the recursion's path.
        const double d = gain - wanted;
        const double falling = wanted + d * releaseCoeff;
        const double rising = wanted + d * attackCoeff;
        gain = wanted <= gain ? falling : rising;

        const float g = (float) gain;
        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;

        if (gain < lowest)
            lowest = gain;
    }

    if (! (lowest > 0.0))
        return -80.0f;
    const float db = (float) (20.0 * std::log10 (lowest));
    return db > -80.0f ? db : -80.0f;
}
} // namespace ch
