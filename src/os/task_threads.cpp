/*
 * Counts the tasks' threads and lets the environment's exit wait for them. Threads report through
 * count_task_thread and retire_task_thread; each retirement wakes the waiters in
 * join_task_threads. After collect_task_threads, ended threads are listed instead of detached,
 * until the joiner takes the list.
 */
#include "os/task_threads.h"

#include <utility>
#include <vector>

#include "host/immortal.h"
#include "os/environment.h"
#include "os/global_section.h"
#include "os/mutex.h"
#include "os/task_table.h"
#include "os/wait.h"

namespace yrn {
namespace {

// Guarded by the count lock.
struct ThreadCensus {
  uint32_t all = 0;
  uint32_t platform = 0;
  Condition fell;
  bool collecting = false;
  std::vector<ThreadHandle> ended;
};
Immortal<ThreadCensus> census;

// `count` is a reference, so that each check reads the present number under the lock.
bool wait_for_count(const uint32_t& count, uint32_t target, Deadline deadline) {
  std::unique_lock lock(OSAL_CountLock());
  return wait_until(lock, census->fell, deadline, [&] { return count <= target; });
}

void delete_other_tasks() {
  const GlobalSection section;
  for (const TCB& task : task_rows()) {
    if (task.in_use && &task != current_task()) VOS_T_Delete(task.id);
  }
}

std::vector<ThreadHandle> stop_collecting() {
  const std::lock_guard lock(OSAL_CountLock());
  census->collecting = false;
  // Ends the collecting and takes the list under one lock, so a thread that retires later detaches
  // itself and none is both listed and left behind.
  return std::exchange(census->ended, {});
}

}  // namespace

void count_task_thread(bool platform_thread) {
  const std::lock_guard lock(OSAL_CountLock());
  ++census->all;
  if (platform_thread) ++census->platform;
}

void retire_task_thread(ThreadHandle thread, bool platform_thread) {
  const std::lock_guard lock(OSAL_CountLock());
  --census->all;
  if (platform_thread) --census->platform;
  if (census->collecting) {
    census->ended.push_back(thread);
  } else {
    detach_thread(thread);
  }
  census->fell.notify_all();
}

void collect_task_threads() {
  const std::lock_guard lock(OSAL_CountLock());
  census->collecting = true;
}

bool join_task_threads(Deadline deadline) {
  bool all_ended = wait_for_count(census->platform, 0, deadline);
  if (all_ended) {
    delete_other_tasks();
    // A caller that is itself a task is still counted, so the count can fall no lower than 1.
    all_ended = wait_for_count(census->all, current_task() ? 1 : 0, deadline);
  }
  // Joined without the count lock, also after a missed deadline.
  for (const ThreadHandle thread : stop_collecting()) join_thread(thread);
  return all_ended;
}

uint32_t ZEP_GetThreadCount() {
  const std::lock_guard lock(OSAL_CountLock());
  return census->platform;
}

}  // namespace yrn
