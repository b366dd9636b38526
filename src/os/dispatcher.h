// The dispatcher list, the idle loop that serves it, and the accounting of task switches. The host
// schedules the threads, so start-up runs no idle loop and nothing reports switches.

#pragma once

#include <cstdint>
#include <vector>

#include "os/task.h"

namespace yrn {

// Puts a task on the list, behind those of the same or a higher run priority, or takes it off.
uint32_t TSK_JoinDispatcher(TaskId id, bool join);

// Sets the run priority and moves the task to its new place.
uint32_t tskSetPrio(TaskId id, uint32_t run_priority);

std::vector<TaskId> dispatcher_list();

// Leaves events for the idle loop to write. The task gets them once it is on the list.
void defer_events(TaskId id, uint32_t events);

// Writes the deferred events of the first listed task that has some and outranks `id`.
void deliver_events_above(TaskId id);

// Delivers deferred events and counts idle passes until the environment exits.
void VOS_IdleLoop();

// Has the idle loop call the idle hook, after which it goes on.
void end_idle_pass();

// Rises once in 16 passes that found nothing to deliver.
uint32_t idle_count();
void reset_idle_loop();

// Books a switch between the threads with these handles: CPU time, status bits and hooks.
void tskSwitchFun(uintptr_t from_thread, uintptr_t to_thread);

}  // namespace yrn
