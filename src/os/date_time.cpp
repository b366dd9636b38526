#include "os/date_time.h"

#include "os/config.h"
#include "os/error.h"

namespace yrn {
namespace {

constexpr uint32_t kTimeModule = 0x20000700;
constexpr uint16_t kReportBadMonth = 0x8101;
constexpr uint16_t kReportTickOverflow = 0x8103;
constexpr uint32_t kDaysPerWeek = 7;

// An invalid record is reported under the caller's name.
bool check(const VOS_SYS_TIME_S& moment, CallSite where = CallSite::here()) {
  if (VOS_IsValidDateTime(moment)) return true;
  raise_error(kDateInvalid, Severity::kMisuse, where);
  return false;
}

DateOrder order_of(uint64_t a, uint64_t b) {
  if (a == b) return DateOrder::kSame;
  return a < b ? DateOrder::kEarlier : DateOrder::kLater;
}

uint64_t seconds_of(const VOS_SYS_TIME_S& moment) {
  return seconds_since_1970(moment.date(), moment.time());
}

bool is_weekday_of_a_month(uint32_t year, uint32_t month, uint32_t weekday) {
  return year >= kEpochYear && year <= UINT16_MAX && month >= 1 && month <= 12 &&
         weekday < kDaysPerWeek;
}

VOS_DATE_S first_occurrence(uint32_t year, uint32_t month, uint32_t weekday) {
  VOS_DATE_S date{static_cast<uint16_t>(year), static_cast<uint8_t>(month), 1};
  date.day += (kDaysPerWeek + weekday - weekday_of(date)) % kDaysPerWeek;
  return date;
}

uint32_t scale_up(uint32_t value, uint32_t factor) {
  if (factor == 0) return kNoTimeSpan;
  uint32_t product = 0;
  if (!__builtin_mul_overflow(value, factor, &product)) return product;
  VOS_ReportError(kTimeModule, kReportTickOverflow);
  return kNoTimeSpan;
}

uint32_t scale_down(uint32_t value, uint32_t divisor) {
  return divisor == 0 ? kNoTimeSpan : value / divisor;
}

}  // namespace

uint32_t VOS_GetMonthDays(uint32_t year, uint32_t month) {
  if (month < 1 || month > 12) VOS_ReportError(kTimeModule, kReportBadMonth);
  return VOS_MonthDays(year, month);
}

DateOrder VOS_CompareSysDate(const VOS_SYS_TIME_S& a, const VOS_SYS_TIME_S& b) {
  if (!check(a) || !check(b)) return DateOrder::kInvalid;
  return order_of(days_since_1970(a.date()), days_since_1970(b.date()));
}

DateOrder VOS_CompareSysTime2Sec(const VOS_SYS_TIME_S& a, const VOS_SYS_TIME_S& b) {
  if (!check(a) || !check(b)) return DateOrder::kInvalid;
  return order_of(seconds_of(a), seconds_of(b));
}

uint32_t VOS_CalRelativeDay(const VOS_SYS_TIME_S& later, const VOS_SYS_TIME_S& earlier) {
  if (!check(later) || !check(earlier)) return kNoTimeSpan;
  const uint32_t to = days_since_1970(later.date());
  const uint32_t from = days_since_1970(earlier.date());
  return to < from ? kNoTimeSpan : to - from;
}

uint32_t VOS_CalRelativeSec(const VOS_SYS_TIME_S& later, const VOS_SYS_TIME_S& earlier,
                            uint32_t& seconds) {
  seconds = 0;
  if (!check(later) || !check(earlier)) return kNoTimeSpan;
  const uint64_t to = seconds_of(later);
  const uint64_t from = seconds_of(earlier);
  if (to < from || to - from > UINT32_MAX) return kNoTimeSpan;
  seconds = to - from;
  return VOS_OK;
}

uint32_t VOS_SetSysTmWeek(VOS_SYS_TIME_S& moment) {
  if (!VOS_IsValidDateTime(moment)) return raise_error(kDateNoWeekday, Severity::kMisuse);
  moment.weekday = weekday_of(moment.date());
  return VOS_OK;
}

uint32_t VOS_GetWeekday(VOS_DATE_S date, uint8_t& weekday) {
  VOS_SYS_TIME_S midnight = to_sys_time(date, {});
  const uint32_t result = VOS_SetSysTmWeek(midnight);
  if (result == VOS_OK) weekday = midnight.weekday;
  return result;
}

uint32_t VOS_SysSecsSince1970(VOS_DATE_S date, VOS_TIME_S time, uint64_t& seconds) {
  if (!check(to_sys_time(date, time))) return kDateInvalid;
  seconds = seconds_since_1970(date, time);
  return VOS_OK;
}

uint32_t VOS_SysSince1970(VOS_DATE_S date, VOS_TIME_S time, uint32_t milliseconds,
                          uint64_t& total_milliseconds) {
  if (!check(to_sys_time(date, time))) return kDateInvalid;
  total_milliseconds = seconds_since_1970(date, time) * 1000 + milliseconds;
  return VOS_OK;
}

uint32_t VOS_DateTimeToSec(VOS_DATE_S date, VOS_TIME_S time, uint32_t& seconds) {
  uint64_t wide = 0;
  const uint32_t result = VOS_SysSecsSince1970(date, time, wide);
  seconds = static_cast<uint32_t>(wide);
  return result;
}

uint32_t VOS_GetNthWeekdayDate(uint32_t year, uint32_t month, uint32_t week, uint32_t weekday,
                               VOS_DATE_S& date) {
  uint32_t count = 0;
  if (VOS_CountWeekdayInMonth(year, month, weekday, count) != VOS_OK) return VOS_ERR;
  if (week == kLastWeekOfMonth) week = count;
  if (week < 1 || week > count) return VOS_ERR;
  date = first_occurrence(year, month, weekday);
  date.day += (week - 1) * kDaysPerWeek;
  return VOS_OK;
}

uint32_t VOS_CountWeekdayInMonth(uint32_t year, uint32_t month, uint32_t weekday, uint32_t& count) {
  if (!is_weekday_of_a_month(year, month, weekday)) return VOS_ERR;
  const uint32_t first = first_occurrence(year, month, weekday).day;
  count = (VOS_MonthDays(year, month) - first) / kDaysPerWeek + 1;
  return VOS_OK;
}

uint32_t VOS_SecToTick(uint32_t seconds) {
  return scale_up(seconds, vos_config().ticks_per_second);
}

uint32_t VOS_TickToSec(uint32_t ticks) { return scale_down(ticks, vos_config().ticks_per_second); }

uint32_t VOS_MsToTick(uint32_t milliseconds) {
  if (vos_config().ticks_per_second == 0) return kNoTimeSpan;
  return scale_down(milliseconds, vos_config().ms_per_tick);
}

uint32_t VOS_TickToMs(uint32_t ticks) { return scale_up(ticks, vos_config().ms_per_tick); }

}  // namespace yrn
