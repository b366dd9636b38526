// Tasks: named threads with an id, an event word and a row in the task table. Any thread may make
// these calls. Unless a comment says otherwise they give 0 or one of the numbers below, and take
// kSelf for the calling task.
//
// A thread is never killed or frozen from outside. Deleting, restarting or suspending another task
// takes effect in that task's current or next wait (event, queue, semaphore, sleep). Deletion and
// restart leave the task's body by an exception, so destructors run; no frame between the body and
// a wait may be noexcept or swallow it with catch (...).

#pragma once

#include <array>
#include <cstdint>

#include "os/error.h"

namespace yrn {

using TaskId = uint32_t;
inline constexpr TaskId kSelf = 0;
inline constexpr TaskId kNoTask = kVosInvalid;
inline constexpr uint32_t kMaxTasks = 100;  // ids run from 1 to this

// Priorities are recorded and order the layer's own lists; the host schedules all tasks alike.
inline constexpr uint32_t kMaxTaskPriority = 255;
inline constexpr uint32_t kDefaultTaskStackSize = 16384;
inline constexpr uint32_t kTaskModePreemptive = 0x1;
inline constexpr uint32_t kTaskRegisterCount = 8;

inline constexpr uint32_t kTaskBadArgument = 0x20000000;
inline constexpr uint32_t kTaskRefused = 0x20000001;  // name in use, table full or bad priority
inline constexpr uint32_t kTaskThreadNotCreated = 0x20000003;
inline constexpr uint32_t kTaskCallerIsNoTask = 0x20000005;
inline constexpr uint32_t kTaskNotSuspended = 0x20000008;
inline constexpr uint32_t kTaskNameUnknown = 0x2000000E;
inline constexpr uint32_t kTaskModeNotRead = 0x2000000F;
inline constexpr uint32_t kTaskNullArgument = 0x20000011;
inline constexpr uint32_t kTaskModeNotSet = 0x20000013;

// Bits of a task's status word. A wait sets kTaskBlocked together with its kind.
inline constexpr uint32_t kTaskBlocked = 0x1;
inline constexpr uint32_t kTaskSleeping = 0x2;
inline constexpr uint32_t kTaskSuspended = 0x4;
inline constexpr uint32_t kTaskRunning = 0x8;
inline constexpr uint32_t kTaskReadsQueue = 0x10;
inline constexpr uint32_t kTaskTakesSemaphore = 0x20;
inline constexpr uint32_t kTaskAwaitsEvents = 0x40;
inline constexpr uint32_t kTaskWaitsByPriority = 0x80;
inline constexpr uint32_t kTaskPreempted = 0x100;
inline constexpr uint32_t kTaskWritesQueue = 0x200;

using TaskArguments = std::array<uintptr_t, 4>;
using TaskEntry = void (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t);
using TaskExitFunction = void (*)();

// The entry for a body that takes no arguments: `without_arguments<ZEP_Root>`.
template <void (*Body)()>
void without_arguments(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  Body();
}

// Starts a task. `id` is stored before the entry runs. A stack size of 0 means the default; the
// size is recorded, and the thread gets at least 1 MB. A task with an exit function is a platform
// thread, which VOS_EnvExit waits for; the function runs only for a start-up task, in its turn.
uint32_t VOS_CreateTaskEx(const char* name, const char* long_name, TaskId& id, TaskEntry entry,
                          uint32_t priority, uint32_t stack_size, const TaskArguments& arguments,
                          uint32_t mode, TaskExitFunction exit_function);
uint32_t VOS_CreateTask(const char* name, TaskId& id, TaskEntry entry, uint32_t priority,
                        uint32_t stack_size = 0, const TaskArguments& arguments = {},
                        TaskExitFunction exit_function = nullptr);

// Frees the task's name and id at once; the id is not given out again until the thread has left.
// Does not return when the task is the caller.
uint32_t VOS_T_Delete(TaskId id);

// Has the task run its entry again, with new arguments if given. Does not return to the task
// itself.
uint32_t VOS_T_Restart(TaskId id, const TaskArguments* arguments = nullptr);

uint32_t VOS_T_Suspend(TaskId id);
uint32_t VOS_T_Resume(TaskId id);

// Sleeps. kVosInvalid, at once, in a thread that is no task: sleep_for (os/wait.h) serves all.
uint32_t VOS_T_Delay(uint32_t milliseconds);

// Sleeps if the task has run for `limit_ms` since its CPU stamp. kVosInvalid, without sleeping,
// while no CPU tick rate is set; start-up sets none.
uint32_t VOS_T_DelayIfBusy(uint32_t limit_ms, uint32_t sleep_ms);

// Lets other threads run: a preemptive task yields, any other sleeps 1 ms.
uint32_t VOS_T_FreeCPU();

// kNoTask in a thread that is no task. Takes no lock.
TaskId VOS_GetCurrentTaskID();

// kNoTask if no task has this name. The text is not cut: "VSOCK" does not find "VSOC".
TaskId VOS_GetTaskID(const char* name);

// Whether `id` is kSelf or names a task.
bool TSK_CheckTaskID(TaskId id);

// Null on error. The text belongs to the calling thread and lasts until its next such call.
const char* VOS_GetTaskName(TaskId id);
const char* VOS_GetCurrentTaskName();

// The first four characters packed into a word; 0 for null.
uint32_t VOS_GetNameInULong(const char* name);

// The handle of the task's thread, or kNoThreadHandle. Handles are not reused.
inline constexpr uintptr_t kNoThreadHandle = kVosInvalid;
uintptr_t VOS_GetSysTaskID(TaskId id);
uintptr_t VOS_GetCurrentTaskHandle();

// Whether the thread with this handle has yet to leave its task.
bool task_thread_is_alive(uintptr_t handle);

uint32_t VOS_SetTaskPrio(TaskId id, uint32_t priority, uint32_t& previous);

// The current priority, rounded down to one of the seven levels 0, 32, ... 192.
uint32_t VOS_GetTaskPrio(TaskId id);
uint32_t VOS_GetCurrentTaskPrio();

// These five give kVosInvalid or null on error, as do the two above.
uint32_t VOS_GetTaskBasePrio(TaskId id);
uint32_t VOS_GetTaskRunPrio(TaskId id);
uint32_t VOS_GetTaskStatus(TaskId id);
const char* VOS_GetTaskStatusString(TaskId id);
uintptr_t VOS_GetTaskStackBase(TaskId id);

// The mode is fixed at creation: for a valid task, setting it gives kTaskModeNotSet.
uint32_t VOS_SetTaskMode(TaskId id, uint32_t mode);
uint32_t VOS_GetTaskMode(TaskId id, uint32_t& mode);

// Words for the task's own use.
uint32_t VOS_TaskSetReg(TaskId id, uint32_t index, uintptr_t value);
uint32_t VOS_TaskGetReg(TaskId id, uint32_t index, uintptr_t& value);

// The tasks that exist, and all that were ever created.
uint32_t live_task_count();
uint32_t created_task_count();

// Print task rows on the console. An id of 0 prints them all.
void VOS_ShowTaskInfoByName(const char* name);
void VOS_ShowTaskInfo(TaskId id);

}  // namespace yrn
