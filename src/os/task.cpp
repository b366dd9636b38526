// The life of a task: creation, the code that its thread runs around the body, and the requests
// that other threads make of it.

#include "os/task.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "os/config.h"
#include "os/cpu_ticks.h"
#include "os/debug_log.h"
#include "os/dispatcher.h"
#include "os/environment.h"
#include "os/global_section.h"
#include "os/host_services.h"
#include "os/modules/registry.h"
#include "os/task_table.h"
#include "os/task_threads.h"
#include "os/timer.h"
#include "os/wait.h"

namespace yrn {
namespace {

// Guarded by the global section.
struct TaskCounts {
  uint32_t live = 0;
  uint32_t created = 0;
};
constinit TaskCounts counts;

void interrupt_wait(TCB& task) {
  if (task.parker) task.parker->unpark();
}

// Frees the name and the id. The row stays taken until the thread has left.
void remove_task(TCB& task) {
  --counts.live;
  TSK_JoinDispatcher(task.id, false);
  forget_module_task(task.id);
  vos_hooks().task_deleted(task.id);
  task.request = TaskRequest::kDelete;
  task.in_use = false;
  OSAL_EvDelete(task.event);
}

// The exit chain: once every start-up task has left its loop, each in turn runs its exit function
// and passes the turn on.
void tskAllTaskExitEntry(TaskId id, TaskExitFunction exit_function) {
  const PlatformSlots& platform = platform_slots();
  if (!platform.is_startup_task(id)) return;

  platform.task_left_loop();
  VOS_DebugLog_X("vos tid:%u, in tskAllTaskExitEntry, begin to wait for cleanresource event\r\n",
                 id);
  uint32_t received = 0;
  VOS_EventRead(kEventExitChain, kEventWaitAll, kWaitForever, received);
  if (exit_function) exit_function();

  // A task that failed to start has deleted itself and cannot take its turn.
  for (TaskId next = platform.next_exit_task(id); next != 0; next = platform.next_exit_task(next)) {
    if (VOS_EventWrite(next, kEventExitChain) == VOS_OK) return;
  }
  OSAL_TimerCleanup();
}

TaskRecord record_of(const TCB& task) {
  const GlobalSection section;
  return task;
}

void run_body(TCB& task) {
  try {
    honour_task_requests();
    const TaskRecord record = record_of(task);
    const TaskArguments& arguments = record.arguments;
    record.entry(arguments[0], arguments[1], arguments[2], arguments[3]);
    tskAllTaskExitEntry(task.id, record.exit_function);
  } catch (const TaskUnwind&) {
    // task.request says what comes next.
  }
  // Levels taken with the bare call did not unwind.
  while (global_section_depth() > 0) VOS_SplX();
}

// Takes up a request to restart, or else deletes the task.
bool restart_or_remove(TCB& task) {
  const GlobalSection section;
  if (task.request == TaskRequest::kRestart) {
    task.request = TaskRequest::kNone;
    return true;
  }
  if (task.in_use) remove_task(task);
  return false;
}

void vacate_row(TCB& task) {
  const GlobalSection section;
  retire_task_thread(task.thread, task.exit_function != nullptr);
  static_cast<TaskRecord&>(task) = {};
  task.parker = nullptr;
  task.handle = kNoThreadHandle;
  set_current_task(nullptr);
}

void TSK_TaskEntry(void* row) {
  TCB& task = *static_cast<TCB*>(row);
  set_current_task(&task);
  {
    // The creator holds the section until the row is complete.
    const GlobalSection section;
    task.parker = &Parker::of_this_thread();
    task.stack_base = OSAL_GetFramePointer();
  }
  do {
    run_body(task);
  } while (restart_or_remove(task));
  vacate_row(task);
}

bool name_in_use(const ObjectName& name) {
  return std::ranges::any_of(task_rows(),
                             [&](const TCB& task) { return task.in_use && task.name == name; });
}

TCB* lowest_free_row() {
  const auto row = std::ranges::find(task_rows(), kNoThreadHandle, &TCB::handle);
  return row == task_rows().end() ? nullptr : &*row;
}

bool start_task(TCB& task, const TaskRecord& record) {
  const std::string thread_name = std::string("yrn-") + record.name.c_str();
  const auto thread = start_thread(thread_name.c_str(), record.stack_size, TSK_TaskEntry, &task);
  if (!thread) return false;

  static_cast<TaskRecord&>(task) = record;
  task.thread = *thread;
  task.handle = ++counts.created;
  task.status = 0;
  task.request = TaskRequest::kNone;
  OSAL_EvCreate(task.event);
  task.in_use = true;
  ++counts.live;
  count_task_thread(record.exit_function != nullptr);
  return true;
}

// Runs `change` on a task and has the task notice: at once if it is the caller.
template <typename Change>
uint32_t ask_task(TaskId id, Change change, CallSite where = CallSite::here()) {
  TaskLookup found;
  {
    const GlobalSection section;
    found = look_up_task(id, where);
    if (found.task) {
      change(*found.task);
      interrupt_wait(*found.task);
    }
  }
  // Also if the caller was not found: another thread has then deleted it first.
  if (id == kSelf || id == VOS_GetCurrentTaskID()) honour_task_requests();
  return found.error;
}

}  // namespace

uint32_t VOS_CreateTaskEx(const char* name, const char* long_name, TaskId& id, TaskEntry entry,
                          uint32_t priority, uint32_t stack_size, const TaskArguments& arguments,
                          uint32_t mode, TaskExitFunction exit_function) {
  if (!name || !entry) return raise_error(kTaskNullArgument, Severity::kFailure);

  TaskRecord record{.name = ObjectName(name),
                    .entry = entry,
                    .exit_function = exit_function,
                    .arguments = arguments,
                    .run_priority = priority,
                    .current_priority = priority,
                    .mode = mode,
                    .stack_size = stack_size != 0 ? stack_size : kDefaultTaskStackSize,
                    .cpu_stamp = OSAL_GetCpuTick()};
  if (long_name) {
    std::copy_n(long_name, strnlen(long_name, TaskRecord::kMaxLongName), record.long_name.begin());
  }

  const GlobalSection section;
  TCB* task = lowest_free_row();
  if (!task || name_in_use(record.name) || priority > kMaxTaskPriority) {
    return raise_error(kTaskRefused, Severity::kRefusal);
  }
  if (!start_task(*task, record)) {
    id = kNoTask;
    return raise_error(kTaskThreadNotCreated, Severity::kFailure);
  }
  id = task->id;
  return VOS_OK;
}

uint32_t VOS_CreateTask(const char* name, TaskId& id, TaskEntry entry, uint32_t priority,
                        uint32_t stack_size, const TaskArguments& arguments,
                        TaskExitFunction exit_function) {
  return VOS_CreateTaskEx(name, nullptr, id, entry, priority, stack_size, arguments,
                          kTaskModePreemptive, exit_function);
}

uint32_t VOS_T_Delete(TaskId id) { return ask_task(id, remove_task); }

uint32_t VOS_T_Restart(TaskId id, const TaskArguments* arguments) {
  return ask_task(id, [&](TCB& task) {
    if (arguments) task.arguments = *arguments;
    task.cpu_stamp = OSAL_GetCpuTick();
    task.cpu_used = 0;
    task.request = TaskRequest::kRestart;
    task.status = 0;
  });
}

uint32_t VOS_T_Suspend(TaskId id) {
  return ask_task(id, [](TCB& task) {
    if (task.status.fetch_and(~kTaskRunning) & kTaskRunning) task.status |= kTaskPreempted;
    task.status |= kTaskSuspended;
  });
}

uint32_t VOS_T_Resume(TaskId id) {
  const GlobalSection section;
  const auto [task, error] = look_up_task(id);
  if (!task) return error;
  if (!(task->status.fetch_and(~kTaskSuspended) & kTaskSuspended)) {
    return raise_error(kTaskNotSuspended, Severity::kFailure);
  }
  interrupt_wait(*task);
  return VOS_OK;
}

uint32_t VOS_T_Delay(uint32_t milliseconds) {
  if (!current_task()) return kVosInvalid;
  const WaitStatus status(kTaskSleeping);
  sleep_for(std::chrono::milliseconds(milliseconds));
  return VOS_OK;
}

uint32_t VOS_T_DelayIfBusy(uint32_t limit_ms, uint32_t sleep_ms) {
  const TCB* task = current_task();
  if (!task || !VOS_GetCpuTickRate()) return kVosInvalid;
  const auto busy_ms = VOS_CpuTickToMs(OSAL_GetCpuTick() - record_of(*task).cpu_stamp);
  if (!busy_ms) return kVosInvalid;
  return *busy_ms < limit_ms ? VOS_OK : VOS_T_Delay(sleep_ms);
}

uint32_t VOS_T_FreeCPU() {
  honour_task_requests();
  uint32_t mode = 0;
  if (VOS_GetTaskMode(kSelf, mode) != VOS_OK) {
    return raise_error(kTaskModeNotRead, Severity::kFailure);
  }
  sleep_for(std::chrono::milliseconds(mode & kTaskModePreemptive ? 0 : 1));
  return VOS_OK;
}

uint32_t live_task_count() {
  const GlobalSection section;
  return counts.live;
}

uint32_t created_task_count() {
  const GlobalSection section;
  return counts.created;
}

}  // namespace yrn
