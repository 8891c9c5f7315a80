#pragma once

// Heap allocations of the whole benchmark process so far: the global operator new is replaced
// once, in bench_allocations.cpp, for every set of cases that reports allocations.

namespace benchalloc
{
long count() noexcept;
} // namespace benchalloc
