#include "os/kernel/semaphores.h"

#include "os/semaphore.h"

namespace yrn {
namespace {

uint32_t router_result(uint32_t error) {
  switch (error) {
    case VOS_OK:
      return 0;
    case kSemaphoreNotCreated:
      return kSmNotCreated;
    case kSemaphoreBadId:
      return kSmUnknown;
    case kSemaphoreTimedOut:
    case kSemaphoreNotTaken:
      return kSmNotTaken;
    case kSemaphoreNotReleased:
      return kSmNotReleased;
    default:
      return kSmFailed;
  }
}

}  // namespace

uint32_t VOS_Sm_Create(const char* name, uint32_t initial, uint32_t /*maximum*/, uint32_t flags,
                       uint32_t& semaphore) {
  const uint32_t order = flags & kSmPriorityOrder ? kSemaphorePriorityOrder : kSemaphoreFifoOrder;
  return router_result(VOS_SmCreate(name, initial, order, semaphore));
}

uint32_t VOS_Sm_Delete(uint32_t semaphore) { return router_result(VOS_SmDelete(semaphore)); }

uint32_t VOS_Sm_P(uint32_t semaphore, uint32_t flags, uint32_t timeout_ms) {
  return router_result(flags & kVosWait ? VOS_SmP(semaphore, timeout_ms) : VOS_Sm_AsyP(semaphore));
}

uint32_t VOS_Sm_V(uint32_t semaphore) { return router_result(VOS_SmV(semaphore)); }

uint32_t VOS_Sm_GetID(const char* name, uint32_t& semaphore) {
  return name ? router_result(VOS_GetSmID(name, semaphore)) : kSmNoName;
}

}  // namespace yrn
