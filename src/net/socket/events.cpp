/*
 * Puts the calling task to sleep on its task events and wakes other tasks, giving up the global
 * section during a wait so that they can enter it.
 */
#include "net/socket/events.h"

#include "net/socket/errors.h"
#include "net/socket/types.h"
#include "os/global_section.h"
#include "os/kernel/events.h"
#include "os/task.h"

namespace yrn {
namespace {

uint32_t sleep_outside_section(uint32_t events, uint32_t milliseconds) {
  // Lives until the wait has returned, so the caller holds the section again when it looks at its
  // result.
  const GlobalSectionPause pause;
  return wait_for_any_event(events, milliseconds);
}

}  // namespace

uint32_t socket_caller() {
  const TaskId task = VOS_GetCurrentTaskID();
  return task == kNoTask ? 0 : task;
}

int32_t SOCK_WakeTask(uint32_t task, uint32_t events) {
  return VOS_Ev_Write(task, events) == 0 ? 0 : kEWakeFailed;
}

int32_t SOCK_WaitEvent(uint32_t events, uint32_t milliseconds) {
  return sleep_outside_section(events, milliseconds) != 0 ? 0 : kEWaitFailed;
}

int32_t SOCK_WaitConnect(uint32_t seconds) {
  const uint32_t received = sleep_outside_section(kSockEventConnected | kSockEventDisconnected,
                                                  seconds * kMillisecondsPerSecond);
  if (received == 0) return kEWaitFailed;
  // When both events came, the connection wins and the answer is 0.
  return (received & kSockEventConnected) != 0 ? 0 : 1;
}

}  // namespace yrn
