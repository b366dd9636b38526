// The task ROOT, which goes through the start phases and then ends.

#pragma once

#include <cstdint>

namespace yrn {

// Runs the root functions phase by phase, each phase after `prepare_phase` if one is given.
void run_start_phases(void (*prepare_phase)(uint32_t phase));

// The body of ROOT without the message module.
void VOS_RootTaskEntry();

// Creates ROOT. 0 or a task error.
uint32_t create_root_task();

// Writes kEventRootWake to ROOT. A failure is fatal.
void wake_root_task();

}  // namespace yrn
