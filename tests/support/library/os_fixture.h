// The OS layer alone, for tests of anything built on it.

#pragma once

#include <chrono>
#include <functional>

#include "os/task.h"

namespace yrn::test {

// Brings up memory, clocks, timers and names, with no service task and no pause. Further calls do
// nothing. A process may return from main without taking it down.
void start_os();

// A task that runs a function, after start_os(). Destroying the object deletes the task if it is
// still running, and waits for the function to be left.
class TestTask {
 public:
  // A null name has one made up.
  explicit TestTask(std::function<void()> body, const char* name = nullptr, uint32_t priority = 96);
  TestTask(const TestTask&) = delete;
  TestTask& operator=(const TestTask&) = delete;
  ~TestTask();

  TaskId id() const { return id_; }

  // Waits until the task's thread has left the task.
  void join();

  // Waits until the task is asleep in a wait of the OS layer.
  void wait_until_blocked() const;

 private:
  std::function<void()> body_;
  TaskId id_ = kNoTask;
  uintptr_t handle_ = kNoThreadHandle;
};

// The same for any task.
void wait_until_asleep(TaskId task);

// Runs `body` inside a task and waits for it.
void run_in_task(std::function<void()> body);

// Moves the library's clock forward. It stops at every timer expiry on the way and lets the owner
// task handle it, so a periodic timer fires once for each period. Timed waits end too.
// Call it outside the global section. To jump in one step, use advance_monotonic_clock.
void advance_clock(std::chrono::nanoseconds time);

}  // namespace yrn::test
