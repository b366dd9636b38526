// The clock and the calendar in the router-style forms.

#pragma once

#include <cstdint>

#include "os/date_time.h"

namespace yrn {

// Read as one little-endian word, each record is its packed form: year << 16 | month << 8 | day,
// and hour << 16 | minute << 8 | second.
struct VOS_TM_DATE_S {
  uint8_t day;
  uint8_t month;
  uint16_t year;
};

struct VOS_TM_TIME_S {
  uint8_t second;
  uint8_t minute;
  uint16_t hour;
};

inline constexpr uint32_t kTmUnreadable = 0xFFFFFFFF;

// Sets the moment from which the next two count, and makes the second the source of ticks.
void VOS_Tm_Init();

// In units of 100 ns.
uint64_t VOS_Tm_GetElapsed();

// For the tick source alone: gives the whole milliseconds since the previous call, carrying the
// rest, and advances the kept date by the seconds that have passed, though by no more than 16.
uint32_t VOS_PdtTimeHook();

// The time since start-up, which never goes back.
uint64_t VOS_Tm_MsecSinceStart();
void VOS_Tm_GetUptime(uint32_t& seconds, uint32_t& microseconds);

// The host's local time. Each gives 0 or kTmUnreadable.
uint32_t VOS_Tm_Get(VOS_TM_DATE_S& date, VOS_TM_TIME_S& time, uint32_t& milliseconds);
uint32_t VOS_Tm_GetPacked(uint32_t& date, uint32_t& time, uint32_t& milliseconds);
uint32_t VOS_Tm_GetWeekday(uint32_t& weekday);  // 0 is Sunday

// The host's local time, counted from 1970 as if it were UTC. Each gives 0 or kTmUnreadable.
uint32_t VOS_Tm_NowSecs(uint32_t& seconds);
uint32_t VOS_Tm_Since1970(uint64_t& seconds);

// The library does not set the host's clock: both always give 1.
uint32_t VOS_Tm_Set(VOS_TM_DATE_S date, VOS_TM_TIME_S time, uint32_t milliseconds);
uint32_t VOS_Tm_SetPacked(uint32_t date, uint32_t time, uint32_t milliseconds);

// Gives 0, or the calendar's error and 0 seconds for a date that is invalid or before 1970.
uint32_t VOS_Tm_ToSecs(VOS_TM_DATE_S date, VOS_TM_TIME_S time, uint32_t& seconds);
void VOS_Tm_SecsToPacked(uint32_t seconds, uint32_t& date, uint32_t& time);

// In place, by the library's own time zone and summer-time rule.
void VOS_Tm_UtcToLocal(VOS_TM_DATE_S& date, VOS_TM_TIME_S& time);
void VOS_Tm_LocalToUtc(VOS_TM_DATE_S& date, VOS_TM_TIME_S& time);

inline uint32_t VOS_Tm_SecToTicks(uint32_t seconds) { return VOS_SecToTick(seconds); }
inline uint32_t VOS_Tm_TicksToMs(uint32_t ticks) { return VOS_TickToMs(ticks); }
inline uint32_t VOS_Tm_MsToTicks(uint32_t milliseconds) { return VOS_MsToTick(milliseconds); }

constexpr void VOS_Tm_Mul64(uint64_t& value, uint16_t factor) { value *= factor; }

// Gives as much of the quotient as fits, and leaves the rest in `value`.
uint16_t VOS_Tm_Div64(uint64_t& value, uint64_t divisor);

}  // namespace yrn
