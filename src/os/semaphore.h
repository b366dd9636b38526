// Named counting semaphores, known by id. Any thread may use them, task or not, and a thread may
// delete a semaphore the moment its take returns. The calls give 0 or one of the numbers below.

#pragma once

#include <cstdint>

#include "host/monotonic_clock.h"
#include "os/error.h"

namespace yrn {

using SemaphoreId = uint32_t;
inline constexpr uint32_t kSemaphoreRows = 400;  // ids run from 1 to one below this

// The order of the wait list. Every semaphore is FIFO unless the configuration allows priorities.
inline constexpr uint32_t kSemaphoreFifoOrder = 1;
inline constexpr uint32_t kSemaphorePriorityOrder = 2;

inline constexpr uint32_t kSemaphoreNotCreated = 0x20000200;
inline constexpr uint32_t kSemaphoreBadId = 0x20000201;
inline constexpr uint32_t kSemaphoreTimedOut = 0x20000203;
inline constexpr uint32_t kSemaphoreNotTaken = 0x20000204;  // none to take, or deleted meanwhile
inline constexpr uint32_t kSemaphoreNotReleased = 0x20000205;

// The name may be null and need not be unique.
uint32_t VOS_SmCreate(const char* name, uint32_t initial_count, uint32_t order, SemaphoreId& id);

// Ends every wait on the semaphore with kSemaphoreNotTaken.
uint32_t VOS_SmDelete(SemaphoreId id);

// Take one count, with and without waiting.
uint32_t VOS_SmP(SemaphoreId id, uint32_t timeout_ms);
uint32_t VOS_Sm_AsyP(SemaphoreId id);

// Gives one count. Makes a system call only to wake a waiter.
uint32_t VOS_SmV(SemaphoreId id);

// The first semaphore whose name has the same four bytes; else kSemaphoreBadId.
uint32_t VOS_GetSmID(const char* name, SemaphoreId& id);

// Prints one semaphore and its waiters on the console, or all semaphores for id 0.
void VOS_ShowSema4Info(SemaphoreId id);

}  // namespace yrn
