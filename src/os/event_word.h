// The event object inside each task control block. Other modules use os/event.h.

#pragma once

#include <cstdint>
#include <mutex>

#include "host/condition.h"
#include "os/event.h"

namespace yrn {

struct OSAL_EVENT_S {
  std::mutex mutex;  // guards the rest; no other lock is taken under it
  Condition satisfied;
  bool exists = false;
  uint32_t pending = 0;          // written and not yet taken
  uint32_t wanted = 0;           // what the waiting reader still needs
  uint32_t received = 0;         // already handed to the waiting reader
  uint32_t mode = kEventNoWait;  // the waiting reader's; kEventNoWait while there is none
};

void OSAL_EvCreate(OSAL_EVENT_S& event);

// kOsalFailed if the object does not exist. A waiting reader ends with kOsalTimeout.
uint32_t OSAL_EvDelete(OSAL_EVENT_S& event);

// kOsalOk, kOsalUnavailable for an unsatisfied read that does not wait, or kOsalTimeout.
uint32_t OSAL_EvRead(OSAL_EVENT_S& event, uint32_t wanted, uint32_t mode, uint32_t timeout_ms,
                     uint32_t& received);

// kOsalFailed if the object does not exist.
uint32_t OSAL_EvWrite(OSAL_EVENT_S& event, uint32_t bits);

// Whether a read of `bits` would return without waiting.
bool OSAL_EvWouldSatisfy(OSAL_EVENT_S& event, uint32_t mode, uint32_t bits);

// Whether nobody waits, or the waiter has what it needs.
bool OSAL_EvWaiterSatisfied(OSAL_EVENT_S& event);

}  // namespace yrn
