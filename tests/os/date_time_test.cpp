/*
 * Checks the calendar and tick conversions against the C library and against cases worked out by
 * hand. The first test turns a count of seconds into a date and time and back, so an error in
 * either direction shows. The others cover refusals, where the result code, the recorded error and
 * the cleared output must agree.
 */
#include "os/date_time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "os/config.h"
#include "os/error.h"

namespace yrn {
namespace {

// The step is a little under a day, so every day is met, and many times of day.
TEST(Dates, AgreeWithTheCLibraryFrom1970To2500) {
  // The count passes 2^32 in the year 2106, so the later part needs the 64-bit calls.
  for (time_t seconds = 0; seconds < 16'750'000'000; seconds += 86'011) {
    tm utc{};
    gmtime_r(&seconds, &utc);
    VOS_DATE_S date;
    VOS_TIME_S time;
    VOS_Sec64ToDateTime(seconds, date, time);
    // 7 is no weekday, so a call that leaves it unwritten fails the comparison.
    uint8_t weekday = 7;
    VOS_GetWeekday(date, weekday);
    uint64_t back = 0;
    VOS_SysSecsSince1970(date, time, back);

    const int ours[] = {date.year,   date.month,  date.day, time.hour,
                        time.minute, time.second, weekday};
    const int theirs[] = {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                          utc.tm_min,         utc.tm_sec,     utc.tm_wday};
    ASSERT_TRUE(std::ranges::equal(ours, theirs)) << seconds;
    ASSERT_EQ(back, seconds);
  }
}

TEST(Dates, InvalidOnesAreRefusedUnderTheCallsName) {
  const VOS_SYS_TIME_S valid{2000, 2, 29};
  for (VOS_SYS_TIME_S bad : std::initializer_list<VOS_SYS_TIME_S>{
           {1969, 12, 31}, {2100, 2, 29}, {2001, 13, 1}, {2001, 4, 0}, {2001, 4, 1, 24}}) {
    EXPECT_EQ(VOS_CompareSysDate(valid, bad), DateOrder::kInvalid);
    EXPECT_STREQ(last_error().function, "VOS_CompareSysDate");
    EXPECT_EQ(VOS_GetErrorNo(), kDateInvalid);
    EXPECT_EQ(VOS_SetSysTmWeek(bad), kDateNoWeekday);
    // Starts at 1 to show that a refusal sets the output to 0.
    uint32_t seconds = 1;
    EXPECT_EQ(VOS_DateTimeToSec(bad.date(), bad.time(), seconds), kDateInvalid);
    EXPECT_EQ(seconds, 0);
  }
}

TEST(Dates, SpansRunOnlyForwards) {
  const VOS_SYS_TIME_S noon{2000, 12, 31, 12}, evening{2000, 12, 31, 23, 59, 59}, next{2001, 1, 1};
  EXPECT_EQ(VOS_CompareSysDate(noon, evening), DateOrder::kSame);
  EXPECT_EQ(VOS_CompareSysTime2Sec(noon, evening), DateOrder::kEarlier);
  // The later time comes first. Days are counted by date: these two are one second apart and still
  // give 1.
  EXPECT_EQ(VOS_CalRelativeDay(next, evening), 1);
  EXPECT_EQ(VOS_CalRelativeDay(evening, next), kNoTimeSpan);
  uint32_t seconds = 0;
  EXPECT_EQ(VOS_CalRelativeSec(next, evening, seconds), VOS_OK);
  EXPECT_EQ(seconds, 1);
  EXPECT_EQ(VOS_CalRelativeSec(noon, evening, seconds), kNoTimeSpan);
  // About 199 years are some 6.3 billion seconds, more than 32 bits hold.
  EXPECT_EQ(VOS_CalRelativeSec({2200, 1, 1}, noon, seconds), kNoTimeSpan);
}

TEST(Dates, WeekdayRulesFindTheirDay) {
  const auto day_of_march_2024 = [](uint32_t week, uint32_t weekday) {
    VOS_DATE_S date;
    return VOS_GetNthWeekdayDate(2024, 3, week, weekday, date) == VOS_OK ? date.day : -1;
  };
  // 1 March 2024 was a Friday. Its Sundays fall on 3, 10, 17, 24 and 31, its Mondays on 4, 11, 18
  // and 25, so a fifth Monday is refused.
  EXPECT_EQ(day_of_march_2024(1, 5), 1);
  EXPECT_EQ(day_of_march_2024(2, 0), 10);
  EXPECT_EQ(day_of_march_2024(kLastWeekOfMonth, 0), 31);
  EXPECT_EQ(day_of_march_2024(kLastWeekOfMonth, 1), 25);
  EXPECT_EQ(day_of_march_2024(5, 1), -1);
  EXPECT_EQ(day_of_march_2024(0, 1), -1);
  EXPECT_EQ(day_of_march_2024(1, 7), -1);
}

TEST(Ticks, ConversionsNeedASettingAndMustFit) {
  // Must run before the two settings below are made.
  EXPECT_EQ(VOS_TickToSec(1), kNoTimeSpan);
  vos_config().ticks_per_second = 100;
  vos_config().ms_per_tick = 10;
  EXPECT_EQ(VOS_SecToTick(3), 300);
  EXPECT_EQ(VOS_MsToTick(59), 5);
  // 500,000,000 ticks of 10 ms are 5,000,000,000 ms, which does not fit in 32 bits.
  EXPECT_EQ(VOS_TickToMs(500'000'000), kNoTimeSpan);
}

}  // namespace
}  // namespace yrn
