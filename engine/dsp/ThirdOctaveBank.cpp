#include "engine/dsp/ThirdOctaveBank.h"

namespace ch
{
void ThirdOctaveBank::prepare (double rate) noexcept { sampleRate = rate; clear(); }
void ThirdOctaveBank::clear() noexcept
{
    for (auto& s : state) s[0] = s[1] = 0.0;
    for (auto& e : energy) e = 0.0;
    sampleCount = 0;
}
void ThirdOctaveBank::accumulate (const float*, const float*, int) noexcept {}
void ThirdOctaveBank::getLevels (float* out31) const noexcept { for (int i = 0; i < numBands; ++i) out31[i] = -140.0f; }
} // namespace ch
