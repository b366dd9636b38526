/*
 * Counts ticks in two halves that meet in tick_counters. TIMER_TickStep adds the elapsed ticks to
 * `pending` and wakes the tick task; TIMER_TickHandler takes them out and passes them to the
 * hooks. Each side carries its own count within the second.
 */
#include "os/ticks.h"

#include <utility>

#include "os/config.h"
#include "os/dispatcher.h"
#include "os/event.h"
#include "os/global_section.h"
#include "os/modules/proceed_lock.h"
#include "os/print.h"
#include "os/system_time.h"
#include "os/tick_counters.h"

namespace yrn {
namespace {

// Adds ticks to a count within the second, and gives the whole seconds that they complete.
uint32_t carry_seconds(uint32_t& in_second, uint32_t ticks) {
  // Summed in 64 bits, so a large step cannot overflow. At 100 ticks per second, 90 in the second
  // plus 230 make 320: 3 seconds are given and 20 ticks stay.
  const uint64_t sum = uint64_t{in_second} + ticks;
  const uint32_t ticks_per_second = vos_config().ticks_per_second;
  in_second = static_cast<uint32_t>(sum % ticks_per_second);
  return static_cast<uint32_t>(sum / ticks_per_second);
}

void wake_tick_task() {
  const TaskId task = tick_counters.task;
  if (task == kNoTask) return;
  if (vos_config().direct_events) {
    VOS_EventWrite(task, kEventTimer);
  } else {
    defer_events(task, kEventTimer);
  }
}

void print_date_if_due(uint32_t ticks) {
  // Carried even while printing is off, which keeps the count below one second; the seconds
  // completed meanwhile are dropped.
  const uint32_t seconds = carry_seconds(tick_counters.date_check_ticks, ticks);
  if (!tick_counters.print_date) return;
  tick_counters.seconds_since_date += seconds;
  if (tick_counters.seconds_since_date < tick_counters.print_date_seconds) return;
  tick_counters.seconds_since_date = 0;
  const VOS_SYS_TIME_S now = VOS_GetSysTime();
  vos_printf("\r\n date:%4d,%2d,%2d,   week:%2d,  time:%02d:%02d:%02d", now.year, now.month,
             now.day, now.weekday, now.hour, now.minute, now.second);
}

}  // namespace

uint32_t TIMER_Init() {
  const GlobalSection section;
  // Clears the progress part alone: the tick task and the print settings stay.
  static_cast<TickProgress&>(tick_counters) = {};
  tick_counters.total = 0;
  VOS_SetTimeZone(0);
  return TIMER_CreateProceedLock();
}

void TIMER_TickStep() {
  const GlobalSection section;
  tick_hooks.before_count();
  const uint32_t elapsed = tick_hooks.elapsed_ticks();
  if (elapsed == 0) return;

  tick_counters.pending += elapsed;
  tick_counters.total += elapsed;
  // Grows by whole seconds only; the ticks left over stay in counted_in_second.
  tick_counters.millisecond_base +=
      uint64_t{1000} * carry_seconds(tick_counters.counted_in_second, elapsed);
  for (const auto& hook : tick_hooks.after_count) hook();
  wake_tick_task();
}

uint32_t TIMER_TickHandler() {
  uint32_t ticks = 0;
  uint32_t seconds = 0;
  {
    const GlobalSection section;
    // Takes all pending ticks at once. Those counted from here on wait for the next run.
    ticks = std::exchange(tick_counters.pending, 0);
    print_date_if_due(ticks);
    seconds = carry_seconds(tick_counters.handled_in_second, ticks);
    tick_hooks.first_stage();
  }
  tick_hooks.tick();
  tick_hooks.relative_timers(ticks);
  {
    const GlobalSection section;
    for (const auto& hook : tick_hooks.further_timers) hook(ticks);
    // Called once per run, even if the ticks completed several seconds.
    if (seconds != 0) tick_hooks.each_second();
  }
  return tick_hooks.last_stage ? tick_hooks.last_stage() : global_section_depth();
}

uint32_t TIMER_CountDown() {
  const GlobalSection section;
  if (tick_counters.countdown == 0) end_idle_pass();
  return tick_counters.countdown--;
}

}  // namespace yrn
