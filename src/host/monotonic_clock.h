// The clock behind every timer and time-out of the library. It never goes back and ignores changes
// of the host's date. Tests can move it forward (see advance_monotonic_clock in host/parker.h).

#pragma once

#include <chrono>
#include <cstdint>

namespace yrn {

struct MonotonicClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<MonotonicClock>;
  static constexpr bool is_steady = true;

  static time_point now();
};

using Deadline = MonotonicClock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();

// As a time-out in milliseconds, 0 means no limit throughout the library.
inline constexpr uint32_t kWaitForever = 0;

inline Deadline deadline_for(uint32_t timeout_ms) {
  if (timeout_ms == kWaitForever) return kNoDeadline;
  return MonotonicClock::now() + std::chrono::milliseconds(timeout_ms);
}

}  // namespace yrn
