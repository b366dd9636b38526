// Counting semaphores with router-style flags and results. They serve any thread, task or not.

#pragma once

#include <cstdint>

#include "os/kernel/wait_flags.h"

namespace yrn {

// Creation flags.
inline constexpr uint32_t kSmFifoOrder = 0;
inline constexpr uint32_t kSmPriorityOrder = 1;

// Results.
inline constexpr uint32_t kSmFailed = 0x1;
inline constexpr uint32_t kSmNotCreated = 0x2;
inline constexpr uint32_t kSmNoName = 0x20;
inline constexpr uint32_t kSmNotTaken = 0x100;  // no count, timed out, or deleted meanwhile
inline constexpr uint32_t kSmNotReleased = 0x200;
inline constexpr uint32_t kSmUnknown = 0x400;

// The name may be null. The maximum is not enforced.
uint32_t VOS_Sm_Create(const char* name, uint32_t initial, uint32_t maximum, uint32_t flags,
                       uint32_t& semaphore);
uint32_t VOS_Sm_Delete(uint32_t semaphore);

// Takes one count; the flags are kVosWait or kVosNoWait.
uint32_t VOS_Sm_P(uint32_t semaphore, uint32_t flags, uint32_t timeout_ms = kVosForever);
uint32_t VOS_Sm_V(uint32_t semaphore);

// Gives 0, kSmUnknown, or kSmNoName for null.
uint32_t VOS_Sm_GetID(const char* name, uint32_t& semaphore);

}  // namespace yrn
