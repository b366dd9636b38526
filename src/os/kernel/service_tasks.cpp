#include "os/kernel/service_tasks.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "os/debug_log.h"
#include "os/kernel/assert.h"
#include "os/kernel/events.h"
#include "os/kernel/tasks.h"
#include "os/kernel/timers.h"

namespace yrn {
namespace {

constexpr uint32_t kServicePriority = 96;
constexpr size_t kServiceCount = static_cast<size_t>(Service::kWlog) + 1;

// Only the starting task writes the ids, but every task that ends looks itself up.
struct Services {
  std::array<std::atomic<TaskId>, kServiceCount> by_service{};
  std::array<TaskId, kServiceCount> in_order{};
  std::atomic<size_t> created{0};  // raised after the entry is stored
  std::atomic<TaskId> starter{0};
  std::atomic<bool> failed{false};
  std::atomic<int32_t> running{0};
};

constinit Services services;

std::span<const TaskId> table() { return {services.in_order.data(), services.created}; }

void run_entry(uintptr_t entry, uintptr_t, uintptr_t, uintptr_t) {
  reinterpret_cast<void (*)()>(entry)();
}

// Told only at the end of the chain: the application may leave main() as soon as it hears, and no
// task should be half initialised then.
void fail_startup_unless(bool succeeded) {
  if (!VOS_Assert_X(succeeded)) services.failed = true;
}

void write_to_all(uint32_t events) {
  for (const TaskId task : table()) VOS_Ev_Write(task, events);
}

void connect_exit_chain() {
  PlatformSlots& slots = platform_slots();
  slots.is_startup_task.set(ZEP_IsStartupTask);
  slots.task_left_loop.set([] { ZEP_AdjustRunningThreads(-1); });
  slots.next_exit_task.set(ZEP_GetNextExitTask);
}

}  // namespace

uint32_t service_task_id(Service service) {
  return services.by_service[static_cast<size_t>(service)];
}

bool join_start_chain(bool (*init)(), OnFailure on_failure) {
  wait_for_any_event(kEventInitChain);
  const bool initialised = init();
  if (!initialised && on_failure == OnFailure::kEndProcess && !services.failed) VOS_FatalExit();
  fail_startup_unless(initialised);
  // Counted before any task is released: a quick exit must not find the count at 0 too early.
  ZEP_AdjustRunningThreads(+1);
  const TaskId next = ZEP_GetNextInitTask(VOS_GetCurrentTaskID());
  if (VOS_Ev_Write(next, kEventInitChain) != 0) ZANTO_SetEnvState(StartupState::kFailed);
  wait_for_any_event(kEventInitChain);
  return initialised;
}

void create_service_tasks(std::span<const ServiceTask> tasks) {
  connect_exit_chain();
  for (const ServiceTask& row : tasks) {
    const TaskArguments arguments{reinterpret_cast<uintptr_t>(row.entry)};
    TaskId task = 0;
    const bool created =
        services.created < kServiceCount &&
        VOS_T_Create(row.name, kServicePriority, 0, 0, arguments, run_entry, row.exit, task) == 0;
    fail_startup_unless(created);
    if (!created) continue;
    services.by_service[static_cast<size_t>(row.service)] = task;
    services.in_order[services.created] = task;
    ++services.created;
  }
}

void run_start_chain() {
  services.starter = VOS_GetCurrentTaskID();
  if (VOS_Ev_Write(ZEP_GetFirstStartupTask(), kEventInitChain) == 0) {
    wait_for_any_event(kEventInitChain);
  }
}

void release_service_tasks() {
  write_to_all(kEventInitChain);
  if (ZANTO_GetEnvState() != StartupState::kStarting) return;
  ZANTO_SetEnvState(services.failed ? StartupState::kFailed : StartupState::kReady);
}

uint32_t ZEP_GetNextInitTask(uint32_t task) {
  const TaskId next = ZEP_GetNextExitTask(task);
  return next != 0 ? next : services.starter.load();
}

uint32_t ZEP_GetNextExitTask(uint32_t task) {
  const auto tasks = table();
  const auto found = std::ranges::find(tasks, task);
  return tasks.end() - found > 1 ? found[1] : 0;
}

uint32_t ZEP_GetFirstStartupTask() { return services.created != 0 ? services.in_order[0] : 0; }

bool ZEP_IsStartupTask(uint32_t task) { return std::ranges::count(table(), task) != 0; }

void ZEP_ClearTaskIds() {
  for (auto& task : services.by_service) task = 0;
  services.created = 0;
  set_sock_timer_queue(0);
}

void wake_service_tasks_for_exit() { write_to_all(kEventExit); }

void ZEP_AdjustRunningThreads(int32_t delta) {
  if ((services.running += delta) != 0 || delta >= 0) return;
  const TaskId first = ZEP_GetFirstStartupTask();
  const bool written = VOS_Ev_Write(first, kEventExitChain) == 0;
  VOS_DebugLog_X("all threads have exit running loop, write event to %u %s\r\n", first,
                 written ? "success" : "failed");
}

}  // namespace yrn
