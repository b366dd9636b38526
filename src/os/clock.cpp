#include "os/clock.h"

#include <atomic>
#include <chrono>
#include <optional>

#include "host/monotonic_clock.h"
#include "host/wall_clock.h"
#include "os/date_time.h"
#include "os/error.h"

namespace yrn {
namespace {

constexpr int kTmBaseYear = 1900;

// What turns a reading of the monotonic clock into the time since 1970.
constinit std::atomic<MonotonicClock::duration> anchor{MonotonicClock::duration::zero()};

uint32_t split(const std::optional<WallTime>& now, VOS_DATE_S& date, VOS_TIME_S& time,
               uint32_t& milliseconds) {
  if (!now) return kOsalFailed;
  const std::tm& fields = now->fields;
  date = {static_cast<uint16_t>(fields.tm_year + kTmBaseYear),
          static_cast<uint8_t>(fields.tm_mon + 1), static_cast<uint8_t>(fields.tm_mday)};
  time = {static_cast<uint8_t>(fields.tm_hour), static_cast<uint8_t>(fields.tm_min),
          static_cast<uint8_t>(fields.tm_sec)};
  milliseconds = now->millisecond;
  return kOsalOk;
}

}  // namespace

void OSAL_ClockInit() {
  anchor = std::chrono::system_clock::now().time_since_epoch() -
           MonotonicClock::now().time_since_epoch();
}

void OSAL_GetTimeOfDay(uint32_t& seconds, uint32_t& microseconds) {
  const auto now = MonotonicClock::now().time_since_epoch() + anchor.load();
  const auto whole = std::chrono::floor<std::chrono::seconds>(now);
  seconds = static_cast<uint32_t>(whole.count());
  microseconds = static_cast<uint32_t>((now - whole) / std::chrono::microseconds(1));
}

uint32_t OSAL_GetLocalTime(VOS_DATE_S& date, VOS_TIME_S& time, uint32_t& milliseconds) {
  return split(host_local_time(), date, time, milliseconds);
}

uint32_t OSAL_GetSystemTime(VOS_DATE_S& date, VOS_TIME_S& time, uint32_t& milliseconds) {
  return split(host_utc_time(), date, time, milliseconds);
}

uint32_t OSAL_TmGet(VOS_SYS_TIME_S& moment) {
  VOS_DATE_S date;
  VOS_TIME_S time;
  uint32_t milliseconds = 0;
  if (OSAL_GetLocalTime(date, time, milliseconds) != kOsalOk) {
    return raise_error(kClockUnreadable, Severity::kMisuse);
  }
  moment = to_sys_time(date, time);
  return VOS_OK;
}

uint32_t OSAL_TmSet(const VOS_SYS_TIME_S& moment, uint32_t milliseconds) {
  const WallTime time{{.tm_sec = moment.second,
                       .tm_min = moment.minute,
                       .tm_hour = moment.hour,
                       .tm_mday = moment.day,
                       .tm_mon = moment.month - 1,
                       .tm_year = moment.year - kTmBaseYear},
                      milliseconds};
  if (VOS_IsValidDateTime(moment) && set_host_local_time(time)) return VOS_OK;
  return raise_error(kDateInvalid, Severity::kMisuse);
}

}  // namespace yrn
