/*
 * Keeps a count under a mutex and lets threads wait until the count is positive or the semaphore
 * is deleted. Both ways of taking end in the same step, which expects the mutex to be held. Giving
 * and deleting change the state under the mutex and then wake the waiters.
 */
#include "os/osal_semaphore.h"

#include <mutex>
#include <new>

#include "os/error.h"
#include "os/wait.h"

namespace yrn {

struct OsalSemaphoreState {
  std::mutex mutex;
  Condition changed;
  uint32_t count = 0;
  bool deleted = false;
};

namespace {

// A count that was given before the deletion can still be taken.
uint32_t take(OsalSemaphoreState& state) {
  // If the count is 2 at the deletion, two takes still succeed and the third gives
  // kOsalUnavailable.
  if (state.count == 0) return state.deleted ? kOsalUnavailable : kOsalTimeout;
  --state.count;
  return kOsalOk;
}

}  // namespace

uint32_t OSAL_SmCreate(uint32_t initial_count, OsalSemaphore& semaphore) {
  if (initial_count > kOsalSemaphoreMaximum) return kOsalNotCreated;
  try {
    semaphore = std::make_shared<OsalSemaphoreState>();
  } catch (const std::bad_alloc&) {
    return kOsalNotCreated;
  }
  // Written without the mutex, so the handle must not be shared before this call returns.
  semaphore->count = initial_count;
  return kOsalOk;
}

uint32_t OSAL_SmP(const OsalSemaphore& semaphore, uint32_t timeout_ms) {
  OsalSemaphoreState& state = *semaphore;
  std::unique_lock lock(state.mutex);
  wait_until(lock, state.changed, deadline_for(timeout_ms),
             [&] { return state.count > 0 || state.deleted; });
  return take(state);
}

uint32_t OSAL_Sm_AsyP(const OsalSemaphore& semaphore) {
  const std::lock_guard lock(semaphore->mutex);
  return take(*semaphore);
}

uint32_t OSAL_SmV(const OsalSemaphore& semaphore) {
  std::unique_lock lock(semaphore->mutex);
  if (semaphore->deleted || semaphore->count == kOsalSemaphoreMaximum) return kOsalFailed;
  ++semaphore->count;
  // Every waiter wakes, but one count lets one through; the others go on waiting.
  semaphore->changed.unlock_and_notify_all(lock);
  return kOsalOk;
}

uint32_t OSAL_SmDelete(const OsalSemaphore& semaphore) {
  std::unique_lock lock(semaphore->mutex);
  if (semaphore->deleted) return kOsalFailed;
  semaphore->deleted = true;
  semaphore->changed.unlock_and_notify_all(lock);
  return kOsalOk;
}

}  // namespace yrn
