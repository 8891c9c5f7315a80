#pragma once

#include <atomic>

/* The hot loops are built for three instruction-set levels, and the code, not the loader, picks
   the build that runs: by default the best one the processor has, or one a test forces, so that
   the tests run every build the machine can run. The choice is one relaxed load per call.
   Defining ZARNHOLT_BASELINE_ONLY builds the baseline alone (so does any target but x86-64). */
namespace zarnholt::cpu
{
enum class Level : int
{
    baseline = 0, // x86-64 as the compiler targets it
    avx2 = 1,     // x86-64-v3: AVX2, FMA, BMI1/2, F16C, LZCNT, MOVBE
    avx512 = 2    // x86-64-v4: the above and AVX-512 F, BW, CD, DQ, VL
};
constexpr int numLevels = 3;

const char* name (Level) noexcept;

/** The best level the processor and the operating system run, and this build has code for. */
Level best() noexcept;

/** The level the hot loops run at. */
Level active() noexcept;

/** Makes every hot loop run the given level's build from the next call on; a level above best()
    is refused (false) and leaves the active one as it was. For tests: the plugin never forces. */
bool force (Level) noexcept;

/** The build a multi-target function picked at the active level reports its level; a test's
    proof that forcing reaches the code that runs. */
Level runningBuild() noexcept;

/** Forces a level for its lifetime, then restores the one before. */
class ScopedLevel
{
public:
    explicit ScopedLevel (Level level) noexcept : before (active()), taken (force (level)) {}
    ~ScopedLevel() { force (before); }
    ScopedLevel (const ScopedLevel&) = delete;
    ScopedLevel& operator= (const ScopedLevel&) = delete;

    /** False when the processor lacks the level, which is then not active. */
    bool forced() const noexcept { return taken; }

private:
    Level before;
    bool taken;
};

namespace detail
{
// Zero (the baseline) until the selector's own initialisation has asked the processor, so that
// code run before it is safe on any machine.
extern std::atomic<int> activeLevel;
} // namespace detail
} // namespace zarnholt::cpu

// gcc would give up inlining the vector exp2 and log2 into the builds; clang inlines them anyway.
#if defined(__GNUC__) && ! defined(__clang__)
  #define ZARNHOLT_FLATTEN __attribute__ ((flatten))
#else
  #define ZARNHOLT_FLATTEN
#endif

// A build is compiled only with what is inlined into it: its body and the body's helpers must be,
// whatever the compiler's own judgement of their size.
#if defined(__GNUC__)
  #define ZARNHOLT_ALWAYS_INLINE __attribute__ ((always_inline)) inline
  #define ZARNHOLT_ALWAYS_INLINE_LAMBDA __attribute__ ((always_inline))
#else
  #define ZARNHOLT_ALWAYS_INLINE inline
  #define ZARNHOLT_ALWAYS_INLINE_LAMBDA
#endif

/* ZARNHOLT_BUILDS_EACH (name, attributes, avx512Target, avx512Body, avx2Target, avx2Body, baselineBody)
   defines `name`, a function with the bodies' signature (they share one; each is an always-inline
   function, a template's one given in parentheses) that runs the body of the active level,
   compiled with that level's target attribute and the given extra attributes (such as
   ZARNHOLT_FLATTEN). The targets are the ones each build is meant to use: a build for AVX2 alone,
   say, rounds every product and sum on its own as the baseline does, while one that names FMA
   lets the compiler fuse them. The wrappers' parameters are the bodies' own types, so a body
   must not take vector types by value (another calling convention per target). */
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(ZARNHOLT_BASELINE_ONLY)
  #define ZARNHOLT_MULTI_TARGET 1
  #define ZARNHOLT_BUILD_WRAPPER_(level, attributes, body) \
      attributes static R level (A... a) noexcept { return body (a...); }
  #define ZARNHOLT_BUILDS_TABLE_(name, avx512Build, avx512Entry, avx2Build, baselineBody, attributes)              \
      struct name##Builds                                                                                         \
      {                                                                                                           \
          template <typename Signature>                                                                           \
          struct Of;                                                                                              \
          template <typename R, typename... A>                                                                    \
          struct Of<R (*) (A...) noexcept>                                                                        \
          {                                                                                                       \
              avx512Build                                                                                         \
              avx2Build                                                                                           \
              ZARNHOLT_BUILD_WRAPPER_ (baseline, attributes, baselineBody)                                        \
              static constexpr R (*table[zarnholt::cpu::numLevels]) (A...) noexcept = { baseline, avx2, avx512Entry }; \
              static R run (A... a) noexcept                                                                      \
              {                                                                                                   \
                  return table[zarnholt::cpu::detail::activeLevel.load (std::memory_order_relaxed)] (a...);        \
              }                                                                                                   \
          };                                                                                                      \
          using Built = Of<decltype (&baselineBody)>;                                                             \
      };                                                                                                          \
      [[maybe_unused]] constexpr auto& name = name##Builds::Built::run;
  #define ZARNHOLT_BUILDS_EACH(name, attributes, avx512Target, avx512Body, avx2Target, avx2Body, baselineBody)    \
      ZARNHOLT_BUILDS_TABLE_ (name,                                                                               \
          ZARNHOLT_BUILD_WRAPPER_ (avx512, __attribute__ ((target (avx512Target))) attributes, avx512Body), avx512, \
          ZARNHOLT_BUILD_WRAPPER_ (avx2, __attribute__ ((target (avx2Target))) attributes, avx2Body),              \
          baselineBody, attributes)
  /** Two builds, the AVX2 one running on AVX-512 processors too. */
  #define ZARNHOLT_BUILDS_UP_TO_AVX2(name, attributes, avx2Target, body)                                          \
      ZARNHOLT_BUILDS_TABLE_ (name, , avx2,                                                                       \
          ZARNHOLT_BUILD_WRAPPER_ (avx2, __attribute__ ((target (avx2Target))) attributes, body), body, attributes)
#else
  #define ZARNHOLT_MULTI_TARGET 0
  #define ZARNHOLT_BUILDS_EACH(name, attributes, avx512Target, avx512Body, avx2Target, avx2Body, baselineBody)    \
      struct name##Builds                                                                                         \
      {                                                                                                           \
          template <typename Signature>                                                                           \
          struct Of;                                                                                              \
          template <typename R, typename... A>                                                                    \
          struct Of<R (*) (A...) noexcept>                                                                        \
          {                                                                                                       \
              attributes static R run (A... a) noexcept { return baselineBody (a...); }                           \
          };                                                                                                      \
          using Built = Of<decltype (&baselineBody)>;                                                             \
      };                                                                                                          \
      [[maybe_unused]] constexpr auto& name = name##Builds::Built::run;
  #define ZARNHOLT_BUILDS_UP_TO_AVX2(name, attributes, avx2Target, body) \
      ZARNHOLT_BUILDS_EACH (name, attributes, , , , , body)
#endif

/** Three builds of one body. */
#define ZARNHOLT_BUILDS(name, attributes, avx512Target, avx2Target, body) \
    ZARNHOLT_BUILDS_EACH (name, attributes, avx512Target, body, avx2Target, body, body)
