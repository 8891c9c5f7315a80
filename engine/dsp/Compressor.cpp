#include "engine/dsp/Compressor.h"

namespace ch
{
void Compressor::prepare (double rate) noexcept { sampleRate = rate; reset(); }
void Compressor::reset() noexcept { gainDb = 0.0f; }
Compressor::Meters Compressor::process (float*, float*, int, const Params&) noexcept { return {}; }
} // namespace ch
