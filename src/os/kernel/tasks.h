// Tasks in the router-style forms. VOS_T_Delete, VOS_T_Delay and their kin are in os/task.h.
// Any thread may call. A result is 0, or kVosInvalid, unless said otherwise.

#pragma once

#include <cstdint>
#include <span>

#include "os/object_name.h"
#include "os/task.h"

namespace yrn {

inline constexpr uint32_t kRouterTaskStackSize = 40960;

// A stack size of 0 is kRouterTaskStackSize. Gives the result of VOS_CreateTaskEx.
uint32_t VOS_T_Create(const char* name, uint32_t priority, uint32_t mode, uint32_t stack_size,
                      const TaskArguments& arguments, TaskEntry entry,
                      TaskExitFunction exit_function, TaskId& task);

// On failure `task` is kNoTask. Only the first four characters of the name count.
uint32_t VOS_T_GetSelfID(TaskId& task);
uint32_t VOS_T_GetID(const char* name, TaskId& task);

uint32_t VOS_T_GetName(TaskId task, ObjectName& name);

// The first gives the result of VOS_SetTaskPrio.
uint32_t VOS_T_SetPri(TaskId task, uint32_t priority);
uint32_t VOS_T_GetPri(TaskId task, uint32_t& priority);

// Gives 0 or kTaskHasNoThread.
inline constexpr uint32_t kTaskHasNoThread = 100;
uint32_t VOS_T_GetOsID(TaskId task, uintptr_t& thread);
uint32_t VOS_T_IsThreadAlive(uintptr_t thread, bool& alive);

// A thread cannot be frozen from outside: always gives 1.
constexpr uint32_t VOS_T_SuspendThread(uintptr_t /*thread*/) { return 1; }

// Deletes the named task if its thread has ended, and tells whether it is still running. Gives 0;
// 1 when the thread cannot be asked; kTaskNoName for a null name.
inline constexpr uint32_t kTaskNoName = 4;
uint32_t VOS_T_DeleteIfEnded(const char* name, bool& running);

// Whether there is a task other than the caller. True in a thread that is no task.
bool VOS_T_OthersExist();

// Forgets the task's longest run.
void VOS_T_ClearMaxRun(TaskId task);

// The task table, and one task's details, as terminated text that is cut to the buffer.
void VOS_T_ShowAll(std::span<char> buffer);
void VOS_T_ShowOne(std::span<char> buffer, TaskId task);

}  // namespace yrn
