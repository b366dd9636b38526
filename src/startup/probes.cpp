#include "startup/probes.h"

#include "os/kernel/assert.h"
#include "os/kernel/events.h"
#include "os/kernel/service_tasks.h"
#include "os/kernel/tasks.h"
#include "os/ticks.h"

namespace yrn {

void probe_sock_task() { VOS_Ev_Write(service_task_id(Service::kSock), kEventProbe); }

void relay_events_to_sock_task() {
  constexpr uint32_t kLowEvents = 0xFFFF;
  constexpr uint32_t kRetryMs = 10;
  for (;;) {
    const uint32_t events = wait_for_any_event(kLowEvents);
    if (!VOS_Assert_X(events != 0)) VOS_T_Delay(kRetryMs);
    if (events & kEventPacketQueued) {
      VOS_Ev_Write(service_task_id(Service::kSock), kEventProbeRelayed);
    }
  }
}

void trace_running_task() {
  ObjectName name;
  VOS_T_GetName(kSelf, name);
  VOS_OutPrintf("\r\n Run Task %s", name.c_str());
}

void handle_ticks_once() { TIMER_TickHandler(); }

uint32_t inverted_pair_sum(ByteView bytes) {
  uint32_t sum = 0;
  for (; bytes.size() >= 2; bytes = bytes.subspan(2)) {
    sum += load_be16(bytes.data());
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return ~sum;
}

}  // namespace yrn
