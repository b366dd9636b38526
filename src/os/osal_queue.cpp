/*
 * Puts the OSAL queue calls on the logical queues of os/queue.h by translating modes and
 * priorities into queue flags and narrowing the queue errors to OSAL results; it keeps no state.
 */
#include "os/osal_queue.h"

namespace yrn {
namespace {

// Compares the whole mode, not the bit: 0x30 contains kLogQueWait and still does not wait.
uint32_t wait_flag(uint32_t mode) { return mode == kLogQueWait ? kLogQueWait : kLogQueNoWait; }

// A queue deleted during a wait reports a time-out number, so that too comes out as
// kOsalUnavailable.
uint32_t osal_result(uint32_t queue_result) {
  switch (queue_result) {
    case VOS_OK:
      return kOsalOk;
    case kLogQueEmpty:
    case kLogQueFull:
    case kLogQueReadTimedOut:
    case kLogQueWriteTimedOut:
      return kOsalUnavailable;
    default:
      return kOsalFailed;
  }
}

}  // namespace

uint32_t OSAL_QueCreate(const char* name, uint32_t max_messages, uint32_t max_length, QueueId& id) {
  const uint32_t result =
      VOS_Log_Que_Create(name, max_messages, max_length, kLogQueBlocking | kLogQueFifoOrder, id);
  return result == VOS_OK ? kOsalOk : kOsalNotCreated;
}

uint32_t OSAL_QueDelete(QueueId id) { return osal_result(VOS_Log_Que_Delete(id)); }

uint32_t OSAL_QueRead(QueueId id, MutableBytes buffer, uint32_t mode, uint32_t timeout_ms,
                      uint32_t& length) {
  return osal_result(VOS_Log_Que_Read(id, buffer, wait_flag(mode), timeout_ms, length));
}

uint32_t OSAL_QueWrite(QueueId id, ByteView message, uint32_t mode, uint32_t timeout_ms,
                       uint32_t priority) {
  const uint32_t place = priority == kOsalQueNormalPriority ? kLogQueNormal : kLogQueUrgent;
  return osal_result(VOS_Log_Que_Write(id, message, wait_flag(mode) | place, timeout_ms));
}

}  // namespace yrn
