#include "os/wait.h"

#include <exception>

#include "base/scope_exit.h"
#include "os/global_section.h"
#include "os/task_table.h"

namespace yrn {
namespace {

bool is_suspended(const TCB& task) { return (task.status & kTaskSuspended) != 0; }

// The calling task if something has been asked of it. One that is unwinding already is left to
// finish, so that its destructors may wait.
TCB* task_with_request() {
  TCB* task = current_task();
  if (!task || (task->request == TaskRequest::kNone && !is_suspended(*task))) return nullptr;
  return std::uncaught_exceptions() == 0 ? task : nullptr;
}

}  // namespace

void honour_task_requests() {
  TCB* task = task_with_request();
  if (!task) return;
  while (is_suspended(*task) && task->request == TaskRequest::kNone) {
    const GlobalSectionPause pause;  // or nobody could resume it
    Parker::of_this_thread().park_until(kNoDeadline);
  }
  if (task->request != TaskRequest::kNone) throw TaskUnwind{};
}

void honour_task_requests(std::unique_lock<std::mutex>& lock) {
  // Taking the lock again may take long enough for a new request to arrive.
  while (task_with_request()) {
    lock.unlock();
    const ScopeExit relock([&] { lock.lock(); });
    honour_task_requests();
  }
}

void sleep_for(MonotonicClock::duration time) {
  const Deadline end = MonotonicClock::now() + time;
  if (time <= time.zero()) yield_thread();
  for (honour_task_requests(); MonotonicClock::now() < end; honour_task_requests()) {
    Parker::of_this_thread().park_until(end);
  }
}

}  // namespace yrn
