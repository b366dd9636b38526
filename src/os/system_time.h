// The layer's notions of "now": the host's local time, which time stamps use; the milliseconds
// since start; and a kept date in UTC. Only a tick source would advance the kept date, and
// start-up starts none.

#pragma once

#include <cstdint>
#include <optional>

#include "base/calendar.h"
#include "base/slot.h"

namespace yrn {

struct VOS_TIMEZONE_S;

// Where a product keeps the date and the zone across restarts. Each gives 0 for success.
struct TimeHooks {
  Slot<uint32_t(VOS_SYS_TIME_S&)> initial_time;
  Slot<uint32_t(VOS_TIMEZONE_S&)> load_time_zone;
  Slot<uint32_t(VOS_TIMEZONE_S&)> load_summer_time;
  Slot<uint32_t(const VOS_TIMEZONE_S&)> save_time_zone;
  Slot<uint32_t(const VOS_TIMEZONE_S&)> save_summer_time;
  // Told the host's local time after the zone or the summer time has been set.
  Slot<uint32_t(VOS_DATE_S, VOS_TIME_S, uint32_t milliseconds)> time_changed;
};
TimeHooks& time_hooks();

// Anchors the clocks and loads the zone and the kept date, which is 2004-04-26 12:00:00 unless the
// initial-time hook gives one. Gives 0.
uint32_t VOS_SysTimeInit();

// The host's local time. 0, or 1 if it cannot be read.
uint32_t VOS_GetLocalTime(VOS_DATE_S& date, VOS_TIME_S& time, uint32_t& milliseconds);

// The same as seconds since 1970, as if it were UTC. 0 or kVosInvalid.
uint32_t VOS_TmSince1970(uint64_t& seconds);

// The milliseconds since VOS_SysTimeInit. Never goes back and takes no lock.
uint64_t VOS_GetMilliSec64();

// The kept date, in UTC and in the library's own time zone.
VOS_SYS_TIME_S kept_utc_time();
VOS_SYS_TIME_S VOS_GetSysTime();
void VOS_SysTimeAddSecond();

// Sets the host's clock to the kept date. The result is that of OSAL_TmSet.
uint32_t VOS_SyncOsTime();

// The answer to a request to change the system time: it is always refused.
constexpr uint32_t VOS_SysTimeChangeHook() { return 1; }

// Sleeps for as long as it is from the kept date to the given one, and `extra_ms` more. 0, or 1 if
// that date is invalid or has passed.
uint32_t VOS_DelayUntil(VOS_DATE_S date, VOS_TIME_S time, uint32_t extra_ms);

// The counted ticks (despite the name), and the seconds that they make.
uint32_t VOS_GetUpSeconds();
uint32_t VOS_GetUpTimeSecs();

// A zone of whole hours, -12 to 12, that only the two calls below apply. Setting gives 0 or 1.
uint32_t VOS_SetTimeZone(int32_t hours);
int32_t VOS_GetTimeZone();
int32_t VOS_GetTimeZoneSeconds();

// The host's local time plus that zone. Any argument may be null, but not all: kDateInvalid.
uint32_t VOS_GmTmGet(VOS_DATE_S* date, VOS_TIME_S* time, uint32_t* milliseconds);

// Sets the kept date to the given one less that zone; VOS_GmTmGet supplies what is not given.
// 0 or kDateInvalid.
uint32_t VOS_GmTmSet(std::optional<VOS_DATE_S> date, std::optional<VOS_TIME_S> time,
                     uint32_t milliseconds);

// Settings of the tick handler. 0, or 1 for a value other than 0 and 1, or for a period of 0.
uint32_t VOS_SetDatePrint(uint32_t on);
uint32_t VOS_SetDatePrintInterval(uint32_t seconds);
uint32_t VOS_SetCpuIdlePeriod(uint32_t period);

// 1 and kVosInvalid while nothing has measured it.
uint32_t VOS_GetCpuIdle(uint32_t& percent, uint32_t* period = nullptr);

}  // namespace yrn
