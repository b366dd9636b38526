// How code that may run in a task waits for anything other than an event, a queue or a semaphore.
// These waits follow MonotonicClock and honour a request to suspend, restart or delete the task
// (the last two by an exception, see os/task.h). They work in any other thread too.

#pragma once

#include <chrono>
#include <mutex>

#include "host/condition.h"
#include "host/monotonic_clock.h"

namespace yrn {

// Leaves the body of a task that has been deleted or restarted. Only the task's thread entry
// catches it.
struct TaskUnwind {};

// Carries out what has been asked of the calling task.
void honour_task_requests();

// The same with `lock` released meanwhile. It is held again when this returns or throws.
void honour_task_requests(std::unique_lock<std::mutex>& lock);

// Waits until `ready()`, which is called under the lock. False if the deadline came first.
template <typename Predicate>
bool wait_until(std::unique_lock<std::mutex>& lock, Condition& condition, Deadline deadline,
                Predicate ready) {
  for (;;) {
    honour_task_requests(lock);
    if (ready()) return true;
    if (deadline != kNoDeadline && MonotonicClock::now() >= deadline) return false;
    condition.wait_until(lock, deadline);
  }
}

// A time of zero only lets other threads run.
void sleep_for(MonotonicClock::duration time);

}  // namespace yrn
