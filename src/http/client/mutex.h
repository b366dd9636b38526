// Recursive mutexes by handle, with the HTTP client's result codes. The client's own two locks are
// never created or destroyed: a call may arrive at any moment of a clean-up.

#pragma once

#include <yrn/http.h>

#include <cstdint>

#include "os/mutex.h"

namespace yrn {

inline constexpr uint32_t kHttpLockFailed = 17;
inline constexpr uint32_t kHttpUnlockFailed = 18;

// Null without memory.
inline OsalMutex* HTTP_MutexCreate() {
  OsalMutex* mutex = nullptr;
  return OSAL_MutexCreate(mutex) == 0 ? mutex : nullptr;
}

inline void HTTP_MutexDestroy(OsalMutex* mutex) { OSAL_MutexDelete(mutex); }

// These two fail for a null handle.
inline uint32_t HTTP_MutexLock(OsalMutex* mutex) {
  if (!mutex) return kHttpLockFailed;
  mutex->lock();
  return YRN_HTTP_OK;
}

inline uint32_t HTTP_MutexUnlock(OsalMutex* mutex) {
  if (!mutex) return kHttpUnlockFailed;
  mutex->unlock();
  return YRN_HTTP_OK;
}

}  // namespace yrn
