// What the tick source and handler (ticks.h) count and the system clock reads. Start-up starts
// neither, so the counters stay as they are here. The global section guards them.

#pragma once

#include <atomic>
#include <cstdint>

#include "os/task.h"

namespace yrn {

struct TickProgress {
  // The source's side.
  uint32_t pending = 0;  // not yet handled
  uint32_t counted_in_second = 0;
  uint64_t millisecond_base = 0;  // of the whole seconds counted

  // The handler's side.
  uint32_t handled_in_second = 0;  // setting the time moves it
  uint32_t date_check_ticks = 0;
  uint32_t seconds_since_date = 0;

  uint32_t countdown = 0;
  uint32_t cpu_idle_percent = kVosInvalid;  // not known
};

struct TickCounters : TickProgress {
  std::atomic<uint64_t> total{0};  // the memory pool reads it without the section
  TaskId task = kNoTask;           // the tick task, while it runs

  bool print_date = false;  // the handler prints the date once in `print_date_seconds`
  uint32_t print_date_seconds = 10;
  uint32_t cpu_idle_period = 10;
};

inline constinit TickCounters tick_counters;

}  // namespace yrn
