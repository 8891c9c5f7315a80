#include "engine/dsp/TransientShaper.h"

namespace ch
{
void TransientShaper::prepare (double) noexcept { reset(); }
void TransientShaper::reset() noexcept { gainDb = 0.0; }
float TransientShaper::process (float*, float*, int, float, float) noexcept { return 0.0f; }
} // namespace ch
