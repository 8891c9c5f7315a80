/*
 * Counts the heap and lock calls a thread makes while a Watch is alive on it, so that a test can
 * tell whether code meant for the audio thread stays free of both. Calls arrive by three routes:
 * the replaced operator new and delete, the linker's __wrap_ functions and, under
 * AddressSanitizer, its malloc and free hooks. Each route checks the thread's armed flag, passes a
 * counter to hit() and then lets the real call go ahead, so the watched code behaves as usual. The
 * flag belongs to one thread but the counters to the whole process: reset them, run the code
 * inside a Watch, then read counts().
 */
#include "tests/rt/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <semaphore.h>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  // Clang announces the sanitizer through __has_feature, GCC through the macro tested below. The
  // #if is nested because a preprocessor without __has_feature could not parse the call, even
  // behind a defined() on the same line.
  #define ZARNHOLT_RT_ASAN 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__)
 #define ZARNHOLT_RT_ASAN 1
#endif

#if ZARNHOLT_RT_ASAN
 #include <sanitizer/allocator_interface.h>
 #include <sanitizer/common_interface_defs.h>
#endif

namespace
{
// Constant-initialised, so reading it needs no allocation and no lazy TLS set-up.
thread_local bool armed = false;

// Atomic because several threads may be armed at once and add to the same totals.
std::atomic<long> news { 0 }, deletes { 0 }, mallocs { 0 }, frees { 0 }, sanitizerAllocs { 0 },
    sanitizerFrees { 0 }, locks { 0 };

// Read once during static initialisation: setting the variable later in the run has no effect.
const bool traceOnHit = std::getenv ("ZARNHOLT_RT_TRACE") != nullptr;

// Callers check armed first. That is why setting it back to true after the report restores the
// state rather than arming a thread nobody watches.
void hit (std::atomic<long>& counter, const char* what)
{
    // Relaxed order is enough: the number is a plain tally and publishes no other data.
    counter.fetch_add (1, std::memory_order_relaxed);
    if (traceOnHit)
    {
        armed = false; // the report itself may allocate
        std::fprintf (stderr, "real-time violation: %s\n", what);
#if ZARNHOLT_RT_ASAN
        __sanitizer_print_stack_trace();
#endif
        armed = true;
    }
}

#if ZARNHOLT_RT_ASAN
// Also sees allocations from libraries whose calls the linker did not redirect. The routes overlap
// here: one operator new adds 1 to news and, through the real malloc below it, 1 to
// sanitizerAllocs.
void mallocHook (const volatile void*, size_t)
{
    if (armed)
        hit (sanitizerAllocs, "allocation seen by the sanitizer");
}
void freeHook (const volatile void* p)
{
    if (armed && p != nullptr)
        hit (sanitizerFrees, "release seen by the sanitizer");
}
// Initialising this constant is what registers the hooks.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (mallocHook, freeHook);
#else
// Without the sanitizer nothing calls hit() for its two counters, so they stay at 0.
const int hooksInstalled = 0;
#endif
} // namespace

namespace rt
{
// The names are the members of Counts, not the atomics above. Building the text allocates, so call
// this after the Watch has ended or it adds to the tally.
std::string Counts::describe() const
{
    return "operator new " + std::to_string (news) + ", operator delete " + std::to_string (deletes)
           + ", malloc family " + std::to_string (mallocs) + ", free " + std::to_string (frees)
           + ", sanitizer allocations " + std::to_string (sanitizerAllocs) + ", sanitizer frees "
           + std::to_string (sanitizerFrees) + ", lock calls " + std::to_string (locks);
}

// A flag, not a depth: with two on one thread, the first to end disarms it for both.
Watch::Watch() { armed = true; }
Watch::~Watch() { armed = false; }

// Each counter is loaded on its own, so the result is one consistent picture only once the armed
// threads have finished.
Counts counts()
{
    Counts c;
    c.news = news.load();
    c.deletes = deletes.load();
    c.mallocs = mallocs.load();
    c.frees = frees.load();
    c.sanitizerAllocs = sanitizerAllocs.load();
    c.sanitizerFrees = sanitizerFrees.load();
    c.locks = locks.load();
    return c;
}

void resetCounts()
{
    for (auto* c : { &news, &deletes, &mallocs, &frees, &sanitizerAllocs, &sanitizerFrees, &locks })
        c->store (0);
}

} // namespace rt

