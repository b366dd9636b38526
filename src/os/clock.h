// The time of day, and the host's date and time. No call takes a lock.

#pragma once

#include <cstdint>

#include "base/calendar.h"

namespace yrn {

inline constexpr uint32_t kClockUnreadable = 0x20000708;

// Anchors the time of day to the host's clock.
void OSAL_ClockInit();

// Seconds since 1970. It follows the monotonic clock from the anchor on, so setting the host's
// clock does not move it.
void OSAL_GetTimeOfDay(uint32_t& seconds, uint32_t& microseconds);

// The host's local time and its UTC. 0, or 1 if it has no calendar form.
uint32_t OSAL_GetLocalTime(VOS_DATE_S& date, VOS_TIME_S& time, uint32_t& milliseconds);
uint32_t OSAL_GetSystemTime(VOS_DATE_S& date, VOS_TIME_S& time, uint32_t& milliseconds);

// The host's local time, without the weekday. 0 or kClockUnreadable.
uint32_t OSAL_TmGet(VOS_SYS_TIME_S& moment);

// Sets the local time of the whole host. 0, or kDateInvalid for a bad date or when the host
// refuses.
uint32_t OSAL_TmSet(const VOS_SYS_TIME_S& moment, uint32_t milliseconds = 0);

}  // namespace yrn
