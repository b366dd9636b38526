#include "os/system_time.h"

#include <atomic>
#include <chrono>

#include "host/monotonic_clock.h"
#include "os/clock.h"
#include "os/config.h"
#include "os/date_time.h"
#include "os/global_section.h"
#include "os/tick_counters.h"
#include "os/time_zone.h"
#include "os/wait.h"

namespace yrn {
namespace {

constexpr VOS_SYS_TIME_S kFallbackDate{2004, 4, 26, 12, 0, 0};
constexpr int32_t kMaxZoneHours = 12;
constexpr int32_t kSecondsPerHour = 3600;
constexpr uint32_t kMaxMilliseconds = 999;

struct SystemTime {
  TimeHooks hooks;
  std::atomic<Deadline> start{Deadline()};
  std::atomic<uint64_t> kept_seconds{0};  // since 1970
  std::atomic<int32_t> zone_hours{0};
};
constinit SystemTime state;

VOS_SYS_TIME_S with_weekday(VOS_DATE_S date, VOS_TIME_S time) {
  VOS_SYS_TIME_S moment = to_sys_time(date, time);
  moment.weekday = weekday_of(date);
  return moment;
}

uint32_t handled_milliseconds() {
  const GlobalSection section;
  return tick_counters.handled_in_second * vos_config().ms_per_tick;
}

uint32_t store_tick_setting(uint32_t& setting, uint32_t value) {
  if (value == 0) return VOS_ERR;
  const GlobalSection section;
  setting = value;
  return VOS_OK;
}

}  // namespace

TimeHooks& time_hooks() { return state.hooks; }

uint32_t VOS_SysTimeInit() {
  OSAL_ClockInit();
  state.start = MonotonicClock::now();
  load_time_zone();

  VOS_SYS_TIME_S initial;
  if (state.hooks.initial_time(initial) != VOS_OK || !VOS_IsValidDateTime(initial)) {
    initial = kFallbackDate;
  }
  state.kept_seconds = seconds_since_1970(initial.date(), initial.time());
  return VOS_OK;
}

uint32_t VOS_GetLocalTime(VOS_DATE_S& date, VOS_TIME_S& time, uint32_t& milliseconds) {
  return OSAL_GetLocalTime(date, time, milliseconds);
}

uint32_t VOS_TmSince1970(uint64_t& seconds) {
  VOS_SYS_TIME_S now;
  if (OSAL_TmGet(now) != VOS_OK || !VOS_IsValidDateTime(now)) return kVosInvalid;
  seconds = seconds_since_1970(now.date(), now.time());
  return VOS_OK;
}

uint64_t VOS_GetMilliSec64() {
  const Deadline start = state.start;
  return static_cast<uint64_t>((MonotonicClock::now() - start) / std::chrono::milliseconds(1));
}

VOS_SYS_TIME_S kept_utc_time() {
  VOS_DATE_S date;
  VOS_TIME_S time;
  VOS_Sec64ToDateTime(state.kept_seconds, date, time);
  return with_weekday(date, time);
}

VOS_SYS_TIME_S VOS_GetSysTime() {
  const VOS_SYS_TIME_S utc = kept_utc_time();
  VOS_DATE_S date = utc.date();
  VOS_TIME_S time = utc.time();
  VOS_UtcToLocalTime(date, time);
  return with_weekday(date, time);
}

void VOS_SysTimeAddSecond() { ++state.kept_seconds; }

uint32_t VOS_SyncOsTime() { return OSAL_TmSet(VOS_GetSysTime(), handled_milliseconds()); }

uint32_t VOS_DelayUntil(VOS_DATE_S date, VOS_TIME_S time, uint32_t extra_ms) {
  uint32_t seconds = 0;
  if (VOS_CalRelativeSec(to_sys_time(date, time), VOS_GetSysTime(), seconds) != VOS_OK) {
    return VOS_ERR;
  }
  sleep_for(std::chrono::seconds(seconds) + std::chrono::milliseconds(extra_ms));
  return VOS_OK;
}

uint32_t VOS_GetUpSeconds() { return static_cast<uint32_t>(tick_counters.total); }

uint32_t VOS_GetUpTimeSecs() {
  const uint32_t ticks_per_second = vos_config().ticks_per_second;
  if (ticks_per_second == 0) return kVosInvalid;
  const GlobalSection section;
  return static_cast<uint32_t>(tick_counters.total / ticks_per_second);
}

uint32_t VOS_SetTimeZone(int32_t hours) {
  if (hours < -kMaxZoneHours || hours > kMaxZoneHours) return VOS_ERR;
  state.zone_hours = hours;
  return VOS_OK;
}

int32_t VOS_GetTimeZone() { return state.zone_hours; }

int32_t VOS_GetTimeZoneSeconds() { return state.zone_hours * kSecondsPerHour; }

uint32_t VOS_GmTmGet(VOS_DATE_S* date, VOS_TIME_S* time, uint32_t* milliseconds) {
  if (!date && !time && !milliseconds) return raise_error(kDateInvalid, Severity::kMisuse);
  uint64_t seconds = 0;
  if (const uint32_t error = VOS_TmSince1970(seconds)) return error;

  VOS_DATE_S unwanted_date;
  VOS_TIME_S unwanted_time;
  VOS_Sec64ToDateTime(seconds + VOS_GetTimeZoneSeconds(), date ? *date : unwanted_date,
                      time ? *time : unwanted_time);
  if (milliseconds) *milliseconds = handled_milliseconds();
  return VOS_OK;
}

uint32_t VOS_GmTmSet(std::optional<VOS_DATE_S> date, std::optional<VOS_TIME_S> time,
                     uint32_t milliseconds) {
  VOS_DATE_S today;
  VOS_TIME_S now;
  if (const uint32_t error = VOS_GmTmGet(&today, &now, nullptr)) return error;
  const VOS_SYS_TIME_S moment = to_sys_time(date.value_or(today), time.value_or(now));
  if (!VOS_IsValidDateTime(moment) || milliseconds > kMaxMilliseconds) {
    return raise_error(kDateInvalid, Severity::kMisuse);
  }
  const int64_t utc = static_cast<int64_t>(seconds_since_1970(moment.date(), moment.time())) -
                      VOS_GetTimeZoneSeconds();
  if (utc < 0) return raise_error(kDateInvalid, Severity::kMisuse);
  state.kept_seconds = static_cast<uint64_t>(utc);

  const VosConfig& config = vos_config();
  if (config.ticks_per_second == 0 || config.ms_per_tick == 0) {
    report_error(kDateInvalid, Severity::kMisuse);
    return VOS_OK;
  }
  const GlobalSection section;
  tick_counters.handled_in_second = milliseconds / config.ms_per_tick;
  return VOS_OK;
}

uint32_t VOS_SetDatePrint(uint32_t on) {
  if (on > 1) return VOS_ERR;
  const GlobalSection section;
  tick_counters.print_date = on == 1;
  return VOS_OK;
}

uint32_t VOS_SetDatePrintInterval(uint32_t seconds) {
  return store_tick_setting(tick_counters.print_date_seconds, seconds);
}

uint32_t VOS_SetCpuIdlePeriod(uint32_t period) {
  return store_tick_setting(tick_counters.cpu_idle_period, period);
}

uint32_t VOS_GetCpuIdle(uint32_t& percent, uint32_t* period) {
  const GlobalSection section;
  percent = tick_counters.cpu_idle_percent;
  if (percent == kVosInvalid) return VOS_ERR;
  if (period) *period = tick_counters.cpu_idle_period;
  return VOS_OK;
}

}  // namespace yrn
