#include "os/system_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/parker.h"
#include "os/clock.h"
#include "os/date_time.h"
#include "os/time_zone.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;

VOS_SYS_TIME_S converted(void (*conversion)(VOS_DATE_S&, VOS_TIME_S&), VOS_SYS_TIME_S moment) {
  VOS_DATE_S date = moment.date();
  VOS_TIME_S time = moment.time();
  conversion(date, time);
  return to_sys_time(date, time);
}

void use_host_zone(const char* rule) {
  setenv("TZ", rule, 1);
  tzset();
}

void set_zone(VOS_TIMEZONE_S zone) {
  std::strcpy(zone.zone_name.data(), "STD");
  std::strcpy(zone.summer_name.data(), "DST");
  VOS_SetTimeZoneInfo(zone);
  VOS_SetSummerTime(zone);
}

// The European rule.
constexpr VOS_TIMEZONE_S kNorth{.zone_offset = 3600,
                                .summer_mode = SummerMode::kYearly,
                                .start_date = {2020, 3, 1},
                                .start_time = {2, 0, 0},
                                .end_date = {2020, 10, 1},
                                .end_time = {3, 0, 0},
                                .yearly_kind = YearlyKind::kWeekdays,
                                .start_week = kLastWeekOfMonth,
                                .end_week = kLastWeekOfMonth,
                                .summer_offset = 3600};

TEST(Clocks, KeepRisingPastTheLimitsOfThirtyTwoBits) {
  test::start_os();
  uint32_t began = 0;
  uint32_t microseconds = 0;
  OSAL_GetTimeOfDay(began, microseconds);
  EXPECT_NEAR(began, std::time(nullptr), 60);

  uint64_t moved = 0;
  for (const uint64_t step : {430'000ULL, 1ULL << 32}) {
    advance_monotonic_clock(std::chrono::milliseconds(step));
    moved += step;
    EXPECT_GE(VOS_GetMilliSec64(), moved);
    EXPECT_LT(VOS_GetMilliSec64(), moved + 60'000);
  }
  uint32_t seconds = 0;
  OSAL_GetTimeOfDay(seconds, microseconds);
  EXPECT_NEAR(seconds - began, moved / 1000, 60);
  EXPECT_LT(microseconds, 1'000'000U);
}

TEST(Clocks, LocalTimeFollowsTheHostsZoneAndTheHourZoneAddsToIt) {
  use_host_zone("EAST-8");
  uint64_t local = 0;
  ASSERT_EQ(VOS_TmSince1970(local), VOS_OK);
  EXPECT_NEAR(local, std::time(nullptr) + 8 * 3600, 60);

  EXPECT_EQ(VOS_SetTimeZone(13), 1U);
  ASSERT_EQ(VOS_SetTimeZone(-12), VOS_OK);
  VOS_DATE_S date;
  VOS_TIME_S time;
  ASSERT_EQ(VOS_GmTmGet(&date, &time, nullptr), VOS_OK);
  EXPECT_NEAR(seconds_since_1970(date, time), local - 12 * 3600, 60);
  EXPECT_EQ(VOS_GmTmGet(nullptr, nullptr, nullptr), kDateInvalid);
}

TEST(KeptDate, StartsFromTheHookAndMovesOnlyWhenTold) {
  VOS_SysTimeInit();
  EXPECT_EQ(VOS_GetSysTime(), (VOS_SYS_TIME_S{2004, 4, 26, 12, 0, 0, 1}));

  time_hooks().initial_time.set([](VOS_SYS_TIME_S& moment) {
    moment = {1999, 12, 31, 23, 59, 59};
    return VOS_OK;
  });
  VOS_SysTimeInit();
  advance_monotonic_clock(1h);
  VOS_SysTimeAddSecond();
  EXPECT_EQ(VOS_GetSysTime(), (VOS_SYS_TIME_S{2000, 1, 1, 0, 0, 0, 6}));
  EXPECT_EQ(VOS_DelayUntil({1999, 12, 31}, {}, 0), 1U);
  EXPECT_EQ(VOS_DelayUntil({2000, 1, 1}, {}, 1), VOS_OK);
}

TEST(KeptDate, DecidesTheZoneName) {
  test::start_os();
  EXPECT_EQ(VOS_GetTimeZoneName(), "UTC");
  set_zone(kNorth);
  ASSERT_EQ(VOS_GmTmSet(VOS_DATE_S{2024, 7, 1}, VOS_TIME_S{12, 0, 0}, 0), VOS_OK);
  EXPECT_EQ(VOS_GetTimeZoneName(), "DST");
  EXPECT_EQ(VOS_GetSysTime().hour, 14);
  ASSERT_EQ(VOS_GmTmSet(VOS_DATE_S{2019, 7, 1}, std::nullopt, 0), VOS_OK);
  EXPECT_EQ(VOS_GetTimeZoneName(), "STD") << "before the rule's first year";
  EXPECT_EQ(VOS_GmTmSet(VOS_DATE_S{2023, 2, 29}, std::nullopt, 0), kDateInvalid);

  VOS_TIMEZONE_S unterminated;
  unterminated.zone_name.fill('z');
  VOS_SetTimeZoneInfo(unterminated);
  EXPECT_EQ(VOS_GetTimeZoneName(), std::string(35, 'z'));
}

TEST(TimeZones, YearlyRulesAgreeWithTheCLibrary) {
  VOS_TIMEZONE_S south = kNorth;  // its summer spans the new year
  south.zone_offset = -4 * 3600;
  south.start_date = {2020, 10, 1};
  south.end_date = {2021, 4, 1};
  south.start_week = south.end_week = 1;

  for (const auto& [zone, host_rule] :
       {std::pair{kNorth, "STD-1DST,M3.5.0/2,M10.5.0/3"}, {south, "STD4DST,M10.1.0/2,M4.1.0/3"}}) {
    set_zone(zone);
    use_host_zone(host_rule);
    const auto first = static_cast<time_t>(seconds_since_1970({2023, 1, 1}, {0, 30, 0}));
    for (time_t utc = first; utc < first + 2 * 366 * kSecondsPerDay; utc += 3600) {
      VOS_DATE_S date;
      VOS_TIME_S time;
      VOS_Sec64ToDateTime(utc, date, time);
      VOS_UtcToLocalTime(date, time);
      std::tm expected{};
      localtime_r(&utc, &expected);
      ASSERT_EQ(seconds_since_1970(date, time), utc + expected.tm_gmtoff) << host_rule;
    }
  }
}

TEST(TimeZones, FixedDatesApplyOnceAndConvertBothWays) {
  set_zone({.zone_offset = 8 * 3600,
            .start_date = {2020, 5, 1},
            .end_date = {2020, 9, 1},
            .summer_offset = 1800});
  const std::pair<VOS_SYS_TIME_S, VOS_SYS_TIME_S> cases[] = {
      {{2020, 1, 1, 20, 0, 0}, {2020, 1, 2, 4, 0, 0}},
      {{2020, 7, 1, 0, 0, 0}, {2020, 7, 1, 8, 30, 0}},
      {{2021, 7, 1, 0, 0, 0}, {2021, 7, 1, 8, 0, 0}},
  };
  for (const auto& [utc, local] : cases) {
    EXPECT_EQ(converted(VOS_UtcToLocalTime, utc), local);
    EXPECT_EQ(converted(VOS_LocalToUtcTime, local), utc);
  }
  EXPECT_EQ(converted(VOS_LocalToUtcTime, {1970, 1, 1, 1}), (VOS_SYS_TIME_S{1970, 1, 1}));
}

}  // namespace
}  // namespace yrn
