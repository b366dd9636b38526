// Reading and setting the fields of a task, and printing them.

#include <algorithm>

#include "os/debug_log.h"
#include "os/global_section.h"
#include "os/print.h"
#include "os/task.h"
#include "os/task_table.h"
#include "os/wait_queue.h"

namespace yrn {
namespace {

// A field of a task, or `fallback` with the error raised under the caller's name.
template <typename Value, typename Field>
Value read_field(TaskId id, Field field, Value fallback, CallSite where = CallSite::here()) {
  const GlobalSection section;
  const TCB* task = look_up_task(id, where).task;
  if (!task) return fallback;
  return task->*field;
}

// The host's seven levels, each given as the lowest priority that it stands for.
uint32_t OSAL_MapPriority(uint32_t priority) {
  constexpr uint32_t kStep = 32;
  constexpr uint32_t kHighest = 192;
  return priority == kVosInvalid ? kVosInvalid : std::min(priority / kStep * kStep, kHighest);
}

const char* name_of(TaskId id, CallSite where = CallSite::here()) {
  static thread_local constinit ObjectName copy;
  const GlobalSection section;
  const TCB* task = look_up_task(id, where).task;
  if (!task) return nullptr;
  copy = task->name;
  return copy.c_str();
}

const char* status_text(uint32_t status) {
  constexpr uint32_t kReadsQueue = kTaskBlocked | kTaskReadsQueue;
  constexpr uint32_t kTakesSemaphore = kTaskBlocked | kTaskTakesSemaphore;
  constexpr uint32_t kAwaitsEvents = kTaskBlocked | kTaskAwaitsEvents;
  constexpr uint32_t kWritesQueue = kTaskBlocked | kTaskWritesQueue;
  static constexpr struct {
    uint32_t status;
    const char* plain;
    const char* suspended;
  } kTexts[] = {
      {0, "normalready", "suspend"},
      {kTaskPreempted, "preemptready", "suspend"},
      {kTaskBlocked, "block", "block+suspend"},
      {kTaskSleeping, "sleep", "sleep+suspend"},
      {kReadsQueue, "queblock", "queblock+suspend"},
      {kTakesSemaphore, "semblock", "semblock+suspend"},
      {kAwaitsEvents, "eventblock", "eventblock+suspend"},
      {kWritesQueue, "writequeblock", "writequeblock+suspend"},
  };
  const uint32_t wait = status & ~(kTaskRunning | kTaskWaitsByPriority | kTaskSuspended);
  for (const auto& text : kTexts) {
    if (text.status == wait) return status & kTaskSuspended ? text.suspended : text.plain;
  }
  return "unexpected task status";
}

constexpr const char* kRule = "\r\n----------------------------------------------------------";

void print_header(const char* further_columns) {
  vos_printf("\r\nname,  Tid,  VOS_Tid  state, baseprio, runprio, curtprio Status%s",
             further_columns);
  vos_printf(kRule);
}

void print_numbers(const TCB& task) {
  vos_printf("\r\n%s,", task.name.c_str());
  vos_printf("%6x,%8x,%7x,%9x,%8x,%8x,", static_cast<uint32_t>(task.handle), task.id,
             task.status.load(), task.base_priority, task.run_priority, task.current_priority);
}

void print_one_task(const TCB& task) {
  print_header("");
  print_numbers(task);
  vos_printf(" %s\n", VOS_GetTaskStatusString(task.id));
}

void print_all_tasks() {
  vos_printf("\r\nAccumulate total task number:%ld", created_task_count());
  vos_printf("\r\nCurrent task number in system:%ld", live_task_count());
  print_header(", InDispatching");
  for (const TCB& task : task_rows()) {
    if (!task.in_use) continue;
    print_numbers(task);
    vos_printf(" %18s %d\n", VOS_GetTaskStatusString(task.id), task.in_dispatcher ? 1 : 0);
  }
}

const TCB* look_up_name(const char* name, CallSite where = CallSite::here()) {
  if (!name) {
    raise_error(kTaskBadArgument, Severity::kMisuse, where);
    return nullptr;
  }
  for (const TCB& task : task_rows()) {
    if (task.in_use && task.name.text() == name) return &task;
  }
  raise_error(kTaskNameUnknown, Severity::kMisuse, where);
  return nullptr;
}

}  // namespace

TaskId VOS_GetCurrentTaskID() {
  const TCB* task = current_task();
  return task ? task->id : kNoTask;
}

TaskId VOS_GetTaskID(const char* name) {
  const GlobalSection section;
  const TCB* task = look_up_name(name);
  return task ? task->id : kNoTask;
}

bool TSK_CheckTaskID(TaskId id) { return id == kSelf || find_task(id) != nullptr; }

const char* VOS_GetTaskName(TaskId id) { return name_of(id); }

const char* VOS_GetCurrentTaskName() { return name_of(kSelf); }

uint32_t VOS_GetNameInULong(const char* name) {
  if (!name) VOS_DebugLog_X("VOS_GetNameInULong, cTaskName == NULL\r\n");
  return ObjectName(name).word();
}

uintptr_t VOS_GetSysTaskID(TaskId id) { return read_field(id, &TCB::handle, kNoThreadHandle); }

uintptr_t VOS_GetCurrentTaskHandle() { return VOS_GetSysTaskID(kSelf); }

bool task_thread_is_alive(uintptr_t handle) {
  const GlobalSection section;
  return handle != kNoThreadHandle && std::ranges::count(task_rows(), handle, &TCB::handle) > 0;
}

uint32_t VOS_SetTaskPrio(TaskId id, uint32_t priority, uint32_t& previous) {
  if (priority > kMaxTaskPriority) return raise_error(kTaskBadArgument, Severity::kMisuse);
  const GlobalSection section;
  const auto [task, error] = look_up_task(id);
  if (!task) return error;

  const std::lock_guard lock(wait_queue_lock());
  previous = task->current_priority;
  task->current_priority = priority;
  wait_queue_operations().resort(*task);
  return VOS_OK;
}

uint32_t VOS_GetTaskPrio(TaskId id) {
  return OSAL_MapPriority(read_field(id, &TCB::current_priority, kVosInvalid));
}

uint32_t VOS_GetCurrentTaskPrio() {
  return OSAL_MapPriority(read_field(kSelf, &TCB::current_priority, kVosInvalid));
}

uint32_t VOS_GetTaskBasePrio(TaskId id) { return read_field(id, &TCB::base_priority, kVosInvalid); }

uint32_t VOS_GetTaskRunPrio(TaskId id) { return read_field(id, &TCB::run_priority, kVosInvalid); }

uint32_t VOS_GetTaskStatus(TaskId id) {
  return id == kSelf ? kTaskRunning : read_field(id, &TCB::status, kVosInvalid);
}

const char* VOS_GetTaskStatusString(TaskId id) {
  if (id == kSelf || (current_task() && id == current_task()->id)) return "running";
  const uint32_t status = read_field(id, &TCB::status, kVosInvalid);
  return status == kVosInvalid ? nullptr : status_text(status);
}

uintptr_t VOS_GetTaskStackBase(TaskId id) {
  return read_field(id, &TCB::stack_base, uintptr_t{kVosInvalid});
}

uint32_t VOS_SetTaskMode(TaskId id, uint32_t /*mode*/) {
  const auto [task, error] = look_up_task(id);
  return task ? raise_error(kTaskModeNotSet, Severity::kFailure) : error;
}

uint32_t VOS_GetTaskMode(TaskId id, uint32_t& mode) {
  const GlobalSection section;
  const auto [task, error] = look_up_task(id);
  if (task) mode = task->mode;
  return error;
}

uint32_t VOS_TaskSetReg(TaskId id, uint32_t index, uintptr_t value) {
  if (index >= kTaskRegisterCount) return raise_error(kTaskBadArgument, Severity::kMisuse);
  const GlobalSection section;
  const auto [task, error] = look_up_task(id);
  if (task) task->registers[index] = value;
  return error;
}

uint32_t VOS_TaskGetReg(TaskId id, uint32_t index, uintptr_t& value) {
  if (index >= kTaskRegisterCount) return raise_error(kTaskBadArgument, Severity::kMisuse);
  const GlobalSection section;
  const auto [task, error] = look_up_task(id);
  if (task) value = task->registers[index];
  return error;
}

void VOS_ShowTaskInfoByName(const char* name) {
  const GlobalSection section;
  if (const TCB* task = look_up_name(name)) print_one_task(*task);
}

void VOS_ShowTaskInfo(TaskId id) {
  const GlobalSection section;
  if (id == 0) {
    print_all_tasks();
  } else if (const TCB* task = find_task(id)) {
    print_one_task(*task);
  } else if (id <= kMaxTasks) {
    vos_printf("Invalid TID!");
  }
}

}  // namespace yrn
