/*
 * Intercepts lock calls and, in AddressSanitizer builds, heap events, and sorts them into plugin
 * and host totals. Each event passes through note(), which does nothing unless a Watch has armed
 * the calling thread, and otherwise walks the call stack looking for an address in the recorded
 * code ranges. watchModulesNamed() records those ranges, so it has to run after the plugin binary
 * is loaded and before a Watch starts. The totals are shared by all threads and grow until
 * resetCounts(), while the arming is per thread.
 */
#include "tests/host/PluginCalls.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <semaphore.h>
#include <unwind.h>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define ZARNHOLT_PLUGIN_RT_ASAN 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__)
 #define ZARNHOLT_PLUGIN_RT_ASAN 1
#endif

#if ZARNHOLT_PLUGIN_RT_ASAN
 #include <sanitizer/allocator_interface.h>
#endif

namespace
{
// Constant-initialised: reading them needs no allocation and no lazy set-up.
thread_local bool armed = false;
// Without this flag, a lock or allocation made during the stack walk would enter note() again and
// start another walk.
thread_local bool busy = false; // inside our own bookkeeping, whose calls are not counted

// Half-open: begin belongs to the range, end does not.
struct CodeRange
{
    std::uintptr_t begin, end;
};
// A fixed array lets inPluginCode() read the ranges without a lock or an allocation. Once it is
// full, further segments are left out.
constexpr int kMaxRanges = 32;
CodeRange ranges[kMaxRanges];
std::atomic<int> rangeCount { 0 };
std::atomic<int> moduleCount { 0 };

std::atomic<long> allocations { 0 }, frees { 0 }, locks { 0 }, hostAllocations { 0 }, hostFrees { 0 }, hostLocks { 0 };

// Limits only the list of distinct addresses; lock calls on further ones still count in locks.
constexpr int kMaxMutexes = 64;
std::atomic<const void*> mutexes[kMaxMutexes];
std::atomic<int> mutexCount { 0 };

bool inPluginCode (std::uintptr_t pc) noexcept
{
    // Acquire pairs with the release store in watchModulesNamed(), so each slot below n is seen
    // fully written.
    const int n = rangeCount.load (std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (pc >= ranges[i].begin && pc < ranges[i].end)
            return true;
    return false;
}

struct Walk
{
    bool found = false;
    int frames = 0;
};

// Called by the unwinder for each frame, innermost first; any result other than _URC_NO_REASON
// ends the walk.
_Unwind_Reason_Code visit (_Unwind_Context* context, void* arg)
{
    auto& walk = *static_cast<Walk*> (arg);
    int beforeInstruction = 0;
    const auto pc = (std::uintptr_t) _Unwind_GetIPInfo (context, &beforeInstruction);
    if (inPluginCode (pc))
    {
        walk.found = true;
        return _URC_END_OF_STACK;
    }
    // Bounds the cost of a deep stack: 512 frames without a match let the walk go on, the 513th
    // ends it, and the event then counts for the host.
    return ++walk.frames > 512 ? _URC_END_OF_STACK : _URC_NO_REASON;
}

/** Whether the current call stack runs through the plugin's code. */
bool calledFromPlugin()
{
    Walk walk;
    _Unwind_Backtrace (visit, &walk);
    return walk.found;
}

// Keeps each address once, using a linear search over fixed slots so that nothing is allocated
// while a thread is being watched.
void rememberMutex (const void* m)
{
    const int n = mutexCount.load();
    for (int i = 0; i < n; ++i)
        if (mutexes[i].load() == m)
            return;
    if (n < kMaxMutexes)
    {
        mutexes[n].store (m);
        mutexCount.store (n + 1);
    }
}

void note (std::atomic<long>& plugin, std::atomic<long>& host, const void* mutex = nullptr)
{
    // Tested first because every intercepted call in the process comes through here, and unwatched
    // threads should not pay for a stack walk.
    if (! armed || busy)
        return;
    busy = true;
    if (calledFromPlugin())
    {
        plugin.fetch_add (1);
        // The allocation hooks pass no mutex, so only lock calls add to the list.
        if (mutex != nullptr)
            rememberMutex (mutex);
    }
    else
    {
        host.fetch_add (1);
    }
    busy = false;
}

#if ZARNHOLT_PLUGIN_RT_ASAN
void mallocHook (const volatile void*, size_t) { note (allocations, hostAllocations); }
void freeHook (const volatile void* p)
{
    // Freeing a null pointer releases nothing and is not counted.
    if (p != nullptr)
        note (frees, hostFrees);
}
// Installed during static initialisation; 0 means the installation failed, which seesAllocations()
// reports.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (mallocHook, freeHook);
#endif

/** The next definition of a function after this executable's (the C library's), looked up once.
    No function-local static: its guard may itself lock a mutex. */
template <typename Fn>
Fn nextDefinition (std::atomic<void*>& cache, const char* name)
{
    void* f = cache.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        // RTLD_NEXT skips the definitions in this executable. A default lookup could return the
        // wrapper below, which would then call itself without end.
        f = dlsym (RTLD_NEXT, name);
        cache.store (f, std::memory_order_release);
    }
    return reinterpret_cast<Fn> (f);
}

// These start as null by constant initialisation, so a lock taken before the start-up lookup still
// works: nextDefinition() finds null and looks the function up then.
std::atomic<void*> nextMutexLock { nullptr }, nextMutexTrylock { nullptr }, nextRdlock { nullptr },
    nextWrlock { nullptr }, nextSemWait { nullptr };

// Looked up at start-up, so that no lookup happens later while a lock is wanted.
[[maybe_unused]] const bool nextFound = nextDefinition<void*> (nextMutexLock, "pthread_mutex_lock") != nullptr
                       && nextDefinition<void*> (nextMutexTrylock, "pthread_mutex_trylock") != nullptr
                       && nextDefinition<void*> (nextRdlock, "pthread_rwlock_rdlock") != nullptr
                       && nextDefinition<void*> (nextWrlock, "pthread_rwlock_wrlock") != nullptr
                       && nextDefinition<void*> (nextSemWait, "sem_wait") != nullptr;
} // namespace

