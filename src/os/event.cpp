#include "os/event.h"

#include "os/event_word.h"
#include "os/task_table.h"

namespace yrn {
namespace {

OSAL_EVENT_S* event_of(TaskId id) {
  TCB* task = id != kSelf ? find_task(id) : nullptr;
  return task ? &task->event : nullptr;
}

}  // namespace

uint32_t VOS_EventRead(uint32_t wanted, uint32_t mode, uint32_t timeout_ms, uint32_t& received) {
  TCB* task = current_task();
  if (!task) return raise_error(kEventBadTask, Severity::kMisuse);
  const uint32_t result = OSAL_EvRead(task->event, wanted, mode, timeout_ms, received);
  if (result == kOsalOk) return VOS_OK;
  return record_error(result == kOsalTimeout ? kEventTimedOut : kEventNotPending);
}

uint32_t VOS_EventWrite(TaskId task, uint32_t events) {
  OSAL_EVENT_S* event = event_of(task);
  if (!event) return raise_error(kEventBadTask, Severity::kMisuse);
  if (OSAL_EvWrite(*event, events) != kOsalOk) {
    return raise_error(kEventNotWritten, Severity::kFailure);
  }
  return VOS_OK;
}

uint32_t VOS_CreateEvent(TaskId task) {
  OSAL_EVENT_S* event = event_of(task);
  if (!event) return raise_error(kEventBadTask, Severity::kMisuse);
  OSAL_EvCreate(*event);
  return VOS_OK;
}

uint32_t VOS_DeleteEvent(TaskId task) {
  OSAL_EVENT_S* event = event_of(task);
  if (event && OSAL_EvDelete(*event) == kOsalOk) return VOS_OK;
  return raise_error(kEventBadTask, Severity::kMisuse);
}

}  // namespace yrn
