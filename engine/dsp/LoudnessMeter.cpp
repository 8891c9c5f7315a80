#include "engine/dsp/LoudnessMeter.h"

namespace ch
{
void LoudnessMeter::prepare (double sampleRate) noexcept { hopLength = (int) (0.1 * sampleRate + 0.5); reset(); }
void LoudnessMeter::reset() noexcept { gatedBlocks = 0; momentary = shortTerm = integrated = -120.0f; }
void LoudnessMeter::process (const float*, const float*, int) noexcept {}
void LoudnessMeter::updateIntegrated() noexcept {}
} // namespace ch
