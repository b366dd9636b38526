/*
 * Starts the OS layer once per process, runs test bodies as its tasks, and moves its clock by
 * hand. Waiting is done by polling the task table and the timers under short sleeps, since the
 * tasks run on threads of their own. The clock moves from one timer to the next, and each owner
 * comes to rest before the next step.
 */
#include "support/library/os_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/parker.h"
#include "os/environment.h"
#include "os/global_section.h"
#include "os/name_registry.h"
#include "os/task_table.h"
#include "os/timer.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

// The calling task counts as at rest; otherwise one that advances the clock past its own timer
// would wait for itself.
bool is_asleep_or_gone(TaskId id) {
  const GlobalSection section;
  const TCB* task = find_task(id);
  return !task || task == current_task() || (task->parker && task->parker->is_parked());
}

// Like eventually(), for waits that are many and usually over in microseconds.
template <typename Condition>
bool soon(Condition condition, std::chrono::milliseconds limit = kPatience) {
  // Twenty sleeps of 20 microseconds, some 0.4 ms at the least, before falling back to the slower
  // wait.
  constexpr int kQuickTries = 20;
  for (int i = 0; i < kQuickTries && !condition(); ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  return eventually(condition, limit);
}

void advance_to(Deadline moment) { advance_monotonic_clock(moment - MonotonicClock::now()); }

}  // namespace

void start_os() {
  static std::once_flag once;
  // If the start throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] {
    platform_slots().init_kernel.set(OSAL_TimerInit);
    platform_slots().root.set([] {
      ZANTO_SetEnvState(VOS_NameInit() == VOS_OK ? StartupState::kReady : StartupState::kFailed);
    });
    if (VOS_EnvStartup() != VOS_OK) throw std::runtime_error("the OS layer did not start");
    if (!soon([] { return live_task_count() == 0; })) throw std::runtime_error("ROOT did not end");
  });
}

TestTask::TestTask(std::function<void()> body, const char* name, uint32_t priority)
    : body_(std::move(body)) {
  // A test that runs the whole library has started the layer itself.
  if (ZANTO_GetEnvState() == StartupState::kStarting) start_os();

  static std::atomic<uint32_t> made_up{0};
  const std::string unique_name = std::to_string(made_up++ % 10000);
  const TaskEntry entry = [](uintptr_t self, uintptr_t, uintptr_t, uintptr_t) {
    reinterpret_cast<TestTask*>(self)->body_();
  };
  // Held until the handle is read, so that the id still means the task just created.
  const GlobalSection section;
  if (VOS_CreateTask(name ? name : unique_name.c_str(), id_, entry, priority, 0,
                     {reinterpret_cast<uintptr_t>(this)}) != VOS_OK) {
    throw std::runtime_error("the task was not created");
  }
  handle_ = VOS_GetSysTaskID(id_);
}

TestTask::~TestTask() {
  {
    // The section ends before the join, as the task may need it to finish. An id can pass to a
    // later task, so the handle must match too.
    const GlobalSection section;
    const TCB* task = find_task(id_);
    if (task && task->handle == handle_) VOS_T_Delete(id_);
  }
  join();
}

void TestTask::join() {
  // As long as the test itself may take: the body can be the whole of it.
  EXPECT_TRUE(soon([&] { return !task_thread_is_alive(handle_); }, 5 * kPatience));
}

void TestTask::wait_until_blocked() const { wait_until_asleep(id_); }

void wait_until_asleep(TaskId task) {
  EXPECT_TRUE(soon([&] { return is_asleep_or_gone(task); }));
}

void run_in_task(std::function<void()> body) { TestTask(std::move(body)).join(); }

void advance_clock(std::chrono::nanoseconds time) {
  const Deadline end = MonotonicClock::now() + time;
  // With timers due at 10 and 30 ms, an advance of 25 stops at 10, lets that owner run, and ends
  // at 25 with the other still pending. A timer set again within the span gets its own stop.
  for (auto next = next_timer_expiry(); next && next->due <= end; next = next_timer_expiry()) {
    advance_to(next->due);
    // The timer has gone off once the next expiry is later, belongs to another task, or does not
    // exist.
    ASSERT_TRUE(soon([&] {
      const auto pending = next_timer_expiry();
      return !pending || pending->due > next->due || pending->owner_task != next->owner_task;
    }));
    ASSERT_TRUE(soon([&] { return is_asleep_or_gone(next->owner_task); }))
        << "the owner of a timer does not come to rest";
  }
  advance_to(end);
}

}  // namespace yrn::test
