// The clock commands: setting the date and time (which the library never does to the host's
// clock), the time zone, and the clock display. They run in the task of the terminal that typed
// the command.

#pragma once

#include <cstdint>

#include "console/cli/vector.h"
#include "console/plane/message.h"

namespace yrn {

inline constexpr uint32_t kOidClockTime = 0x1501101;
inline constexpr uint32_t kOidClockDate = 0x1501102;

inline constexpr uint32_t kOidTimezoneName = 0x1501501;
inline constexpr uint32_t kOidTimezoneAdd = 0x1501502;
inline constexpr uint32_t kOidTimezoneMinus = 0x1501503;
inline constexpr uint32_t kOidTimezoneOffset = 0x1501504;
inline constexpr uint32_t kOidTimezoneUndo = 0x1501505;

inline constexpr size_t kTimezoneNameMax = 32;

// Checks the local date and time, and refuses one whose UTC lies outside 2000 to 2099. The
// platform then refuses to set the host's clock, which the terminal is told.
uint32_t CLI_ClockDatetimeProc(CfgMsg* request, CfgMsg*& reply);

// Stores the zone's name and offset (negative for "minus") as the library's time zone, or with
// the undo flag clears it. A name of more than 32 characters is refused.
uint32_t CLI_ClockTimezoneProc(CfgMsg* request, CfgMsg*& reply);

// Writes the local date and time, the zone and the summer time to the terminal's display output.
// Always 1: the command sends no message.
uint32_t CLI_ShowClock(CliVector** words, uint32_t terminal);

}  // namespace yrn
