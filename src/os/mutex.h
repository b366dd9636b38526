// The private locks of the modules above the OS layer. All are recursive.

#pragma once

#include <cstdint>
#include <mutex>

namespace yrn {

// Best kept as a member of the module's state: it then needs no creation, cannot fail, and is
// still there for a caller that arrives after clean-up.
using OsalMutex = std::recursive_mutex;

// Holds a mutex for a scope: `const MutexLock lock(state->mutex);`
using MutexLock = std::lock_guard<OsalMutex>;

// Makes a mutex that is known by its handle. 0, or 1 without memory.
uint32_t OSAL_MutexCreate(OsalMutex*& mutex);

// Gives 1 once it holds the mutex. These three ignore a null handle; the first then gives 0.
uint32_t OSAL_MutexLock(OsalMutex* mutex);
void OSAL_MutexUnlock(OsalMutex* mutex);
void OSAL_MutexDelete(OsalMutex* mutex);

// The lock of the platform's thread counters. Not recursive, and nothing is locked under it.
std::mutex& OSAL_CountLock();

}  // namespace yrn
