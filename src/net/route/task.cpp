// The route task and the route messages. RTMSG_Send runs in any task; the rest in the route task.

#include "net/route/task.h"

#include <atomic>

#include "base/format.h"
#include "os/environment.h"
#include "os/event.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "os/kernel/tasks.h"
#include "os/memory/allocate.h"
#include "os/timer.h"

namespace yrn {
namespace {

constexpr uint32_t kTaskPriority = 128;
constexpr uint32_t kStopRestMs = 10;
constexpr uint32_t kTimerQueueCapacity = 0;  // the default, 100
constexpr uint32_t kWantedEvents = kEventExit | kEventTimer | kRtEventMessage;

struct RouteMessages {
  std::atomic<QueueId> requests{0};
  std::atomic<QueueId> timers{0};
  std::atomic<TaskId> task{0};
};
constinit RouteMessages messages;

// A queued request travels as (kind, block, 0, 0).
struct RouteQueueMessage {
  uintptr_t kind;
  RT_MSG_S* block;
  uintptr_t unused[2];
};

uint32_t wake_task(uint32_t events) {
  const TaskId task = messages.task;
  return task != 0 ? VOS_Ev_Write(task, events) : kEvFailed;
}

void run_timers() {
  VOS_TIMER_MSG_S record{};
  for (uint32_t count = 0; VOS_Que_Read(messages.timers, record, kVosNoWait) == 0;) {
    if (record.callback) record.callback(record.argument);
    if (++count == kRtTimersPerPass) {
      wake_task(kEventTimer);
      return;
    }
  }
}

void free_queued_requests() {
  RouteQueueMessage message{};
  while (VOS_Que_Read(messages.requests, message, kVosNoWait) == 0) {
    if (message.block) VOS_Free_X(message.block);
  }
}

// The environment's exit waits for the threads of tasks that have an exit function, but runs the
// function only for the tasks of the start chain. So the task frees the queue itself as it leaves,
// and this runs only if it is ever started in that chain.
void route_task_exit() { free_queued_requests(); }

}  // namespace

uint32_t RTMSG_Init() {
  QueueId requests = 0;
  if (VOS_Que_Create("RtMsgQ", kRtMsgQueueCapacity, kQueNonBlocking, requests) != 0) {
    VOS_ConsolePrintf("\r\nError: Create RtMsgQ fail!");
    return 1;
  }
  messages.requests = requests;
  QueueId timers = 0;
  if (VOS_Que_Create("RtTimerQ", kTimerQueueCapacity, kQueNonBlocking, timers) != 0) {
    VOS_ConsolePrintf("\r\nError: Create RtTimerQ fail!");
    return 1;
  }
  messages.timers = timers;
  return 0;
}

uint32_t RTMSG_Send(uintptr_t kind, const RT_MSG_S& message) {
  auto* block = static_cast<RT_MSG_S*>(VOS_MiniMalloc_X(kMemRouteMessage, sizeof(RT_MSG_S)));
  if (!block) return kRtMsgNoBlock;
  *block = message;
  const RouteQueueMessage queued{.kind = kind, .block = block, .unused = {}};
  if (VOS_Que_Write(messages.requests, queued, kVosNoWait) != 0) {
    VOS_Free_X(block);
    return kRtMsgQueueRefused;
  }
  return wake_task(kRtEventMessage);
}

uint32_t RTMSG_Receive() {
  uint32_t taken = 0;
  RouteQueueMessage message{};
  while (taken < kRtMsgsPerPass && VOS_Que_Read(messages.requests, message, kVosNoWait) == 0) {
    ++taken;
    if (message.kind == kRtMsgKindRequest && !message.block) {
      VOS_ConsolePrintf("\r\nErr RTMSG_Receive: invalid TYPE_OPER msg!");
      continue;
    }
    if (message.kind == kRtMsgKindRequest) RT_Request(*message.block);
    if (message.block) VOS_Free_X(message.block);
  }
  if (taken == kRtMsgsPerPass) wake_task(kRtEventMessage);
  return taken;
}

void RT_TaskEntry() {
  while (!VOS_IsExiting()) {
    const uint32_t events = wait_for_any_event(kWantedEvents);
    if ((events & kEventExit) || VOS_IsExiting()) break;
    if (events & kEventTimer) run_timers();
    if (events & kRtEventMessage) RTMSG_Receive();
  }
  free_queued_requests();
}

uint32_t RT_StartTask() {
  TaskId task = kNoTask;
  const uint32_t result = VOS_T_Create("RTSK", kTaskPriority, 0, 0, {},
                                       without_arguments<RT_TaskEntry>, route_task_exit, task);
  if (result == 0) messages.task = task;
  return result;
}

TaskId RT_GetTaskId() { return messages.task; }

void RT_NotifyTaskExit() { wake_task(kEventExit); }

void RT_StopTask() {
  const TaskId task = messages.task.exchange(0);
  if (task == 0) return;
  const uintptr_t thread = VOS_GetSysTaskID(task);
  VOS_Ev_Write(task, kEventExit);
  while (task_thread_is_alive(thread)) VOS_T_Delay(kStopRestMs);
}

uint32_t RT_GetTimerQueue() { return messages.timers; }

}  // namespace yrn
