// The clock commands over the platform's kept date and time zone.

#include "console/cli/clock_settings.h"

#include <cstdlib>
#include <string>

#include "base/format.h"
#include "console/cli/command_handler.h"
#include "console/cli/device_texts.h"
#include "console/cli/reboot.h"
#include "console/cli/text_values.h"
#include "console/terminal/output.h"
#include "os/date_time.h"
#include "os/kernel/assert.h"
#include "os/kernel/time.h"
#include "os/time_zone.h"

namespace yrn {
namespace {

constexpr uint16_t kFirstYear = 2000;
constexpr uint16_t kLastYear = 2099;
constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerMinute = 60;

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kWeekdayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
constexpr const char* kWeekNames[] = {"first", "second", "third", "fourth", "fifth"};

template <typename Name, size_t N>
const char* name_of(const Name (&names)[N], uint32_t index, const char* fallback = "") {
  return index < N ? names[index] : fallback;
}

uint32_t write(uint32_t terminal, DeviceText text) {
  EXEC_OutString(terminal, CLI_DeviceText(terminal, text));
  return 0;
}

uint32_t set_datetime(const CommandRecords& records, CfgMsg* reply) {
  records.report_strays({kOidClockTime, kOidClockDate});
  const uint32_t terminal = records.terminal();
  CliTime time{};
  CliDate date{};
  if (CLI_ParseTime(records.text(kOidClockTime).value_or(""), time) != 0) {
    return write(terminal, DeviceText::kWrongTime);
  }
  if (CLI_ParseDate(records.text(kOidClockDate).value_or(""), date) != 0) {
    return write(terminal, DeviceText::kWrongDate);
  }
  const VOS_TM_DATE_S local_date{static_cast<uint8_t>(date.month_day & 0xFF),
                                 static_cast<uint8_t>(date.month_day >> 8), date.year};
  const VOS_TM_TIME_S local_time{static_cast<uint8_t>(time.minute_second & 0xFF),
                                 static_cast<uint8_t>(time.minute_second >> 8), time.hour};
  VOS_TM_DATE_S utc_date = local_date;
  VOS_TM_TIME_S utc_time = local_time;
  VOS_Tm_LocalToUtc(utc_date, utc_time);
  if (utc_date.year < kFirstYear || utc_date.year > kLastYear) {
    write(terminal, DeviceText::kDateOutOfRange);
    CLI_RefuseRecord(reply, kCfgWholeRequest);
    return kCliCommandFailed;
  }
  // The library keeps the host's clock as it is, so the platform always refuses.
  if (VOS_Tm_Set(local_date, local_time, 0) != 0) {
    write(terminal, DeviceText::kClockSettingError);
  } else {
    CLI_ClockChangedNotify(terminal);
  }
  return 0;
}

uint32_t set_timezone(const CommandRecords& records, CfgMsg* reply) {
  records.report_strays(
      {kOidTimezoneName, kOidTimezoneAdd, kOidTimezoneMinus, kOidTimezoneOffset, kOidTimezoneUndo});
  VOS_TIMEZONE_S zone{};
  if (records.value(kOidTimezoneUndo, 0) == 1) {
    VOS_SetTimeZoneInfo(zone);
    CLI_ClockChangedNotify(records.terminal());
    return 0;
  }
  CliTime offset{};
  if (CLI_ParseTime(records.text(kOidTimezoneOffset).value_or(""), offset) != 0) {
    return write(records.terminal(), DeviceText::kWrongOffset);
  }
  const std::optional<uint32_t> name_index = records.find(kOidTimezoneName);
  const std::string name = name_index ? records.text_at(*name_index) : std::string();
  if (name.empty() || name.size() > kTimezoneNameMax) {
    CLI_RefuseRecord(reply, name_index.value_or(kCfgWholeRequest));
    return kCliCommandFailed;
  }
  const int32_t seconds = offset.hour * kSecondsPerHour +
                          (offset.minute_second >> 8) * kSecondsPerMinute +
                          (offset.minute_second & 0xFF);
  zone.zone_offset = records.has(kOidTimezoneMinus) ? -seconds : seconds;
  name.copy(zone.zone_name.data(), name.size());
  VOS_SetTimeZoneInfo(zone);
  CLI_ClockChangedNotify(records.terminal());
  return 0;
}

std::string clock_line(uint32_t terminal) {
  VOS_TM_DATE_S date{};
  VOS_TM_TIME_S time{};
  uint32_t milliseconds = 0;
  uint32_t weekday = 0;
  VOS_Tm_Get(date, time, milliseconds);
  VOS_Tm_GetWeekday(weekday);
  const std::string zone = VOS_GetTimeZoneName();
  const std::span<const char* const> chinese_days = CLI_ChineseWeekdays();
  const char* chinese_day = weekday < chinese_days.size() ? chinese_days[weekday] : "";
  return format_text("%02u:%02u:%02u %s ", unsigned{time.hour}, unsigned{time.minute},
                     unsigned{time.second}, zone.c_str()) +
         CLI_InLanguage(terminal, name_of(kWeekdays, weekday), chinese_day) + " " +
         std::to_string(date.year) + CLI_DeviceText(terminal, DeviceText::kYear) +
         format_text("%02u", unsigned{date.month}) + CLI_DeviceText(terminal, DeviceText::kMonth) +
         format_text("%02u", unsigned{date.day}) + CLI_DeviceText(terminal, DeviceText::kDay);
}

std::string duration(uint32_t seconds) {
  return format_text("%02u:%02u:%02u", seconds / kSecondsPerHour,
                     seconds % kSecondsPerHour / kSecondsPerMinute, seconds % kSecondsPerMinute);
}

std::string zone_line(const VOS_TIMEZONE_S& zone) {
  if (zone.zone_name[0] == '\0') return {};
  const uint32_t offset = static_cast<uint32_t>(std::abs(zone.zone_offset));
  return format_text("\r\nTime Zone : %s %s %s", zone.zone_name.data(),
                     zone.zone_offset < 0 ? "minus" : "add", duration(offset).c_str());
}

std::string fixed_period(const VOS_TIMEZONE_S& rule) {
  return format_text("%02u:%02u:%02u %04u/%02u/%02u %02u:%02u:%02u %04u/%02u/%02u ",
                     unsigned{rule.start_time.hour}, unsigned{rule.start_time.minute},
                     unsigned{rule.start_time.second}, unsigned{rule.start_date.year},
                     unsigned{rule.start_date.month}, unsigned{rule.start_date.day},
                     unsigned{rule.end_time.hour}, unsigned{rule.end_time.minute},
                     unsigned{rule.end_time.second}, unsigned{rule.end_date.year},
                     unsigned{rule.end_date.month}, unsigned{rule.end_date.day});
}

std::string weekday_moment(VOS_TIME_S time, VOS_DATE_S date, uint8_t week, uint8_t weekday) {
  const char* week_name = week == kLastWeekOfMonth ? "last" : name_of(kWeekNames, week - 1U);
  return format_text("%02u:%02u:%02u %04u %s %s %s ", unsigned{time.hour}, unsigned{time.minute},
                     unsigned{time.second}, unsigned{date.year},
                     name_of(kMonthNames, date.month - 1U), week_name,
                     name_of(kWeekdayNames, weekday));
}

std::string summer_line(const VOS_TIMEZONE_S& rule) {
  if (rule.summer_name[0] == '\0') return {};
  const bool yearly = rule.summer_mode == SummerMode::kYearly;
  const bool by_weekdays = yearly && rule.yearly_kind == YearlyKind::kWeekdays;
  const std::string period =
      by_weekdays
          ? weekday_moment(rule.start_time, rule.start_date, rule.start_week, rule.start_weekday) +
                weekday_moment(rule.end_time, rule.end_date, rule.end_week, rule.end_weekday)
          : fixed_period(rule);
  return format_text("\r\nSummer-Time : %s %s %s %s", rule.summer_name.data(),
                     yearly ? "repeating" : "one-off", period.c_str(),
                     duration(rule.summer_offset).c_str());
}

}  // namespace

uint32_t CLI_ClockDatetimeProc(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, set_datetime);
}

uint32_t CLI_ClockTimezoneProc(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, set_timezone);
}

uint32_t CLI_ShowClock(CliVector** /*words*/, uint32_t terminal) {
  const VOS_TIMEZONE_S zone = VOS_GetTimeZoneInfo();
  EXEC_OutStringToLog(terminal,
                      "\r\n" + clock_line(terminal) + zone_line(zone) + summer_line(zone));
  return 1;
}

}  // namespace yrn
