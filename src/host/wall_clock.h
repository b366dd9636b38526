// The host's calendar time.

#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace yrn {

struct WallTime {
  std::tm fields{};
  uint32_t millisecond = 0;
};

// Nothing if the time cannot be put into calendar form.
std::optional<WallTime> host_local_time();
std::optional<WallTime> host_utc_time();

// Sets the clock of the whole host. False if the process lacks the right.
bool set_host_local_time(const WallTime& time);

}  // namespace yrn
