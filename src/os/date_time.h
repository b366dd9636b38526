// Calendar and tick arithmetic that checks its arguments and reports the bad ones. No lock is
// taken.

#pragma once

#include <cstdint>

#include "base/calendar.h"

namespace yrn {

inline constexpr uint32_t kDateInvalid = 0x20000705;
inline constexpr uint32_t kDateNoWeekday = 0x2000070A;
// In place of a count of days, seconds or ticks that does not exist or does not fit.
inline constexpr uint32_t kNoTimeSpan = 0xFFFFFFFF;

// How the first of two records stands to the second.
enum class DateOrder : uint32_t { kInvalid = 0, kEarlier = 1, kSame = 2, kLater = 3 };

// A month that does not exist is reported and has 31 days.
uint32_t VOS_GetMonthDays(uint32_t year, uint32_t month);

DateOrder VOS_CompareSysDate(const VOS_SYS_TIME_S& a, const VOS_SYS_TIME_S& b);
DateOrder VOS_CompareSysTime2Sec(const VOS_SYS_TIME_S& a, const VOS_SYS_TIME_S& b);

// The whole days between the dates; kNoTimeSpan when one is invalid or they are the wrong way
// round.
uint32_t VOS_CalRelativeDay(const VOS_SYS_TIME_S& later, const VOS_SYS_TIME_S& earlier);
// 0, or kNoTimeSpan likewise.
uint32_t VOS_CalRelativeSec(const VOS_SYS_TIME_S& later, const VOS_SYS_TIME_S& earlier,
                            uint32_t& seconds);

// 0, or kDateNoWeekday for an invalid date.
uint32_t VOS_SetSysTmWeek(VOS_SYS_TIME_S& moment);
uint32_t VOS_GetWeekday(VOS_DATE_S date, uint8_t& weekday);

// 0, or kDateInvalid.
uint32_t VOS_SysSecsSince1970(VOS_DATE_S date, VOS_TIME_S time, uint64_t& seconds);
uint32_t VOS_SysSince1970(VOS_DATE_S date, VOS_TIME_S time, uint32_t milliseconds,
                          uint64_t& total_milliseconds);
uint32_t VOS_DateTimeToSec(VOS_DATE_S date, VOS_TIME_S time, uint32_t& seconds);

inline constexpr uint32_t kLastWeekOfMonth = 6;

// The date of a weekday in week 1 to 5 or kLastWeekOfMonth: 0, or 1 when there is no such day.
uint32_t VOS_GetNthWeekdayDate(uint32_t year, uint32_t month, uint32_t week, uint32_t weekday,
                               VOS_DATE_S& date);
// 0, or 1 for an argument out of range.
uint32_t VOS_CountWeekdayInMonth(uint32_t year, uint32_t month, uint32_t weekday, uint32_t& count);

// kNoTimeSpan on overflow, and before the tick length has been configured.
uint32_t VOS_SecToTick(uint32_t seconds);
uint32_t VOS_TickToSec(uint32_t ticks);
uint32_t VOS_MsToTick(uint32_t milliseconds);
uint32_t VOS_TickToMs(uint32_t ticks);

}  // namespace yrn
