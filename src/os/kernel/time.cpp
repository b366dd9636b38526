#include "os/kernel/time.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <utility>

#include "host/monotonic_clock.h"
#include "os/system_time.h"
#include "os/ticks.h"
#include "os/time_zone.h"

namespace yrn {
namespace {

constexpr int64_t kMaxCatchUpSeconds = 16;

// Both parts of the catch-up count from the base, so that neither loses a fraction.
struct Elapsed {
  MonotonicClock::time_point base;
  int64_t reported_ms = 0;
};

constinit Elapsed elapsed;

template <typename Unit>
int64_t since_base() {
  return std::chrono::duration_cast<Unit>(MonotonicClock::now() - elapsed.base).count();
}

VOS_DATE_S vos_form(VOS_TM_DATE_S date) { return {date.year, date.month, date.day}; }
VOS_TIME_S vos_form(VOS_TM_TIME_S time) {
  return {static_cast<uint8_t>(time.hour), time.minute, time.second};
}

VOS_TM_DATE_S router_form(VOS_DATE_S date) { return {date.day, date.month, date.year}; }
VOS_TM_TIME_S router_form(VOS_TIME_S time) { return {time.second, time.minute, time.hour}; }

void convert(VOS_TM_DATE_S& date, VOS_TM_TIME_S& time, void (*shift)(VOS_DATE_S&, VOS_TIME_S&)) {
  VOS_DATE_S vos_date = vos_form(date);
  VOS_TIME_S vos_time = vos_form(time);
  shift(vos_date, vos_time);
  date = router_form(vos_date);
  time = router_form(vos_time);
}

}  // namespace

void VOS_Tm_Init() {
  elapsed = {MonotonicClock::now()};
  tick_hooks.elapsed_ticks.set(VOS_PdtTimeHook);
}

uint64_t VOS_Tm_GetElapsed() {
  return since_base<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>();
}

uint32_t VOS_PdtTimeHook() {
  const int64_t now_ms = since_base<std::chrono::milliseconds>();
  const int64_t before_ms = std::exchange(elapsed.reported_ms, now_ms);
  const int64_t seconds = std::min(now_ms / 1000 - before_ms / 1000, kMaxCatchUpSeconds);
  for (int64_t i = 0; i < seconds; ++i) VOS_SysTimeAddSecond();
  return static_cast<uint32_t>(now_ms - before_ms);
}

uint64_t VOS_Tm_MsecSinceStart() { return VOS_GetMilliSec64(); }

void VOS_Tm_GetUptime(uint32_t& seconds, uint32_t& microseconds) {
  const uint64_t milliseconds = VOS_GetMilliSec64();
  seconds = static_cast<uint32_t>(milliseconds / 1000);
  microseconds = static_cast<uint32_t>(milliseconds % 1000 * 1000);
}

uint32_t VOS_Tm_Get(VOS_TM_DATE_S& date, VOS_TM_TIME_S& time, uint32_t& milliseconds) {
  VOS_DATE_S vos_date;
  VOS_TIME_S vos_time;
  if (VOS_GetLocalTime(vos_date, vos_time, milliseconds) != 0) return kTmUnreadable;
  date = router_form(vos_date);
  time = router_form(vos_time);
  return 0;
}

uint32_t VOS_Tm_GetPacked(uint32_t& date, uint32_t& time, uint32_t& milliseconds) {
  VOS_TM_DATE_S today{};
  VOS_TM_TIME_S now{};
  if (VOS_Tm_Get(today, now, milliseconds) != 0) return kTmUnreadable;
  date = std::bit_cast<uint32_t>(today);
  time = std::bit_cast<uint32_t>(now);
  return 0;
}

uint32_t VOS_Tm_GetWeekday(uint32_t& weekday) {
  VOS_DATE_S date;
  VOS_TIME_S time;
  uint32_t milliseconds = 0;
  const bool readable = VOS_GetLocalTime(date, time, milliseconds) == 0;
  weekday = readable ? weekday_of(date) : kTmUnreadable;
  return readable ? 0 : kTmUnreadable;
}

uint32_t VOS_Tm_NowSecs(uint32_t& seconds) {
  uint64_t all_seconds = 0;
  const uint32_t result = VOS_Tm_Since1970(all_seconds);
  seconds = static_cast<uint32_t>(all_seconds);
  return result;
}

uint32_t VOS_Tm_Since1970(uint64_t& seconds) {
  return VOS_TmSince1970(seconds) == 0 ? 0 : kTmUnreadable;
}

uint32_t VOS_Tm_Set(VOS_TM_DATE_S /*date*/, VOS_TM_TIME_S /*time*/, uint32_t /*milliseconds*/) {
  return VOS_SysTimeChangeHook();
}

uint32_t VOS_Tm_SetPacked(uint32_t /*date*/, uint32_t /*time*/, uint32_t /*milliseconds*/) {
  return VOS_SysTimeChangeHook();
}

uint32_t VOS_Tm_ToSecs(VOS_TM_DATE_S date, VOS_TM_TIME_S time, uint32_t& seconds) {
  return VOS_DateTimeToSec(vos_form(date), vos_form(time), seconds);
}

void VOS_Tm_SecsToPacked(uint32_t seconds, uint32_t& date, uint32_t& time) {
  VOS_MiniSecToDateTime(seconds, date, time);
}

void VOS_Tm_UtcToLocal(VOS_TM_DATE_S& date, VOS_TM_TIME_S& time) {
  convert(date, time, VOS_UtcToLocalTime);
}

void VOS_Tm_LocalToUtc(VOS_TM_DATE_S& date, VOS_TM_TIME_S& time) {
  convert(date, time, VOS_LocalToUtcTime);
}

uint16_t VOS_Tm_Div64(uint64_t& value, uint64_t divisor) {
  const uint64_t quotient =
      divisor == 0 ? UINT16_MAX : std::min<uint64_t>(value / divisor, UINT16_MAX);
  value -= quotient * divisor;
  return static_cast<uint16_t>(quotient);
}

}  // namespace yrn
