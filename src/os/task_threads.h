// Keeps count of the tasks' threads, so that the environment's exit can wait for them and join
// them. At other times a thread that ends detaches itself.

#pragma once

#include "host/monotonic_clock.h"
#include "host/thread.h"

namespace yrn {

// A platform thread is that of a task with an exit function.
void count_task_thread(bool platform_thread);

// The last act of a task's thread.
void retire_task_thread(ThreadHandle thread, bool platform_thread);

// From now on, threads that end are kept for join_task_threads.
void collect_task_threads();

// Waits for the platform threads to end, then deletes the other tasks, apart from the caller, and
// waits for theirs. False if the deadline came first. Joins whatever has ended.
bool join_task_threads(Deadline deadline);

}  // namespace yrn
