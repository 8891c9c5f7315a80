#pragma once

// Counts heap allocations and lock calls made by the current thread while a Watch is alive.
//
// Three nets, because no single one catches everything under AddressSanitizer:
// - the global operator new and delete are replaced in this executable (every C++ allocation,
//   also from shared libraries, resolves to them);
// - malloc, calloc, realloc, free and the aligned forms, and the pthread mutex, rwlock, condition
//   and semaphore waits are wrapped at link time (-Wl,--wrap=...), which catches every call from
//   code linked into the executable: our engine, JUCE and this test;
// - under ASan, its allocator hooks see every malloc-family call in the process, including from
//   shared libraries whose calls the link-time wrap cannot reach.

#include <string>

namespace rt
{
struct Counts
{
    long news = 0, deletes = 0, mallocs = 0, frees = 0, sanitizerAllocs = 0, sanitizerFrees = 0, locks = 0;

    long allocations() const { return news + mallocs + sanitizerAllocs; }
    long releases() const { return deletes + frees + sanitizerFrees; }
    bool clean() const { return allocations() == 0 && releases() == 0 && locks == 0; }
    std::string describe() const;
};

/** Counting is on for the calling thread while a Watch exists; counts() reads the totals. */
class Watch
{
public:
    Watch();
    ~Watch();
    Watch (const Watch&) = delete;
    Watch& operator= (const Watch&) = delete;
};

Counts counts();
void resetCounts();

} // namespace rt
