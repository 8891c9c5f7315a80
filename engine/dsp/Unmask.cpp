#include "engine/dsp/Unmask.h"

namespace ch
{
void BandEnvelopes::prepare (double) noexcept { clear(); }
void BandEnvelopes::clear() noexcept { for (auto& e : env) e = 0.0; }
void BandEnvelopes::process (const float*, const float*, int) noexcept {}
float BandEnvelopes::levelDb (int) const noexcept { return -120.0f; }
} // namespace ch

namespace um
{
void Ducker::prepare (double) noexcept { clear(); }
void Ducker::clear() noexcept { for (auto& w : wantDb) w = 0.0f; }
void Ducker::process (float*, float*, int, const float*, const Settings&, bool) noexcept {}
} // namespace um
