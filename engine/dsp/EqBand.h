#pragma once

#include "engine/dsp/EqDesign.h"

namespace ch
{
/** Runtime of one equaliser band: glide, dynamic offset, place and fades. */
class EqBand
{
public:
    /** Stores the rate and clears filter, detector and dynamic state. */
    void prepare (double sampleRate) noexcept;

    /** The equaliser was switched off: back to rest, ready to snap to the target when it returns. */
    void resetForEqOff() noexcept;

    /** Runs the band over one slice in place; right is null for mono. */
    void process (float* left, float* right, int numSamples, const eq::BandSettings& target) noexcept;

    float getDynDb() const noexcept { return dynDb; }

    double sampleRate = 48000.0;
    eq::BandSettings target, current;
    double bandState[2][4][2] {};
    double detectorState[2][2] {};
    double detectorEnv = 0.0;
    float dynDb = 0.0f;
    float fade = 0.0f;
    bool initialised = false;
};
} // namespace ch
