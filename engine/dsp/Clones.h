#pragma once

/* The hot loops are built once for each instruction set named and once for the baseline; the
   loader picks the first the processor has. Defining ZARNHOLT_BASELINE_ONLY builds the baseline
   alone, so that a test run can check the code that processors without those extensions run. */
#if defined(__x86_64__) && defined(__ELF__) && ! defined(ZARNHOLT_BASELINE_ONLY)
  #define ZARNHOLT_HAS_CLONES 1
  #define ZARNHOLT_CLONES(...) __attribute__ ((target_clones (__VA_ARGS__, "default")))
#else
  #define ZARNHOLT_HAS_CLONES 0
  #define ZARNHOLT_CLONES(...)
#endif

// gcc would give up inlining the vector exp2 and log2 into multi-target functions; clang inlines
// them anyway and does not take flatten together with target_clones.
#if defined(__GNUC__) && ! defined(__clang__)
  #define ZARNHOLT_FLATTEN __attribute__ ((flatten))
#else
  #define ZARNHOLT_FLATTEN
#endif

// A clone is compiled only with what is inlined into it: its helpers must be, whatever the
// compiler's own judgement of their size.
#if defined(__GNUC__)
  #define ZARNHOLT_ALWAYS_INLINE __attribute__ ((always_inline)) inline
  #define ZARNHOLT_ALWAYS_INLINE_LAMBDA __attribute__ ((always_inline))
#else
  #define ZARNHOLT_ALWAYS_INLINE inline
  #define ZARNHOLT_ALWAYS_INLINE_LAMBDA
#endif
