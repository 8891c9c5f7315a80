#pragma once
#include <cmath>
namespace ui
{
/** A value read from a parameter or a meter, or the fallback where it is not finite: a host or a
    faulty input can put NaN or infinity there, and no position, size or text may come of it. */
inline float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }
} // namespace ui
