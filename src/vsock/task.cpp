#include "vsock/task.h"

#include <algorithm>
#include <chrono>

#include "log/log.h"
#include "os/kernel/events.h"
#include "os/kernel/service_tasks.h"
#include "tunnel/manager/context.h"
#include "vsock/blocking.h"
#include "vsock/event_queue.h"
#include "vsock/global_info.h"
#include "vsock/handlers.h"

namespace yrn {
namespace {

// The tunnel under which every wait that the task holds was admitted; the task's own. An end takes
// the tunnel's login away before it wakes the task, and each pass compares the two before it looks
// at a request: a wait admitted before an end is ended by the pass that the end wakes, and the gate
// admits none once the login has gone, whatever the end has done or not yet done by then. The next
// tunnel may be there before the task looks: its login differs just the same.
LoginId g_admitted = kNoLogin;

uint32_t milliseconds_to_sleep() {
  const Deadline next = std::min(next_blocking_deadline(), VSOCK_GlobalInfo().idle_at);
  if (next == kNoDeadline) return kVosForever;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - MonotonicClock::now());
  return static_cast<uint32_t>(std::clamp<int64_t>(left.count(), 1, INT32_MAX));
}

void release_after_tunnel_end() {
  if (!VSOCK_GlobalInfo().blocking.blocked.empty()) {
    VSOCK_WARN("Session status is off-line or environment not initial");
  }
  release_all_waiters(kEOpNotSupp, kEOpNotSupp);
}

// The requests are taken first: none is then older than the clock's reading or than the news of a
// tunnel's end, so none times out early or is ended for a tunnel that it did not use.
void run_pass(uint32_t events) {
  const std::vector<VsockEvent*>& requests = VSOCK_EvtDeque();
  VSOCK_GlobalInfo().now = MonotonicClock::now();
  if (const LoginId login = tunnel().login; login != g_admitted) {
    release_after_tunnel_end();
    g_admitted = login;
  }
  check_for_idleness();
  for (VsockEvent* request : requests) VSOCK_PubEvt_PreHandle(*request, g_admitted);
  VSOCK_BlkEvt_Polling((events & kSockEventSelect) != 0);
}

void VSOCK_Evt_Polling() {
  constexpr uint32_t kWanted = kVsockEventRequest | kSockEventSelect | kEventExit;
  while (!VOS_IsExiting()) run_pass(wait_for_any_event(kWanted, milliseconds_to_sleep()));
}

}  // namespace

void VSOCK_TaskEntry() {
  join_start_chain(VSOCK_GlobalInfo_Init);
  VSOCK_Evt_Polling();

  // This cannot wait for the exit function, which runs only when every other task has left its
  // loop: one of them may be among the callers.
  VSOCK_EvtQueue_Delete();
  release_all_waiters(kENotSock, kEIntr);
}

void VSOCK_TaskEntryExit() { VSOCK_GlobalInfo_Deinit(); }

void VSOCK_NotifyTunnelEnd() { VOS_Ev_Write(service_task_id(Service::kVsock), kVsockEventRequest); }

}  // namespace yrn
