#include "os/dispatcher.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "host/immortal.h"
#include "os/config.h"
#include "os/cpu_ticks.h"
#include "os/environment.h"
#include "os/global_section.h"
#include "os/memory/partitions.h"
#include "os/task_table.h"
#include "os/wait.h"

namespace yrn {
namespace {

struct Dispatcher {
  std::vector<TCB*> list;  // highest run priority first; guarded by the global section
  std::atomic<bool> events_deferred{false};
  std::atomic<bool> end_pass{false};
  std::atomic<uint32_t> idle_count{0};
};
Immortal<Dispatcher> dispatcher;

void reposition(TCB& task) {
  std::erase(dispatcher->list, &task);
  if (!task.in_dispatcher) return;
  const auto place = std::ranges::find_if(
      dispatcher->list, [&](const TCB* other) { return other->run_priority < task.run_priority; });
  dispatcher->list.insert(place, &task);
}

bool deliver_events(TCB& task) {
  if (task.deferred_events == 0) return false;
  OSAL_EvWrite(task.event, std::exchange(task.deferred_events, 0));
  return true;
}

void run_idle_pass() {
  constexpr uint32_t kPassesPerCount = 16;
  uint32_t idle_passes = 0;
  while (!dispatcher->end_pass.exchange(false) && !VOS_IsExiting()) {
    if (dispatcher->events_deferred.exchange(false)) {
      const GlobalSection section;
      for (TCB* task : dispatcher->list) deliver_events(*task);
    } else if (++idle_passes % kPassesPerCount == 0) {
      ++dispatcher->idle_count;
      sleep_for({});
    }
  }
}

TCB* task_of_thread(uintptr_t handle) {
  const auto row = std::ranges::find(task_rows(), handle, &TCB::handle);
  return row != task_rows().end() && row->in_use ? &*row : nullptr;
}

void switch_out(TCB& task, uint64_t now) {
  task.cpu_last_run = now - task.cpu_stamp;
  task.cpu_longest_run = std::max(task.cpu_longest_run, task.cpu_last_run);
  task.cpu_used += task.cpu_last_run;
  const uint32_t status = task.status &= ~kTaskRunning;
  if (!(status & (kTaskBlocked | kTaskSleeping | kTaskSuspended))) task.status |= kTaskPreempted;
}

void switch_in(TCB& task, uint64_t now) {
  task.cpu_stamp = now;
  task.status |= kTaskRunning;
  task.status &= ~kTaskPreempted;
}

}  // namespace

uint32_t TSK_JoinDispatcher(TaskId id, bool join) {
  const GlobalSection section;
  const auto [task, error] = look_up_task(id);
  if (!task) return error;
  task->in_dispatcher = join;
  reposition(*task);
  if (join && task->deferred_events != 0) dispatcher->events_deferred = true;
  return VOS_OK;
}

uint32_t tskSetPrio(TaskId id, uint32_t run_priority) {
  if (run_priority > kMaxTaskPriority) return raise_error(kTaskBadArgument, Severity::kMisuse);
  const GlobalSection section;
  const auto [task, error] = look_up_task(id);
  if (!task) return error;
  task->run_priority = run_priority;
  reposition(*task);
  return VOS_OK;
}

std::vector<TaskId> dispatcher_list() {
  const GlobalSection section;
  std::vector<TaskId> ids(dispatcher->list.size());
  std::ranges::transform(dispatcher->list, ids.begin(), &TCB::id);
  return ids;
}

void defer_events(TaskId id, uint32_t events) {
  const GlobalSection section;
  if (TCB* task = find_task(id)) {
    task->deferred_events |= events;
    dispatcher->events_deferred = true;
  }
}

void deliver_events_above(TaskId id) {
  const GlobalSection section;
  const TCB* bar = find_task(id);
  if (!bar) return;
  for (TCB* task : dispatcher->list) {
    if (task->run_priority <= bar->run_priority || deliver_events(*task)) return;
  }
}

void VOS_IdleLoop() {
  while (!VOS_IsExiting()) {
    run_idle_pass();
    vos_hooks().idle();
  }
}

void end_idle_pass() { dispatcher->end_pass = true; }

uint32_t idle_count() { return dispatcher->idle_count; }

void reset_idle_loop() {
  dispatcher->end_pass = false;
  dispatcher->idle_count = 0;
}

void tskSwitchFun(uintptr_t from_thread, uintptr_t to_thread) {
  if (!VOS_IsStarted()) return;
  const GlobalSection section;
  vos_hooks().after_phases();

  const uint64_t now = OSAL_GetCpuTick();
  TCB* from = task_of_thread(from_thread);
  TCB* to = task_of_thread(to_thread);
  if (from) switch_out(*from, now);
  if (to) switch_in(*to, now);

  const TaskId from_id = from ? from->id : kNoTask;
  vos_hooks().task_switched(from_id, to ? to->id : kNoTask);
  if (mem_check_task == 0 || mem_check_task == from_id) mem_check_hook();
}

}  // namespace yrn
