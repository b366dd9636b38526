// Task events with router-style flags and results. Any thread may write; a task reads its own.

#pragma once

#include <cstdint>

#include "os/event.h"
#include "os/kernel/wait_flags.h"

namespace yrn {

inline constexpr uint32_t kEvFailed = 1;  // no such task, or the wait timed out
inline constexpr uint32_t kEvNotPending = 512;

// Takes the wanted events of the calling task: all of them, or with kVosAnyEvent at least one.
// Gives 0, kEvNotPending when it did not wait and they were missing, or kEvFailed.
uint32_t VOS_Ev_Read(uint32_t wanted, uint32_t& received, uint32_t flags,
                     uint32_t timeout_ms = kVosForever);

// Gives 0 or kEvFailed.
uint32_t VOS_Ev_Write(uint32_t task, uint32_t events);

// Waits for any of the wanted events and gives those that came: none after a time-out.
uint32_t wait_for_any_event(uint32_t wanted, uint32_t timeout_ms = kVosForever);

}  // namespace yrn
