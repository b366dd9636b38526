#include "base/calendar.h"

namespace yrn {
namespace {

constexpr uint32_t kDaysIn400Years = 146097;
constexpr uint32_t kEpochWeekday = 4;

bool is_leap_year(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

uint32_t days_in_year(uint32_t year) { return is_leap_year(year) ? 366 : 365; }

uint32_t days_before_year(uint32_t year) {
  const uint32_t past = year - 1;
  return past * 365 + past / 4 - past / 100 + past / 400;
}

}  // namespace

uint32_t VOS_MonthDays(uint32_t year, uint32_t month) {
  if (month == 2) return is_leap_year(year) ? 29 : 28;
  return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

bool VOS_IsValidDate(VOS_DATE_S date) {
  return date.year >= kEpochYear && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
         date.day <= VOS_MonthDays(date.year, date.month);
}

bool VOS_IsValidTime(VOS_TIME_S time) {
  return time.hour < 24 && time.minute < 60 && time.second < 60;
}

bool VOS_IsValidDateTime(const VOS_SYS_TIME_S& moment) {
  return VOS_IsValidDate(moment.date()) && VOS_IsValidTime(moment.time());
}

uint32_t days_since_1970(VOS_DATE_S date) {
  uint32_t days = days_before_year(date.year) - days_before_year(kEpochYear);
  for (uint32_t month = 1; month < date.month; ++month) days += VOS_MonthDays(date.year, month);
  return days + date.day - 1;
}

uint32_t seconds_of_day(VOS_TIME_S time) {
  return (time.hour * 60U + time.minute) * 60 + time.second;
}

uint64_t seconds_since_1970(VOS_DATE_S date, VOS_TIME_S time) {
  return uint64_t{days_since_1970(date)} * kSecondsPerDay + seconds_of_day(time);
}

uint8_t weekday_of(VOS_DATE_S date) { return (kEpochWeekday + days_since_1970(date)) % 7; }

void VOS_SecToDateTime(uint32_t seconds, VOS_DATE_S& date, VOS_TIME_S& time) {
  VOS_Sec64ToDateTime(seconds, date, time);
}

void VOS_Sec64ToDateTime(uint64_t seconds, VOS_DATE_S& date, VOS_TIME_S& time) {
  time.hour = seconds / 3600 % 24;
  time.minute = seconds / 60 % 60;
  time.second = seconds % 60;

  const uint64_t all_days = seconds / kSecondsPerDay;
  uint32_t year = kEpochYear + all_days / kDaysIn400Years * 400;
  uint32_t days = all_days % kDaysIn400Years;
  while (days >= days_in_year(year)) days -= days_in_year(year++);
  uint8_t month = 1;
  while (days >= VOS_MonthDays(year, month)) days -= VOS_MonthDays(year, month++);
  date = {static_cast<uint16_t>(year), month, static_cast<uint8_t>(days + 1)};
}

void VOS_MiniSecToDateTime(uint32_t seconds, uint32_t& date, uint32_t& time) {
  VOS_DATE_S day;
  VOS_TIME_S clock;
  VOS_SecToDateTime(seconds, day, clock);
  date = day.year << 16 | day.month << 8 | day.day;
  time = clock.hour << 16 | clock.minute << 8 | clock.second;
}

}  // namespace yrn
