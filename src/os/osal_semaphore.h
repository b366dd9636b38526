// Bare counting semaphores, on which the named ones of os/semaphore.h block. A handle shares
// ownership, so a semaphore outlives its deletion for as long as a thread is inside a call on it.

#pragma once

#include <cstdint>
#include <memory>

namespace yrn {

struct OsalSemaphoreState;
using OsalSemaphore = std::shared_ptr<OsalSemaphoreState>;

inline constexpr uint32_t kOsalSemaphoreMaximum = 0x400000;

// kOsalNotCreated without memory or for a count above the maximum.
uint32_t OSAL_SmCreate(uint32_t initial_count, OsalSemaphore& semaphore);

// Take one count: kOsalOk, kOsalTimeout, or kOsalUnavailable once the semaphore is deleted.
uint32_t OSAL_SmP(const OsalSemaphore& semaphore, uint32_t timeout_ms);
uint32_t OSAL_Sm_AsyP(const OsalSemaphore& semaphore);

// kOsalFailed when the count is at its maximum or the semaphore is deleted.
uint32_t OSAL_SmV(const OsalSemaphore& semaphore);

// Ends the waits on it. kOsalFailed if it was deleted before.
uint32_t OSAL_SmDelete(const OsalSemaphore& semaphore);

}  // namespace yrn
