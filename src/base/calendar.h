// Dates and times of the Gregorian calendar from 1970 on, without time zones. These calls trust
// their arguments and report nothing; os/date_time.h has the ones that check.

#pragma once

#include <cstdint>

namespace yrn {

struct VOS_DATE_S {
  uint16_t year = 0;
  uint8_t month = 0;  // from 1
  uint8_t day = 0;    // from 1

  bool operator==(const VOS_DATE_S&) const = default;
};

struct VOS_TIME_S {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;

  bool operator==(const VOS_TIME_S&) const = default;
};

struct VOS_SYS_TIME_S {
  uint16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t weekday = 0;  // 0 is Sunday

  constexpr VOS_DATE_S date() const { return {year, month, day}; }
  constexpr VOS_TIME_S time() const { return {hour, minute, second}; }
  bool operator==(const VOS_SYS_TIME_S&) const = default;
};

inline constexpr uint16_t kEpochYear = 1970;
inline constexpr uint32_t kSecondsPerDay = 86400;

// A record whose weekday is yet to be filled in.
constexpr VOS_SYS_TIME_S to_sys_time(VOS_DATE_S date, VOS_TIME_S time) {
  return {date.year, date.month, date.day, time.hour, time.minute, time.second, 0};
}

// A month that does not exist has 31 days.
uint32_t VOS_MonthDays(uint32_t year, uint32_t month);

bool VOS_IsValidDate(VOS_DATE_S date);
bool VOS_IsValidTime(VOS_TIME_S time);
bool VOS_IsValidDateTime(const VOS_SYS_TIME_S& moment);

uint32_t days_since_1970(VOS_DATE_S date);
uint32_t seconds_of_day(VOS_TIME_S time);
uint64_t seconds_since_1970(VOS_DATE_S date, VOS_TIME_S time);
uint8_t weekday_of(VOS_DATE_S date);

void VOS_SecToDateTime(uint32_t seconds, VOS_DATE_S& date, VOS_TIME_S& time);
void VOS_Sec64ToDateTime(uint64_t seconds, VOS_DATE_S& date, VOS_TIME_S& time);
// Packs the result as year << 16 | month << 8 | day and hour << 16 | minute << 8 | second.
void VOS_MiniSecToDateTime(uint32_t seconds, uint32_t& date, uint32_t& time);

}  // namespace yrn
