#pragma once

// Counts the heap allocations, frees and lock calls that the loaded plugin binaries make on a
// thread while a Watch is alive on it, as a host's audio thread sees them.
//
// The plugin is a shared library with its own copy of JUCE and of the C++ library's templates, so
// neither a link-time wrap nor a replaced operator new of this executable reaches its calls.
// - Allocations and frees: the sanitizer's allocator hooks see every one in the process (needs
//   the AddressSanitizer build that scripts/test makes).
// - Locks: this executable defines and exports pthread_mutex_lock, pthread_mutex_trylock, the
//   rwlock locks and sem_wait, so the plugin's calls bind to them; they count and pass on.
// Each event counts for the plugin when its call stack runs through one of the plugin binaries
// (code of the host calling the plugin is not counted, code the plugin calls back into is).

#include <cstdint>
#include <string>
#include <vector>

namespace pluginrt
{
/** Whether allocations can be seen in this build. */
bool seesAllocations();

/** Notes the code of every loaded module whose file name contains `name` as the plugin's. */
void watchModulesNamed (const char* name);

/** How many modules' code is taken as the plugin's. */
int watchedModules();

struct Counts
{
    long allocations = 0, frees = 0, locks = 0;       // made inside the plugin
    long hostAllocations = 0, hostFrees = 0, hostLocks = 0; // made by the rest, on the same thread
    std::vector<const void*> lockedMutexes;           // each mutex the plugin locked, once

    bool cleanApartFromLocks() const { return allocations == 0 && frees == 0; }
    std::string describe() const;
};

/** Counting is on for the calling thread while a Watch exists. */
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
} // namespace pluginrt
