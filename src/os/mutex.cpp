#include "os/mutex.h"

#include <new>

#include "host/immortal.h"
#include "os/error.h"

namespace yrn {
namespace {

Immortal<std::mutex> count_lock;

}  // namespace

uint32_t OSAL_MutexCreate(OsalMutex*& mutex) {
  mutex = new (std::nothrow) OsalMutex;
  return mutex ? kOsalOk : kOsalFailed;
}

uint32_t OSAL_MutexLock(OsalMutex* mutex) {
  if (!mutex) return 0;
  mutex->lock();
  return 1;
}

void OSAL_MutexUnlock(OsalMutex* mutex) {
  if (mutex) mutex->unlock();
}

void OSAL_MutexDelete(OsalMutex* mutex) { delete mutex; }

std::mutex& OSAL_CountLock() { return *count_lock; }

}  // namespace yrn
