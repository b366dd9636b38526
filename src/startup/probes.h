// Small aids for bringing the task tree up on a new platform. Nothing in the library calls them.

#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace yrn {

// Events that the SOCK task does not wait for: they stay pending, where a debugger sees them.
inline constexpr uint32_t kEventProbe = 0x400;
inline constexpr uint32_t kEventProbeRelayed = 0x800;

// Writes kEventProbe to the SOCK task.
void probe_sock_task();

// A task body that answers each event 0x1 with kEventProbeRelayed to the SOCK task. Never returns.
void relay_events_to_sock_task();

// Names the calling task in the debug log.
void trace_running_task();

// Runs the tick handler once.
void handle_ticks_once();

// The inverse, in 32 bits, of the ones'-complement sum of big-endian pairs. An odd last byte is
// left out.
uint32_t inverted_pair_sum(ByteView bytes);

}  // namespace yrn
