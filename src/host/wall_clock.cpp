#include "host/wall_clock.h"

namespace yrn {
namespace {

constexpr long kNanosecondsPerMillisecond = 1'000'000;

std::optional<WallTime> read_clock(std::tm* (*to_calendar)(const time_t*, std::tm*)) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  WallTime time;
  if (!to_calendar(&now.tv_sec, &time.fields)) return std::nullopt;
  time.millisecond = static_cast<uint32_t>(now.tv_nsec / kNanosecondsPerMillisecond);
  return time;
}

}  // namespace

std::optional<WallTime> host_local_time() { return read_clock(localtime_r); }

std::optional<WallTime> host_utc_time() { return read_clock(gmtime_r); }

bool set_host_local_time(const WallTime& time) {
  std::tm fields = time.fields;
  fields.tm_isdst = -1;
  const timespec moment{std::mktime(&fields), time.millisecond * kNanosecondsPerMillisecond};
  return moment.tv_sec != -1 && clock_settime(CLOCK_REALTIME, &moment) == 0;
}

}  // namespace yrn
