#include "os/kernel/tasks.h"

#include <algorithm>
#include <string>

#include "base/format.h"
#include "os/debug_log.h"
#include "os/global_section.h"
#include "os/task_table.h"

namespace yrn {
namespace {

constexpr uint32_t kModeBits = 0x3;
// The table ends before a row that would begin this close to the end of the buffer.
constexpr size_t kRowReserve = 80;
constexpr uint64_t kCpuTicksPerMs = 1'000'000;

uint32_t result_of(uint32_t value) { return value == kVosInvalid ? kVosInvalid : 0; }

void copy_text(std::span<char> buffer, const std::string& text) {
  VOS_nsprintf(buffer.data(), buffer.size(), "%s", text.c_str());
}

std::string table_row(const TCB& task) {
  return format_text("\r\n%s\t%8x %5u %9u  %14s     %10u", task.name.c_str(),
                     static_cast<uint32_t>(task.handle), task.id, task.current_priority,
                     VOS_GetTaskStatusString(task.id),
                     static_cast<uint32_t>(task.cpu_used / kCpuTicksPerMs));
}

std::string halves(uint64_t ticks) {
  return format_text("0x%x(high)  0x%x(low)", static_cast<uint32_t>(ticks >> 32),
                     static_cast<uint32_t>(ticks));
}

std::string details(const TCB& task) {
  return format_text(
      "\r\nTask name               : %s"
      "\r\nTask VOS Index          : %u"
      "\r\nTask OS Index           : 0x%x"
      "\r\nTask priority           : %u"
      "\r\nTask Status             : %s"
      "\r\nLast run time(CPU Tick) : %s"
      "\r\nMax run time(CPU Tick)  : %s"
      "\r\nTotal run time(CPU Tick): %s",
      task.name.c_str(), task.id, static_cast<uint32_t>(task.handle), task.current_priority,
      VOS_GetTaskStatusString(task.id), halves(task.cpu_last_run).c_str(),
      halves(task.cpu_longest_run).c_str(), halves(task.cpu_used).c_str());
}

}  // namespace

uint32_t VOS_T_Create(const char* name, uint32_t priority, uint32_t mode, uint32_t stack_size,
                      const TaskArguments& arguments, TaskEntry entry,
                      TaskExitFunction exit_function, TaskId& task) {
  const uint32_t result = VOS_CreateTaskEx(name, nullptr, task, entry, priority,
                                           stack_size != 0 ? stack_size : kRouterTaskStackSize,
                                           arguments, mode & kModeBits, exit_function);
  if (result != VOS_OK) return result;

  // The task may have ended already, and that is no error.
  const GlobalSection section;
  const TCB* row = find_task(task);
  VOS_DebugLog_X("create a %s task:[%s], vos index of tid:%u, osal id:%u, in VOS_T_Create",
                 mode & kTaskModePreemptive ? "preempt" : "not-preempt", name, task,
                 static_cast<uint32_t>(row ? row->handle : kNoThreadHandle));
  return VOS_OK;
}

uint32_t VOS_T_GetSelfID(TaskId& task) {
  task = VOS_GetCurrentTaskID();
  return result_of(task);
}

uint32_t VOS_T_GetID(const char* name, TaskId& task) {
  task = VOS_GetTaskID(name ? ObjectName(name).c_str() : nullptr);
  return result_of(task);
}

uint32_t VOS_T_GetName(TaskId task, ObjectName& name) {
  const char* text = VOS_GetTaskName(task);
  if (!text) return kVosInvalid;
  name = ObjectName(text);
  return 0;
}

uint32_t VOS_T_SetPri(TaskId task, uint32_t priority) {
  uint32_t previous = 0;
  return VOS_SetTaskPrio(task, priority, previous);
}

uint32_t VOS_T_GetPri(TaskId task, uint32_t& priority) {
  priority = VOS_GetTaskPrio(task);
  return result_of(priority);
}

uint32_t VOS_T_GetOsID(TaskId task, uintptr_t& thread) {
  thread = VOS_GetSysTaskID(task);
  return thread == kNoThreadHandle ? kTaskHasNoThread : 0;
}

uint32_t VOS_T_IsThreadAlive(uintptr_t thread, bool& alive) {
  if (thread == 0 || thread == kNoThreadHandle) return kVosInvalid;
  alive = task_thread_is_alive(thread);
  return 0;
}

uint32_t VOS_T_DeleteIfEnded(const char* name, bool& running) {
  if (!name) return kTaskNoName;
  running = false;
  const GlobalSection section;
  TaskId task = kNoTask;
  if (VOS_T_GetID(name, task) != 0) return 0;
  if (VOS_T_IsThreadAlive(VOS_GetSysTaskID(task), running) != 0) return 1;
  if (!running) VOS_T_Delete(task);
  return 0;
}

bool VOS_T_OthersExist() {
  const TCB* self = current_task();
  const auto is_other = [self](const TCB& task) { return task.in_use && &task != self; };
  return self == nullptr || std::ranges::any_of(task_rows(), is_other);
}

void VOS_T_ClearMaxRun(TaskId task) {
  const GlobalSection section;
  if (TCB* row = find_task(task)) row->cpu_longest_run = 0;
}

void VOS_T_ShowAll(std::span<char> buffer) {
  std::string text;
  const auto add = [&](const std::string& line) {
    if (text.size() + kRowReserve < buffer.size()) text += line;
  };
  add(format_text("\r\nname \t    Tid   VOS_Tid  priority    Status  %8c CPU Total(Millsecs)",
                  ' '));
  add("\r\n==============================================================================");

  const GlobalSection section;
  for (const TCB& task : task_rows()) {
    if (task.in_use) add(table_row(task));
  }
  copy_text(buffer, text);
}

void VOS_T_ShowOne(std::span<char> buffer, TaskId task) {
  const GlobalSection section;
  const TCB* row = task == kSelf ? nullptr : find_task(task);
  copy_text(buffer, row ? details(*row) : "\r\nTask Index error!");
}

}  // namespace yrn