// Exported (see tests/CMakeLists.txt), so that the plugin binaries' calls bind here.
extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* m)
{
    // Noted before the real call, so the stack walk does not run with this mutex newly held.
    note (locks, hostLocks, m);
    return nextDefinition<int (*) (pthread_mutex_t*)> (nextMutexLock, "pthread_mutex_lock") (m);
}
int pthread_mutex_trylock (pthread_mutex_t* m)
{
    // Counts the attempt, whether or not the lock is obtained.
    note (locks, hostLocks, m);
    return nextDefinition<int (*) (pthread_mutex_t*)> (nextMutexTrylock, "pthread_mutex_trylock") (m);
}
int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    note (locks, hostLocks, l);
    return nextDefinition<int (*) (pthread_rwlock_t*)> (nextRdlock, "pthread_rwlock_rdlock") (l);
}
int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    note (locks, hostLocks, l);
    return nextDefinition<int (*) (pthread_rwlock_t*)> (nextWrlock, "pthread_rwlock_wrlock") (l);
}
int sem_wait (sem_t* s)
{
    // Semaphores and rwlocks go into the same address list as mutexes, so lockedMutexes can hold
    // all three.
    note (locks, hostLocks, s);
    return nextDefinition<int (*) (sem_t*)> (nextSemWait, "sem_wait") (s);
}
} // extern "C"

namespace pluginrt
{
bool seesAllocations()
{
#if ZARNHOLT_PLUGIN_RT_ASAN
    return hooksInstalled != 0;
#else
    // Allocation and free totals then stay 0 whatever the plugin does, so they prove nothing in
    // such a build.
    return false;
#endif
}

// Calls add up: ranges from earlier calls stay, and a segment already recorded is not added twice.
void watchModulesNamed (const char* name)
{
    struct Search
    {
        const char* name;
    } search { name };
    dl_iterate_phdr (
        [] (dl_phdr_info* info, size_t, void* arg) -> int
        {
            const auto* s = static_cast<Search*> (arg);
            // A substring test on the path the loader reports; returning 0 moves on to the next
            // module.
            if (info->dlpi_name == nullptr || std::strstr (info->dlpi_name, s->name) == nullptr)
                return 0;
            bool any = false;
            for (int i = 0; i < info->dlpi_phnum; ++i)
            {
                const auto& ph = info->dlpi_phdr[i];
                // Return addresses lie in executable segments, so data segments are skipped.
                if (ph.p_type != PT_LOAD || (ph.p_flags & PF_X) == 0)
                    continue;
                // ph.p_vaddr is relative to the load address: a module loaded at 0x7f0000000000
                // with p_vaddr 0x1000 and p_memsz 0x5000 covers 0x7f0000001000 up to, but not
                // including, 0x7f0000006000.
                const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
                const int n = rangeCount.load();
                bool known = false;
                for (int k = 0; k < n; ++k)
                    known = known || ranges[k].begin == begin;
                if (! known && n < kMaxRanges)
                {
                    ranges[n] = { begin, begin + ph.p_memsz };
                    // Raised only after the slot is filled, so a concurrent reader never uses a
                    // half-written range.
                    rangeCount.store (n + 1, std::memory_order_release);
                    any = true;
                }
            }
            // Adds one per module even if it has several code segments, and nothing when all of
            // them were known.
            if (any)
                moduleCount.fetch_add (1);
            return 0;
        },
        &search);

    // Walking a stack the first time loads the unwinder's library: done here, not on the audio thread.
    calledFromPlugin();
}

int watchedModules() { return moduleCount.load(); }

std::string Counts::describe() const
{
    return "plugin: allocations " + std::to_string (allocations) + ", frees " + std::to_string (frees) + ", locks "
           + std::to_string (locks) + " on " + std::to_string (lockedMutexes.size()) + " mutexes; host: allocations "
           + std::to_string (hostAllocations) + ", frees " + std::to_string (hostFrees) + ", locks " + std::to_string (hostLocks);
}

// A flag rather than a depth count: the first Watch destroyed on a thread ends counting there, so
// they should not be nested. Create and destroy a Watch on the same thread.
Watch::Watch() { armed = true; }
Watch::~Watch() { armed = false; }

// Best called after the Watch has ended: the values are loaded one by one, and filling the vector
// on an armed thread is itself an allocation that counts for the host.
Counts counts()
{
    Counts c;
    c.allocations = allocations.load();
    c.frees = frees.load();
    c.locks = locks.load();
    c.hostAllocations = hostAllocations.load();
    c.hostFrees = hostFrees.load();
    c.hostLocks = hostLocks.load();
    for (int i = 0; i < mutexCount.load(); ++i)
        c.lockedMutexes.push_back (mutexes[i].load());
    return c;
}

void resetCounts()
{
    for (auto* c : { &allocations, &frees, &locks, &hostAllocations, &hostFrees, &hostLocks })
        c->store (0);
    // Old addresses stay in their slots but are no longer read, and new ones overwrite them. The
    // recorded code ranges are kept, so the modules need not be registered again.
    mutexCount.store (0);
}
} // namespace pluginrt
