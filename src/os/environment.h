// Brings the OS layer and the task tree up, and takes them down again. Each happens once in a
// process, in the caller's thread. What lies above the layer is reached through PlatformSlots.

#pragma once

#include <cstdint>

#include "base/slot.h"
#include "host/monotonic_clock.h"
#include "os/task.h"

namespace yrn {

// Filled before VOS_EnvStartup. An empty slot is a step left out.
struct PlatformSlots {
  // The part of the configuration list that fills hooks of the layer, such as time_hooks().
  Slot<void()> configure;
  // The router-kernel steps of the init list, which start the timer thread. Non-zero is fatal.
  Slot<uint32_t()> init_kernel;
  // The root function. Runs in the task ROOT, in phase 3, and must lead to ZANTO_SetEnvState.
  Slot<void()> root;

  // The start-up table, for the exit chain. next_exit_task gives 0 after the last task.
  Slot<bool(TaskId)> is_startup_task;
  Slot<void()> task_left_loop;  // lowers the running-task count
  Slot<TaskId(TaskId)> next_exit_task;

  // Runs first at exit, while every task still runs: ends what the console's starter began.
  // Filled only once the starter ran.
  Slot<void()> stop_console;
  // Wakes the service tasks once the exit flag is set.
  Slot<void()> notify_exit;
  // Runs last at exit, after every task thread and the timer thread have ended.
  Slot<void()> free_common_resources;
};
PlatformSlots& platform_slots();

// Runs the configuration and init lists, starts ROOT and waits for the outcome of the task tree:
// 0 ready, 1 failed. A failure inside the lists ends in VOS_FatalExit.
uint32_t VOS_EnvStartup();

// Sets the exit flag and waits for the platform threads; other tasks are then deleted. 0 once all
// have ended and the common resources are freed; 1, with nothing freed, if 10 s were not enough.
uint32_t VOS_EnvExit();

// The exit flag. Never cleared.
bool VOS_IsExiting();

// Sleeps, but no longer than until the exit flag is set. False if it is.
bool sleep_unless_exiting(MonotonicClock::duration time);

// Set once the layer's own tables are complete; the static memory partition closes then.
bool VOS_IsStarted();
void set_started(bool started);

// How the start of the task tree went. Setting it wakes VOS_EnvStartup.
enum class StartupState : uint32_t { kStarting = 0, kFailed = 1, kReady = 2 };
StartupState ZANTO_GetEnvState();
void ZANTO_SetEnvState(StartupState state);

// The threads, not yet ended, of tasks that have an exit function.
uint32_t ZEP_GetThreadCount();

// Ends the process, unless the fatal-exit hook is set: then it calls that and returns.
void VOS_FatalExit();

}  // namespace yrn
