// Timers. One thread serves them all and runs none of their callbacks: at expiry it posts a record
// to the owner's queue and writes kEventTimer to the owner task, which reads the record and makes
// the call. Any thread may use these calls, also inside the global section.
//
// A full queue loses that expiry. A record that is already queued survives its timer's deletion.

#pragma once

#include <cstdint>
#include <optional>

#include "base/slot.h"
#include "host/monotonic_clock.h"
#include "os/queue.h"
#include "os/task.h"

namespace yrn {

// Ids count up from kFirstTimerId, so deleting a stale one does not hit another timer.
using TimerId = uint32_t;
inline constexpr TimerId kFirstTimerId = 0x100000;

using TimerCallback = void (*)(uintptr_t argument);

inline constexpr uint32_t kTimerOnce = 0;
inline constexpr uint32_t kTimerPeriodic = 0x1;

// The expiry record. std::bit_cast turns a QueueMessage into one.
struct VOS_TIMER_MSG_S {
  uintptr_t reserved = 0;
  uintptr_t timer = 0;
  TimerCallback callback = nullptr;
  uintptr_t argument = 0;
};
static_assert(sizeof(VOS_TIMER_MSG_S) == sizeof(QueueMessage));

struct TimerHooks {
  // Fault injection: a timer for whose start this answers true is not made.
  Slot<bool(uint32_t period_ms, uint32_t flags)> refuse;
};
inline constinit TimerHooks timer_hooks;

// Starts the timer thread. 0 or 1.
uint32_t OSAL_TimerInit();

// Deletes every timer and joins the thread. Gives 0.
uint32_t OSAL_TimerCleanup();

// Starts a timer; `id`, if given, is stored before it can expire. A periodic timer keeps to
// multiples of its period and skips those that the process slept through. A one-shot timer exists
// until it is deleted, also after its expiry. 0, or 1 without memory or timer thread, or when
// timer_hooks refuses it.
uint32_t OSAL_TimerCreate(TaskId owner_task, QueueId owner_queue, uint32_t period_ms,
                          TimerCallback callback, uintptr_t argument, TimerId* id, uint32_t flags);

// Nothing more is posted once this returns. 0, or 1 if no timer has this id.
uint32_t OSAL_TimerDelete(TimerId id);

// Describe timers in the debug log.
void OSAL_TimerShow(TimerId id);
void OSAL_TimerShowAll();

struct TimerExpiry {
  Deadline due;
  TaskId owner_task = kNoTask;
};

// The earliest expiry that has not been posted yet.
std::optional<TimerExpiry> next_timer_expiry();

}  // namespace yrn
