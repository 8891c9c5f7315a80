// The one replacement of the global operator new in the benchmark executable: it counts every
// allocation of the process, and cases read the count around what they measure.

#include "bench/Allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long> allocations { 0 };
} // namespace

long benchalloc::count() noexcept { return allocations.load (std::memory_order_relaxed); }

void* operator new (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    std::abort(); // out of memory in a benchmark: nothing sensible to measure
}
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
