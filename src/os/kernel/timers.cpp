/*
 * Fronts the pool timers with the router-style calls: a request is checked here and then handed to
 * the OSAL_ functions. An expiry arrives as a record in a queue, and the thread that drains the
 * queue runs the callback. SockTimer uses the same check and creation call, with the SOCK task as
 * owner and the queue id that was stored beforehand.
 */
#include "os/kernel/timers.h"

#include <atomic>
#include <utility>

#include "os/kernel/queues.h"
#include "os/kernel/service_tasks.h"
#include "os/kernel/timer_pool.h"

namespace yrn {
namespace {

constexpr uint32_t kFlagByte = 0xFF;  // the rest of the word is not looked at
constexpr uint32_t kKnownFlags = kTimerPeriodic | kTimerKeep;

constinit std::atomic<QueueId> sock_queue{0};

bool is_valid_request(TaskId task, QueueId queue, uint32_t period_ms, TimerCallback callback,
                      uint32_t flags) {
  return TSK_CheckTaskID(task) && VOS_Que_CheckIDValid(queue) && callback != nullptr &&
         (flags & kFlagByte & ~kKnownFlags) == 0 && period_ms >= 1 &&
         period_ms <= kTimerMaxPeriodMs;
}

}  // namespace

uint32_t VOS_Timer_Init() {
  init_timer_pool();
  return OSAL_TimerInit();
}

void VOS_Timer_Cleanup() { OSAL_TimerCleanup(); }

uint32_t raise_timer_error(uint32_t number, Severity severity, CallSite where) {
  constexpr uint32_t kReportModule = 0x20000900;
  // The report carries only the low byte, 0x03 for kTimerBadArgument; the full number is recorded
  // and returned.
  VOS_ReportError(kReportModule, static_cast<uint16_t>(severity) | (number & 0xFF));
  return record_error(number, where);
}

uint32_t VOS_Timer_Create(uint32_t task, uint32_t queue, uint32_t period_ms, TimerCallback callback,
                          uintptr_t argument, uint32_t& timer, uint32_t flags) {
  if (!is_valid_request(task, queue, period_ms, callback, flags)) {
    return raise_timer_error(kTimerBadArgument, Severity::kMisuse);
  }
  const TaskId owner = task == kSelf ? VOS_GetCurrentTaskID() : task;
  // The check lets bits above the low byte pass, such as 0x100, so they are masked off here.
  return OSAL_TimerCreate(owner, queue, period_ms, callback, argument, &timer, flags & kKnownFlags);
}

uint32_t VOS_Timer_Delete(uint32_t timer) { return OSAL_TimerDelete(timer); }

void VOS_Timer_Show(uint32_t timer) { OSAL_TimerShow(timer); }
void VOS_Timer_ShowAll() { OSAL_TimerShowAll(); }

void run_expired_timers(uint32_t queue) {
  VOS_TIMER_MSG_S record;
  // kVosNoWait ends the loop at the first read that finds nothing, so the owner task never blocks
  // here.
  while (VOS_Que_Read(queue, record, kVosNoWait) == 0) {
    if (record.callback) record.callback(record.argument);
  }
}

uint32_t sock_timer_queue() { return sock_queue; }
void set_sock_timer_queue(uint32_t queue) { sock_queue = queue; }

bool SockTimer::start(uint32_t period_ms, uint32_t flags, TimerCallback callback,
                      uintptr_t argument) {
  const TaskId task = service_task_id(Service::kSock);
  const QueueId queue = sock_timer_queue();
  // Task 0 would mean the calling task, so it is refused before the common check.
  const bool valid = task != 0 && is_valid_request(task, queue, period_ms, callback, flags);

  // One step, so that a callback which stops or restarts its own timer finds the new id.
  const std::lock_guard lock(mutex_);
  // Comes before the result of the check is used: a refused request still ends the old timer.
  delete_timer();
  return valid && OSAL_TimerCreate(task, queue, period_ms, callback, argument, &id_, flags) == 0;
}

void SockTimer::stop() {
  const std::lock_guard lock(mutex_);
  delete_timer();
}

bool SockTimer::started() const {
  const std::lock_guard lock(mutex_);
  return id_ != 0;
}

// The caller holds mutex_. Clearing id_ in the same step makes a second call do nothing.
void SockTimer::delete_timer() {
  if (id_ != 0) OSAL_TimerDelete(std::exchange(id_, 0));
}

}  // namespace yrn
