// Tick counting. A source counts the ticks that have passed and wakes the tick task, whose handler
// passes them on to the hooks, the timing wheel among them. Start-up creates neither (their bodies
// are in kernel/tick_task.h), so no tick is counted in the running library.

#pragma once

#include <array>
#include <cstdint>

#include "base/slot.h"

namespace yrn {

// In the order of their calls. All but the three marked run inside the global section.
struct TickHooks {
  // In the source.
  Slot<void()> before_count;
  Slot<uint32_t()> elapsed_ticks;  // since its last call
  std::array<Slot<void()>, 2> after_count;

  // In the handler.
  Slot<void()> first_stage;
  Slot<void()> tick;                           // outside
  Slot<void(uint32_t ticks)> relative_timers;  // outside
  std::array<Slot<void(uint32_t ticks)>, 2> further_timers;
  Slot<void()> each_second;
  Slot<uint32_t()> last_stage;  // outside

  // In the tick task, after the handler and without any lock.
  Slot<void(uint32_t task)> handled;
};
inline constinit TickHooks tick_hooks;

// Clears the counters and the zone of whole hours, and creates "MLck". 0 or 1.
uint32_t TIMER_Init();

// Counts the elapsed ticks and, if there are any, wakes the tick task.
void TIMER_TickStep();

// Hands the counted ticks to the hooks. Gives the result of the last stage or, without one, the
// levels of the global section that the caller holds.
uint32_t TIMER_TickHandler();

// Lowers the countdown and gives what it was. From 0 it ends the idle loop's pass.
uint32_t TIMER_CountDown();

}  // namespace yrn
