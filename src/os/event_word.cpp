#include "os/event_word.h"

#include <utility>

#include "base/scope_exit.h"
#include "os/task_table.h"
#include "os/wait.h"

namespace yrn {
namespace {

bool satisfies(uint32_t present, uint32_t wanted, uint32_t mode) {
  return mode & kEventAny ? (present & wanted) != 0 : (present & wanted) == wanted;
}

bool waiter_satisfied(const OSAL_EVENT_S& event) {
  if (event.mode & kEventNoWait) return true;
  return event.mode & kEventAny ? event.received != 0 : event.wanted == 0;
}

uint32_t take_pending(OSAL_EVENT_S& event, uint32_t wanted) {
  const uint32_t taken = event.pending & wanted;
  event.pending &= ~taken;
  return taken;
}

void hand_to_waiter(OSAL_EVENT_S& event) {
  const uint32_t taken = take_pending(event, event.wanted);
  event.received |= taken;
  event.wanted &= ~taken;
}

uint32_t wait_for_bits(std::unique_lock<std::mutex>& lock, OSAL_EVENT_S& event, uint32_t wanted,
                       uint32_t mode, uint32_t timeout_ms, uint32_t& received) {
  const WaitStatus status(kTaskBlocked | kTaskAwaitsEvents);
  event.wanted = wanted;
  event.mode = mode;
  hand_to_waiter(event);
  const ScopeExit back_to_idle([&] {
    // Anything still in `received` was meant for a read that a restart cut short.
    event.pending |= std::exchange(event.received, 0);
    event.wanted = 0;
    event.mode = kEventNoWait;
  });

  wait_until(lock, event.satisfied, deadline_for(timeout_ms),
             [&] { return waiter_satisfied(event) || !event.exists; });
  received = std::exchange(event.received, 0);
  return satisfies(received, wanted, mode) ? kOsalOk : kOsalTimeout;
}

}  // namespace

void OSAL_EvCreate(OSAL_EVENT_S& event) {
  const std::lock_guard lock(event.mutex);
  event.exists = true;
  event.pending = 0;
}

uint32_t OSAL_EvDelete(OSAL_EVENT_S& event) {
  std::unique_lock lock(event.mutex);
  if (!event.exists) return kOsalFailed;
  event.exists = false;
  event.pending = 0;
  event.satisfied.unlock_and_notify_all(lock);
  return kOsalOk;
}

uint32_t OSAL_EvRead(OSAL_EVENT_S& event, uint32_t wanted, uint32_t mode, uint32_t timeout_ms,
                     uint32_t& received) {
  const bool may_wait = !(mode & kEventNoWait);
  // Also when the bits are there: a task that is always busy must still hear of its deletion.
  if (may_wait) honour_task_requests();

  std::unique_lock lock(event.mutex);
  if (may_wait && wanted == 0) {
    received = take_pending(event, kEveryEvent);
    return kOsalOk;
  }
  const bool satisfied = satisfies(event.pending, wanted, mode);
  if (may_wait && !satisfied) return wait_for_bits(lock, event, wanted, mode, timeout_ms, received);
  received = take_pending(event, wanted);
  return satisfied ? kOsalOk : kOsalUnavailable;
}

uint32_t OSAL_EvWrite(OSAL_EVENT_S& event, uint32_t bits) {
  std::unique_lock lock(event.mutex);
  if (!event.exists) return kOsalFailed;
  event.pending |= bits;
  hand_to_waiter(event);
  if (waiter_satisfied(event)) event.satisfied.unlock_and_notify_all(lock);
  return kOsalOk;
}

bool OSAL_EvWouldSatisfy(OSAL_EVENT_S& event, uint32_t mode, uint32_t bits) {
  const std::lock_guard lock(event.mutex);
  return bits == 0 || (mode & kEventNoWait) || satisfies(event.pending, bits, mode);
}

bool OSAL_EvWaiterSatisfied(OSAL_EVENT_S& event) {
  const std::lock_guard lock(event.mutex);
  return waiter_satisfied(event);
}

}  // namespace yrn
