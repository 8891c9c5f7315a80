#include "engine/dsp/Saturator.h"

namespace ch
{
Saturator::Saturator() = default;
Saturator::~Saturator() = default;
void Saturator::prepare (double, int numChannels) { channels = numChannels < 1 ? 1 : (numChannels > 2 ? 2 : numChannels); reset(); }
void Saturator::reset() noexcept { autoGain = 1.0f; }
void Saturator::process (float*, float*, int, float, float, float) noexcept {}
} // namespace ch
