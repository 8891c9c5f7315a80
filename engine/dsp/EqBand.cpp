#include "engine/dsp/EqBand.h"

namespace ch
{
void EqBand::prepare (double rate) noexcept
{
    sampleRate = rate;
    resetForEqOff();
}

void EqBand::resetForEqOff() noexcept
{
    initialised = false;
    detectorEnv = 0.0;
    dynDb = 0.0f;
    for (auto& ch : bandState) for (auto& s : ch) s[0] = s[1] = 0.0;
    for (auto& s : detectorState) s[0] = s[1] = 0.0;
}

void EqBand::process (float*, float*, int, const eq::BandSettings& t) noexcept
{
    target = t; // placeholder until the equaliser runtime lands
}
} // namespace ch
