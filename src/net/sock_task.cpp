#include "net/sock_task.h"

#include "net/stack.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "os/kernel/service_tasks.h"
#include "os/kernel/timers.h"
#include "packet/low_memory.h"
#include "packet/queues.h"

namespace yrn {
namespace {

constexpr uint32_t kTimerQueueCapacity = 2048;
constexpr uint32_t kConfigQueueCapacity = 100;
constexpr uint32_t kErrorInitFailed = 99;

constexpr uint32_t kWantedEvents =
    kEventExit | kEventTimer | kEventPacketQueued | kEventConfigMessage;

// Under a flood the task rests now and then, so that others get the global section.
constexpr uint32_t kPassesBetweenRests = 512;
constexpr uint32_t kRestMs = 1;

// "SKCF". Only this task uses the id.
constinit QueueId config_queue = 0;

bool create_queues() {
  QueueId timer_queue = 0;
  if (VOS_Que_Create("SKTM", kTimerQueueCapacity, kQueNonBlocking, timer_queue) != 0) return false;
  set_sock_timer_queue(timer_queue);
  return VOS_Que_Create("SKCF", kConfigQueueCapacity, kQueNonBlocking, config_queue) == 0;
}

void serve_packets(uint32_t& passes) {
  if (!take_schedule_request()) return;
  if (passes == kPassesBetweenRests) {
    VOS_T_Delay(kRestMs);
    passes = 0;
  }
  QUE_Schedule();
  ++passes;
}

// The stack takes no configuration this way: a message is only looked at, and stays its
// sender's to free.
void drain_config_queue() {
  QueueMessage message{};
  while (VOS_Que_Read(config_queue, message, kVosNoWait) == 0) {
    const auto* request = reinterpret_cast<const CfgMsg*>(message[3]);
    if (g_sock_config_calls.check(request) == 0) g_sock_config_calls.last_oid(request);
  }
}

}  // namespace

uint32_t ZEP_SockRunInit() {
  init_low_memory_thresholds();
  QUE_Init();
  if (create_queues() && IP_StackInit() == 0) return 0;
  VOS_SetErrorNo(kErrorInitFailed);
  return 1;
}

void ZEP_SockTaskEntry() {
  if (!join_start_chain([] { return ZEP_SockRunInit() == 0; })) {
    ZEP_AdjustRunningThreads(-1);
    VOS_T_Delete(kSelf);
  }
  uint32_t passes = 0;
  while (!VOS_IsExiting()) {
    const uint32_t events = wait_for_any_event(kWantedEvents);
    if ((events & kEventExit) || VOS_IsExiting()) return;
    if (events & kEventTimer) run_expired_timers(sock_timer_queue());
    if (events & kEventPacketQueued) serve_packets(passes);
    if (events & kEventConfigMessage) drain_config_queue();
  }
}

void ZEP_SockTaskExit() {
  IP_StackExit();
  const QueueId timer_queue = sock_timer_queue();
  set_sock_timer_queue(0);
  VOS_Que_Delete(timer_queue);
  VOS_Que_Delete(config_queue);
  // The queued packets must not outlive the pool.
  QUE_Init();
}

}  // namespace yrn
