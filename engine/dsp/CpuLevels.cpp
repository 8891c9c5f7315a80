#include "engine/dsp/CpuLevels.h"

#if ZARNHOLT_MULTI_TARGET
  #include <cpuid.h>
#endif

namespace zarnholt::cpu
{
namespace
{
#if ZARNHOLT_MULTI_TARGET
bool has (unsigned reg, int bit) noexcept { return (reg >> bit & 1u) != 0; }

/** What the processor offers and the operating system saves across context switches. */
Level detect() noexcept
{
    unsigned a = 0, b = 0, c1 = 0, d = 0;
    if (__get_cpuid (1, &a, &b, &c1, &d) == 0)
        return Level::baseline;
    unsigned b7 = 0, c7 = 0;
    if (__get_cpuid_count (7, 0, &a, &b7, &c7, &d) == 0)
        return Level::baseline;
    unsigned cx = 0;
    if (__get_cpuid (0x80000001u, &a, &b, &cx, &d) == 0)
        return Level::baseline;

    // x86-64-v2 and the v3 additions: SSE3, SSSE3, FMA, CMPXCHG16B, SSE4.1, SSE4.2, MOVBE,
    // POPCNT, XSAVE, AVX, F16C; BMI1, AVX2, BMI2; LAHF, LZCNT.
    const bool v3 = has (c1, 0) && has (c1, 9) && has (c1, 12) && has (c1, 13) && has (c1, 19) && has (c1, 20)
                    && has (c1, 22) && has (c1, 23) && has (c1, 26) && has (c1, 28) && has (c1, 29)
                    && has (b7, 3) && has (b7, 5) && has (b7, 8) && has (cx, 0) && has (cx, 5);
    if (! v3 || ! has (c1, 27)) // the operating system's XSAVE (OSXSAVE), to read what it saves
        return Level::baseline;

    unsigned saved = 0, savedHigh = 0;
    __asm__ ("xgetbv" : "=a"(saved), "=d"(savedHigh) : "c"(0));
    if ((saved & 0x6u) != 0x6u) // SSE and AVX registers
        return Level::baseline;

    // AVX-512 F, DQ, CD, BW, VL, with the mask and upper vector registers saved.
    const bool v4 = has (b7, 16) && has (b7, 17) && has (b7, 28) && has (b7, 30) && has (b7, 31);
    return v4 && (saved & 0xe0u) == 0xe0u ? Level::avx512 : Level::avx2;
}

#else
Level detect() noexcept { return Level::baseline; }
#endif

template <Level level>
ZARNHOLT_ALWAYS_INLINE Level report() noexcept
{
    return level;
}

ZARNHOLT_BUILDS_EACH (reportBuild, , "arch=x86-64-v4", report<Level::avx512>, "arch=x86-64-v3", report<Level::avx2>,
                      report<Level::baseline>)

const Level bestLevel = detect();
} // namespace

namespace detail
{
std::atomic<int> activeLevel { (int) bestLevel };
} // namespace detail

const char* name (Level level) noexcept
{
    switch (level)
    {
        case Level::avx512: return "avx512";
        case Level::avx2: return "avx2";
        case Level::baseline: break;
    }
    return "baseline";
}

Level best() noexcept { return bestLevel; }

Level active() noexcept { return (Level) detail::activeLevel.load (std::memory_order_relaxed); }

bool force (Level level) noexcept
{
    if ((int) level < 0 || (int) level > (int) bestLevel)
        return false;
    detail::activeLevel.store ((int) level, std::memory_order_relaxed);
    return true;
}

Level runningBuild() noexcept { return reportBuild(); }
} // namespace zarnholt::cpu
