#include "engine/dsp/Gate.h"

namespace ch
{
void Gate::prepare (double rate) noexcept { sampleRate = rate; reset(); }
void Gate::reset() noexcept { gain = 1.0; }
float Gate::process (float*, float*, int, const Params&) noexcept { return 0.0f; }
} // namespace ch
