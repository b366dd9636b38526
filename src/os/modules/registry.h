// Modules, known by PID, and the function groups, known by FID, whose tasks serve them. A group has
// a message task that calls its modules' message functions, an event task for its event function,
// and up to ten tasks that run functions of their own. What is registered before the group's start
// phase gets its tasks then. The library itself registers nothing.
//
// Any thread may make these calls. They give 0 or one of the numbers below.

#pragma once

#include <array>
#include <cstdint>

#include "os/modules/messages.h"
#include "os/task.h"

namespace yrn {

inline constexpr uint32_t kFidCount = 11;
inline constexpr uint32_t kPidCount = 15;
inline constexpr std::array<Fid, kPidCount> kFidOfPid{0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 8, 9, 10};
inline constexpr Fid kNoFid = kVosInvalid;

// The calls take an index into this table. A message task cannot have the last.
inline constexpr std::array<uint32_t, 14> kModulePriorities{0,  1,   32,  33,  64,  65,  96,
                                                            97, 128, 129, 160, 161, 192, 193};

inline constexpr uint32_t kSelfTaskSlots = 10;
inline constexpr uint32_t kNoSelfTaskSlot = 0xFF;

inline constexpr uint32_t kModuleBadArgument = 0x20001400;
inline constexpr uint32_t kModuleWrongState = 0x20001402;  // registered already, or not yet
inline constexpr uint32_t kModuleNoFreeSlot = 0x20001403;
inline constexpr uint32_t kModuleTaskNotCreated = 0x20001404;
inline constexpr uint32_t kModulePriorityNotSet = 0x20001405;
inline constexpr uint32_t kModuleNoTask = 0x20001406;
inline constexpr uint32_t kModuleNothingToDelete = 0x20001407;
inline constexpr uint32_t kModuleTaskNotDeleted = 0x20001408;
inline constexpr uint32_t kModuleQueueNotEmpty = 0x20001409;
inline constexpr uint32_t kModuleNoMessageFunction = 0x2000140F;
inline constexpr uint32_t kModuleNoQueue = 0x20001417;

// Called with each of the steps 0 to 11 in the group's start phase. Non-zero is fatal.
using InitFunction = uint32_t (*)(uint32_t step);

// Message and event functions run one at a time, across all groups.
using MessageFunction = void (*)(VOS_MSG_HEAD_S& message);
using EventFunction = void (*)(uint32_t events);

// One of the functions may be null.
uint32_t VOS_RegisterPIDInfo(Pid pid, InitFunction init, MessageFunction message_function);
uint32_t VOS_ModifyPIDInfo(Pid pid, MessageFunction message_function);

// The group's last module takes the message task with it, and the queues if they are empty.
uint32_t VOS_DeletePIDInfo(Pid pid);

// The messages of a disabled module are freed unseen.
uint32_t VOS_EnablePID(Pid pid);
uint32_t VOS_DisablePID(Pid pid);

uint32_t VOS_RegisterMsgTaskPrio(Fid fid, uint32_t index);
uint32_t VOS_ModifyMsgTaskPrio(Fid fid, uint32_t index);

// The function first, then its priority.
uint32_t VOS_RegisterEventFunction(Fid fid, EventFunction function);
uint32_t VOS_RegisterEventTaskPrio(Fid fid, uint32_t index);

// These two create the event task if it is missing and the other half is known.
uint32_t VOS_ModifyEventFunction(Fid fid, EventFunction function);
uint32_t VOS_ModifyEventTaskPrio(Fid fid, uint32_t index);
uint32_t VOS_DeleteEventFunction(Fid fid);

// These two give the slot, or kNoSelfTaskSlot. The function's first argument is the FID, and its
// slot is free again when it returns.
uint32_t VOS_RegisterSelfTask(Fid fid, TaskEntry function, uint32_t index);
uint32_t VOS_RegisterAndCreateSelfTask(Fid fid, TaskEntry function, uint32_t index);
uint32_t VOS_ModifySelfTaskPrio(Fid fid, uint32_t slot, uint32_t index);
uint32_t VOS_DeleteSelfTask(Fid fid, uint32_t slot);

// In a disabled group no message is delivered, the self tasks are suspended, and the event task
// ends at its next event.
uint32_t VOS_EnableFID(Fid fid);
uint32_t VOS_DisableFID(Fid fid);

// Strikes a task, with its function and priority, from every group.
uint32_t Module_DeleteTaskFromFIDTable(TaskId task);

// Strikes only the id of a task that has ended, which another may be given.
void forget_module_task(TaskId task);

// kNoFid or kNoTask if there is none.
Fid Module_GetFIDOfTask(TaskId task);
TaskId Module_GetMsgTaskOfPID(Pid pid);
TaskId Module_GetEventTaskOfFID(Fid fid);

// Creates the tasks of what has been registered.
uint32_t Module_CreateFIDTasks(Fid fid);

// The body of ROOT: starts the groups of each phase before that phase's root functions.
void Module_RootTaskEntry();

// The CPU ticks spent in a module's message function, and in a group's tasks.
uint32_t VOS_GetPIDTotalCpuTick(Pid pid, uint64_t& ticks);
uint32_t VOS_GetFIDTotalCpuTick(Fid fid, uint64_t& ticks);

// Print shares of the time since start-up ("Usage") or since the previous call ("Runtime").
void Module_ShowPIDCpuUsage();
void Module_ShowFIDCpuUsage();
void Module_ShowPIDCpuRuntime();
void Module_ShowFIDCpuRuntime();

}  // namespace yrn
