// The two bodies that would drive the ticks of os/ticks.h. Start-up runs neither. Each counts as a
// running task until the environment exits.

#pragma once

namespace yrn {

// For any thread: steps once a tick. At the exit it wakes the tick task for the last time.
void TIMER_TickSourceTask();

// For a task: runs the tick handler, under "MLck", whenever the source has counted ticks.
void TIMER_TickTask();

}  // namespace yrn
