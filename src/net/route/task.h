// The route task and its queues: senders queue route requests on "RtMsgQ", and the task applies
// them, inside the global section, a bounded batch per wake-up. Timers that the task owns post
// their expiries to "RtTimerQ". Nothing in the library starts the task; whoever does runs RT_Init
// and RTMSG_Init first, and the environment's exit ends and joins it.

#pragma once

#include <cstdint>

#include "net/route/table.h"
#include "os/task.h"

namespace yrn {

// Kinds of a queued message.
inline constexpr uintptr_t kRtMsgKindRequest = 0;
inline constexpr uintptr_t kRtMsgKindTimer = 1;  // taken and freed, nothing more

inline constexpr uint32_t kRtMsgQueueCapacity = 5000;
inline constexpr uint32_t kRtMsgsPerPass = 3002;
inline constexpr uint32_t kRtTimersPerPass = 11;

inline constexpr uint32_t kRtEventMessage = 0x1;

// Results of RTMSG_Send besides 0 and the error of the wake-up.
inline constexpr uint32_t kRtMsgNoBlock = 2;
inline constexpr uint32_t kRtMsgQueueRefused = 0x20000;

// Creates "RtMsgQ" and "RtTimerQ" ("RtMs" and "RtTi"). 0, or 1 with the error on the console.
uint32_t RTMSG_Init();

// Queues a copy of the request and wakes the route task. A message left queued when only the
// wake-up failed is applied on the task's next pass.
uint32_t RTMSG_Send(uintptr_t kind, const RT_MSG_S& message);

// Applies queued requests, up to kRtMsgsPerPass, and wakes the route task for the rest. Gives the
// number taken.
uint32_t RTMSG_Receive();

// The body of the route task: it serves its two queues until the exit, and then frees what is
// still queued.
void RT_TaskEntry();

// Creates the route task. 0 or the error of the task's creation.
uint32_t RT_StartTask();

// The task's id; 0 while there is none.
TaskId RT_GetTaskId();

// Writes the exit event to the route task, if there is one.
void RT_NotifyTaskExit();

// Asks the route task to end and waits until its thread has left.
void RT_StopTask();

// "RtTimerQ": for timers whose callbacks are to run in the route task.
uint32_t RT_GetTimerQueue();

}  // namespace yrn
