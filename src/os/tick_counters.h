// What the tick task counts and the system clock reads. Start-up starts no tick task, so the
// counters stay as they are here. The global section guards them.

#pragma once

#include <atomic>
#include <cstdint>

#include "os/error.h"

namespace yrn {

struct TickCounters {
  std::atomic<uint64_t> total{0};  // the memory pool reads it without the section
  uint32_t handled_in_second = 0;  // the ticks of the current second that the handler has seen

  bool print_date = false;  // the handler prints the date once in `print_date_seconds`
  uint32_t print_date_seconds = 10;

  uint32_t cpu_idle_percent = kVosInvalid;  // not known
  uint32_t cpu_idle_period = 10;
};

inline constinit TickCounters tick_counters;

}  // namespace yrn
