// The pool of timer blocks that run on the timing wheel, and can therefore be paused, resumed and
// resized. The running library starts none: its timers are those of timers.h. A user of the pool
// allocates a block, fills it, marks it running and inserts it into the wheel.
//
// The calls take the global section.

#pragma once

#include <cstdint>

#include "os/kernel/timers.h"
#include "os/timer_wheel.h"

namespace yrn {

// While paused, a one-shot block's duration is what it has left.
struct VOS_TIMER_BLOCK_S : RELTM_NODE_S {
  uint8_t flags = 0;    // kTimerPeriodic, kTimerKeep
  uint32_t handle = 0;  // below kFirstTimerId
  uint32_t kind = 0;
  uint32_t posted = 0;
  TaskId task = 0;
  QueueId queue = 0;
  TimerCallback callback = nullptr;
  uintptr_t argument = 0;
};

struct VOS_TIMER_INFO_S {
  TaskId task;
  QueueId queue;
  uint32_t flags;
  TimerState state;
  uint32_t period_ms;
  TimerCallback callback;
  uintptr_t argument;
};

inline constexpr uint32_t kTimerNotPaused = 0x20000600;
inline constexpr uint32_t kTimerUnknownHandle = 0x20000607;
inline constexpr uint32_t kTimerNotRunning = 0x2000060C;

// Builds the first 1024 blocks and names the pool as the wheel's client.
void init_timer_pool();

// Null without memory. Freed blocks are reused as late as possible.
VOS_TIMER_BLOCK_S* VOS_Timer_AllocBlock();
// Takes the block off the wheel too.
void VOS_Timer_FreeBlock(VOS_TIMER_BLOCK_S& block);
// Whatever its state; null beyond the end of the pool.
VOS_TIMER_BLOCK_S* VOS_Timer_GetBlock(uint32_t handle);
// Gives 0 for a block that is not free, else 1.
uint32_t VOS_Timer_CheckHandle(uint32_t handle);

// Each gives 0 or one of the three numbers above. Resizing restarts a running timer.
uint32_t VOS_Timer_GetInfo(uint32_t handle, VOS_TIMER_INFO_S& info);
uint32_t VOS_Timer_Pause(uint32_t handle);
uint32_t VOS_Timer_Resume(uint32_t handle);
uint32_t VOS_Timer_Resize(uint32_t handle, uint32_t period_ms);

// Gives 0, kTimerRemainBadHandle, or kTimerRemainNotRunning and 0 milliseconds.
inline constexpr uint32_t kTimerRemainBadHandle = 8;
inline constexpr uint32_t kTimerRemainNotRunning = 32;
uint32_t VOS_Timer_GetRemain(uint32_t handle, uint32_t& milliseconds);

// A kind other than 100 and 101 is ignored.
void VOS_Timer_SetKind(uint32_t handle, uint32_t kind);

// Stops and frees every block of the task.
void VOS_Timer_DeleteByTask(TaskId task);

}  // namespace yrn
