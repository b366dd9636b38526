// What this product adds to the OS layer: its steps of the start-up lists and its time hooks.

#pragma once

#include <cstdint>

#include "os/clock.h"

namespace yrn {

// The product's part of the configuration list. It empties the hooks of memory and IPC, and has the
// kept date begin at 2000-04-01 23:55:00. No time zone is stored across restarts.
void install_product_hooks();

// The router-style steps of the init list: time, timers and the timing wheel. Gives 0 or an error.
uint32_t init_router_kernel();

// The product start, in the task ROOT: the name registry, then IPC. Gives 0 or 1.
uint32_t VOS_Start();

// Seconds since 1970, by a clock that setting the host's does not move.
inline void VOS_GetTimeOfDay(uint32_t& seconds, uint32_t& microseconds) {
  OSAL_GetTimeOfDay(seconds, microseconds);
}

}  // namespace yrn
