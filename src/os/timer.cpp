// The timer thread and its schedule. Expiries are posted under the timer mutex, which is safe at
// any point of the lock order: a queue or event write takes only that object's own lock.

#include "os/timer.h"

#include <chrono>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <utility>

#include "host/condition.h"
#include "host/immortal.h"
#include "host/thread.h"
#include "os/debug_log.h"
#include "os/environment.h"
#include "os/event.h"

namespace yrn {
namespace {

// `due` repeats the timer's key in the schedule. The two must change together, or deletion would
// not find the entry.
struct OSAL_TIMER_S {
  uint32_t period_ms = 0;
  TaskId owner_task = kNoTask;
  QueueId owner_queue = 0;
  TimerCallback callback = nullptr;
  uintptr_t argument = 0;
  bool periodic = false;
  Deadline due;
};

// `mutex` guards all the rest. Each entry of the schedule has its timer in by_id, but not the
// reverse: a one-shot timer that has expired is in by_id alone. The id in the schedule's pair
// keeps timers with equal due times apart.
struct Timers {
  std::mutex mutex;
  Condition schedule_changed;
  std::optional<ThreadHandle> thread;  // taken away to make the thread end
  std::map<TimerId, OSAL_TIMER_S> by_id;
  std::set<std::pair<Deadline, TimerId>> schedule;
  TimerId next_id = kFirstTimerId;
};
Immortal<Timers> timers;

void OSAL_TimerCallback(TimerId id, const OSAL_TIMER_S& timer) {
  if (VOS_IsExiting()) return;
  const VOS_TIMER_MSG_S record{0, id, timer.callback, timer.argument};
  const ByteView message = bytes_at(&record, sizeof record);
  // The record goes first, so that the event finds it in the queue. If the write fails, the task
  // is not woken.
  if (VOS_Log_Que_Write(timer.owner_queue, message, kLogQueNoWait, 0) == VOS_OK) {
    VOS_EventWrite(timer.owner_task, kEventTimer);
  }
}

// Periods that were slept through are skipped: a burst of expiries would, for one, use up all the
// keep-alive attempts at once.
Deadline next_period(const OSAL_TIMER_S& timer, Deadline now) {
  const std::chrono::milliseconds period(timer.period_ms);
  return timer.due + ((now - timer.due) / period + 1) * period;
}

// Needs the mutex and a schedule that is not empty. The extracted node is put back with its new
// time, so a periodic timer needs no memory for its next turn.
void expire_first(Deadline now) {
  auto entry = timers->schedule.extract(timers->schedule.begin());
  const TimerId id = entry.value().second;
  OSAL_TIMER_S& timer = timers->by_id.at(id);
  OSAL_TimerCallback(id, timer);
  if (!timer.periodic) return;
  timer.due = next_period(timer, now);
  entry.value().first = timer.due;
  timers->schedule.insert(std::move(entry));
}

// Serves one expiry per pass and looks at the schedule afresh each time, so an early or needless
// wake does no harm. The mutex is released only in the wait, where creation and cleanup can get
// in.
void serve_timers(void* /*unused*/) {
  std::unique_lock lock(timers->mutex);
  while (timers->thread) {
    const Deadline due = timers->schedule.empty() ? kNoDeadline : timers->schedule.begin()->first;
    if (const Deadline now = MonotonicClock::now(); due <= now) {
      expire_first(now);
    } else {
      timers->schedule_changed.wait_until(lock, due);
    }
  }
}

TimerId unused_id() {
  for (;;) {
    const TimerId id = timers->next_id++;
    // kVosInvalid is never given out. After the wrap, the loop passes over ids that still exist,
    // expired one-shot timers included.
    if (timers->next_id == kVosInvalid) timers->next_id = kFirstTimerId;
    if (!timers->by_id.contains(id)) return id;
  }
}

void OSAL_TimerPrint(TimerId id, const OSAL_TIMER_S& timer) {
  VOS_DebugLog_X("timer info:vid[%u], ms[%u], loop[%c] \n", id, timer.period_ms,
                 timer.periodic ? 'y' : 'n');
}

}  // namespace

uint32_t OSAL_TimerInit() {
  const std::lock_guard lock(timers->mutex);
  // Started with the mutex held: the new thread waits for it and so finds `thread` already set.
  // Otherwise it could see it empty and end at once.
  if (!timers->thread) timers->thread = start_thread("yrn-timers", 0, serve_timers, nullptr);
  return timers->thread ? kOsalOk : kOsalFailed;
}

uint32_t OSAL_TimerCleanup() {
  std::unique_lock lock(timers->mutex);
  // Emptying `thread` ends the loop in serve_timers. The join must follow the unlock, since the
  // thread needs the mutex to wake and leave. A second caller finds no handle and joins nothing.
  const auto thread = std::exchange(timers->thread, std::nullopt);
  timers->schedule.clear();
  timers->by_id.clear();
  timers->schedule_changed.unlock_and_notify_all(lock);
  if (thread) join_thread(*thread);
  return kOsalOk;
}

uint32_t OSAL_TimerCreate(TaskId owner_task, QueueId owner_queue, uint32_t period_ms,
                          TimerCallback callback, uintptr_t argument, TimerId* id, uint32_t flags) {
  // The due time is fixed before the wait for the mutex, so that wait does not delay the expiry. A
  // periodic timer with a period of 0 is made a one-shot one, due at once.
  const OSAL_TIMER_S timer{.period_ms = period_ms,
                           .owner_task = owner_task,
                           .owner_queue = owner_queue,
                           .callback = callback,
                           .argument = argument,
                           .periodic = (flags & kTimerPeriodic) && period_ms > 0,
                           .due = MonotonicClock::now() + std::chrono::milliseconds(period_ms)};

  if (timer_hooks.refuse(period_ms, flags)) return kOsalFailed;
  std::unique_lock lock(timers->mutex);
  if (!timers->thread) return kOsalFailed;
  const TimerId new_id = unused_id();
  try {
    timers->by_id.emplace(new_id, timer);
    timers->schedule.emplace(timer.due, new_id);
  } catch (const std::bad_alloc&) {
    // If the schedule's entry failed, this takes the timer out again; if the first insertion
    // failed, it finds nothing to erase.
    timers->by_id.erase(new_id);
    return kOsalFailed;
  }
  if (id) *id = new_id;
  // The thread sleeps until the earliest due time, so only a new first entry has to wake it.
  const bool is_next = timers->schedule.begin()->second == new_id;
  if (is_next) timers->schedule_changed.unlock_and_notify_all(lock);
  return kOsalOk;
}

uint32_t OSAL_TimerDelete(TimerId id) {
  const std::lock_guard lock(timers->mutex);
  const auto found = timers->by_id.find(id);
  if (found == timers->by_id.end()) return kOsalFailed;
  // Finds nothing for a one-shot timer that has expired, which is no error.
  timers->schedule.erase({found->second.due, id});
  timers->by_id.erase(found);
  return kOsalOk;
}

void OSAL_TimerShow(TimerId id) {
  const std::lock_guard lock(timers->mutex);
  if (const auto found = timers->by_id.find(id); found != timers->by_id.end()) {
    OSAL_TimerPrint(id, found->second);
  } else {
    VOS_DebugLog_X("timer id[%u] not exists \n", id);
  }
}

void OSAL_TimerShowAll() {
  const std::lock_guard lock(timers->mutex);
  for (const auto& [id, timer] : timers->by_id) OSAL_TimerPrint(id, timer);
}

std::optional<TimerExpiry> next_timer_expiry() {
  const std::lock_guard lock(timers->mutex);
  if (timers->schedule.empty()) return std::nullopt;
  const auto& [due, id] = *timers->schedule.begin();
  return TimerExpiry{due, timers->by_id.at(id).owner_task};
}

}  // namespace yrn
