// The library's own time zone and summer-time rule. They apply to the kept date and to the
// conversions here, not to the host's local time.

#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/calendar.h"

namespace yrn {

enum class SummerMode : uint32_t { kFixedDates = 0, kYearly = 1 };
enum class YearlyKind : uint32_t { kSameDates = 0, kWeekdays = 1 };

struct VOS_TIMEZONE_S {
  using Name = std::array<char, 36>;

  Name zone_name{};         // empty: no zone
  int32_t zone_offset = 0;  // seconds added to UTC
  Name summer_name{};       // empty: no summer time
  SummerMode summer_mode = SummerMode::kFixedDates;
  // A yearly rule applies from the start's year on, and ends as many years after each start as
  // lie between these two dates.
  VOS_DATE_S start_date;
  VOS_TIME_S start_time;
  VOS_DATE_S end_date;
  VOS_TIME_S end_time;  // in summer time
  YearlyKind yearly_kind = YearlyKind::kSameDates;
  uint8_t start_week = 0;     // 1 to 5, or kLastWeekOfMonth
  uint8_t start_weekday = 0;  // 0 is Sunday
  uint8_t end_week = 0;
  uint8_t end_weekday = 0;
  uint32_t summer_offset = 0;  // seconds added in summer time
};

// Clears the record and lets the two load hooks fill it.
void load_time_zone();

// Each takes its half of the record, and gives the result of the time-changed hook.
uint32_t VOS_SetTimeZoneInfo(const VOS_TIMEZONE_S& zone);
uint32_t VOS_SetSummerTime(const VOS_TIMEZONE_S& rule);
VOS_TIMEZONE_S VOS_GetTimeZoneInfo();

// Whether the kept date lies in summer time, and the name that goes with it; "UTC" without one.
bool VOS_IsSummerTime();
std::string VOS_GetTimeZoneName();

// In place. An invalid date is left alone, and no result lies before 1970.
void VOS_UtcToLocalTime(VOS_DATE_S& date, VOS_TIME_S& time);
void VOS_LocalToUtcTime(VOS_DATE_S& date, VOS_TIME_S& time);

}  // namespace yrn