//==============================================================================
// Link-time wrappers (see the --wrap list in tests/CMakeLists.txt).
extern "C"
{
void* __real_malloc (size_t);
void* __real_calloc (size_t, size_t);
void* __real_realloc (void*, size_t);
void __real_free (void*);
int __real_posix_memalign (void**, size_t, size_t);
void* __real_aligned_alloc (size_t, size_t);
void* __real_memalign (size_t, size_t);
void* __real_valloc (size_t);

// The linker sends calls to malloc here and resolves __real_malloc to the genuine one. The hit
// comes before the call, so a failed attempt counts too.
void* __wrap_malloc (size_t n)
{
    if (armed)
        hit (mallocs, "malloc");
    return __real_malloc (n);
}
void* __wrap_calloc (size_t n, size_t size)
{
    if (armed)
        hit (mallocs, "calloc");
    return __real_calloc (n, size);
}
// One hit whatever happens inside, whether the block grows, shrinks or moves; a move is not also
// counted as a free.
void* __wrap_realloc (void* p, size_t n)
{
    if (armed)
        hit (mallocs, "realloc");
    return __real_realloc (p, n);
}
// Freeing null releases nothing and is not counted.
void __wrap_free (void* p)
{
    if (armed && p != nullptr)
        hit (frees, "free");
    __real_free (p);
}
int __wrap_posix_memalign (void** p, size_t alignment, size_t n)
{
    if (armed)
        hit (mallocs, "posix_memalign");
    return __real_posix_memalign (p, alignment, n);
}
void* __wrap_aligned_alloc (size_t alignment, size_t n)
{
    if (armed)
        hit (mallocs, "aligned_alloc");
    return __real_aligned_alloc (alignment, n);
}
void* __wrap_memalign (size_t alignment, size_t n)
{
    if (armed)
        hit (mallocs, "memalign");
    return __real_memalign (alignment, n);
}
void* __wrap_valloc (size_t n)
{
    if (armed)
        hit (mallocs, "valloc");
    return __real_valloc (n);
}

int __real_pthread_mutex_lock (pthread_mutex_t*);
int __real_pthread_mutex_trylock (pthread_mutex_t*);
int __real_pthread_mutex_timedlock (pthread_mutex_t*, const struct timespec*);
int __real_pthread_rwlock_rdlock (pthread_rwlock_t*);
int __real_pthread_rwlock_wrlock (pthread_rwlock_t*);
int __real_pthread_rwlock_tryrdlock (pthread_rwlock_t*);
int __real_pthread_rwlock_trywrlock (pthread_rwlock_t*);
int __real_pthread_cond_wait (pthread_cond_t*, pthread_mutex_t*);
int __real_pthread_cond_timedwait (pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
int __real_sem_wait (sem_t*);
int __real_sem_timedwait (sem_t*, const struct timespec*);

int __wrap_pthread_mutex_lock (pthread_mutex_t* m)
{
    if (armed)
        hit (locks, "pthread_mutex_lock");
    return __real_pthread_mutex_lock (m);
}
// Counted even though it does not wait, and also when the mutex turns out to be taken.
int __wrap_pthread_mutex_trylock (pthread_mutex_t* m)
{
    if (armed)
        hit (locks, "pthread_mutex_trylock");
    return __real_pthread_mutex_trylock (m);
}
int __wrap_pthread_mutex_timedlock (pthread_mutex_t* m, const struct timespec* t)
{
    if (armed)
        hit (locks, "pthread_mutex_timedlock");
    return __real_pthread_mutex_timedlock (m, t);
}
int __wrap_pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    if (armed)
        hit (locks, "pthread_rwlock_rdlock");
    return __real_pthread_rwlock_rdlock (l);
}
int __wrap_pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    if (armed)
        hit (locks, "pthread_rwlock_wrlock");
    return __real_pthread_rwlock_wrlock (l);
}
int __wrap_pthread_rwlock_tryrdlock (pthread_rwlock_t* l)
{
    if (armed)
        hit (locks, "pthread_rwlock_tryrdlock");
    return __real_pthread_rwlock_tryrdlock (l);
}
int __wrap_pthread_rwlock_trywrlock (pthread_rwlock_t* l)
{
    if (armed)
        hit (locks, "pthread_rwlock_trywrlock");
    return __real_pthread_rwlock_trywrlock (l);
}
// A wait is one hit; giving up the mutex and taking it back happen inside the real call.
int __wrap_pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    if (armed)
        hit (locks, "pthread_cond_wait");
    return __real_pthread_cond_wait (c, m);
}
int __wrap_pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
{
    if (armed)
        hit (locks, "pthread_cond_timedwait");
    return __real_pthread_cond_timedwait (c, m, t);
}
// Counts even when the semaphore is above zero and the call returns at once.
int __wrap_sem_wait (sem_t* s)
{
    if (armed)
        hit (locks, "sem_wait");
    return __real_sem_wait (s);
}
int __wrap_sem_timedwait (sem_t* s, const struct timespec* t)
{
    if (armed)
        hit (locks, "sem_timedwait");
    return __real_sem_timedwait (s, t);
}
} // extern "C"

//==============================================================================
// Replaced global allocation functions.
namespace
{
// Goes straight to __real_malloc, so a new is not counted a second time under mallocs.
void* allocate (std::size_t n)
{
    if (armed)
        hit (news, "operator new");
    // malloc (0) may return null, which would be taken for failure below, while operator new must
    // return a valid pointer for size 0.
    if (n == 0)
        n = 1;
    if (void* p = __real_malloc (n))
        return p;
    throw std::bad_alloc();
}
void* allocateAligned (std::size_t n, std::align_val_t alignment)
{
    if (armed)
        hit (news, "aligned operator new");
    void* p = nullptr;
    // posix_memalign refuses alignments smaller than a pointer: with 8-byte pointers a request for
    // 4 becomes 8, and 64 stays 64.
    const auto a = std::max (sizeof (void*), static_cast<std::size_t> (alignment));
    if (__real_posix_memalign (&p, a, n == 0 ? 1 : n) != 0)
        throw std::bad_alloc();
    return p;
}
// Serves plain and aligned blocks alike, since free also accepts memory from posix_memalign.
void release (void* p) noexcept
{
    if (armed && p != nullptr)
        hit (deletes, "operator delete");
    __real_free (p);
}
} // namespace

void* operator new (std::size_t n) { return allocate (n); }
void* operator new[] (std::size_t n) { return allocate (n); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept
{
    // The exception must stop here: leaving a noexcept function, it would end the program. The
    // attempt has been counted by then.
    try { return allocate (n); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept
{
    try { return allocate (n); } catch (...) { return nullptr; }
}
void* operator new (std::size_t n, std::align_val_t a) { return allocateAligned (n, a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return allocateAligned (n, a); }
void* operator new (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (n, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (n, a); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
// The size and alignment passed to these forms are not needed to free the block.
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
