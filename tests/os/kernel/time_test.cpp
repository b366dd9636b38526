#include "os/kernel/time.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <ctime>

#include "host/parker.h"
#include "os/system_time.h"
#include "os/time_zone.h"
#include "support/library/services.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;

TEST(RouterTime, TheTimeSinceStartKeepsRisingPast32Bits) {
  ASSERT_TRUE(test::start_services());
  constexpr uint64_t kJumpMs = (uint64_t{1} << 32) + 430'000;
  advance_monotonic_clock(std::chrono::milliseconds(kJumpMs));
  const uint64_t before = VOS_Tm_MsecSinceStart();
  uint32_t seconds = 0;
  uint32_t microseconds = 0;
  VOS_Tm_GetUptime(seconds, microseconds);
  const uint64_t uptime_ms = uint64_t{seconds} * 1000 + microseconds / 1000;

  EXPECT_GE(before, kJumpMs);
  EXPECT_GE(uptime_ms, before);
  EXPECT_LE(uptime_ms, VOS_Tm_MsecSinceStart());
  EXPECT_GE(VOS_Tm_GetElapsed(), kJumpMs * 10'000);
}

TEST(RouterTime, EveryFormOfNowIsLocalTimeCountedAsUtc) {
  constexpr time_t kZoneOffset = 8 * 3600;
  setenv("TZ", "EAST-8", 1);
  tzset();
  const auto local_now = [] {
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) + kZoneOffset;
  };

  const time_t before = local_now();
  uint32_t seconds = 0;
  uint32_t date = 0;
  uint32_t time = 0;
  uint32_t milliseconds = 0;
  uint32_t weekday = 0;
  ASSERT_EQ(VOS_Tm_NowSecs(seconds), 0U);
  ASSERT_EQ(VOS_Tm_GetPacked(date, time, milliseconds), 0U);
  ASSERT_EQ(VOS_Tm_GetWeekday(weekday), 0U);
  const time_t after = local_now();

  uint32_t from_packed = 0;
  ASSERT_EQ(VOS_Tm_ToSecs(std::bit_cast<VOS_TM_DATE_S>(date), std::bit_cast<VOS_TM_TIME_S>(time),
                          from_packed),
            0U);
  EXPECT_TRUE(before <= seconds && seconds <= from_packed && from_packed <= after);
  EXPECT_TRUE(weekday == std::gmtime(&before)->tm_wday + 0U ||
              weekday == std::gmtime(&after)->tm_wday + 0U);
}

TEST(RouterTime, ConvertsTheRouterForms) {
  VOS_TM_DATE_S date{17, 5, 2024};
  VOS_TM_TIME_S time{10, 9, 20};
  uint32_t seconds = 1;
  EXPECT_EQ(VOS_Tm_ToSecs({31, 12, 1969}, time, seconds), kDateInvalid);
  EXPECT_EQ(seconds, 0U);

  VOS_SetTimeZoneInfo({.zone_name = {"EAST"}, .zone_offset = 8 * 3600});
  VOS_Tm_UtcToLocal(date, time);
  EXPECT_EQ(std::bit_cast<uint32_t>(date), 0x07E80512U);
  EXPECT_EQ(std::bit_cast<uint32_t>(time), 0x0004090AU);
  VOS_Tm_LocalToUtc(date, time);
  EXPECT_EQ(VOS_Tm_ToSecs(date, time, seconds), 0U);
  EXPECT_EQ(seconds, 1715976550U);
}

TEST(RouterTime, TheShortDivisionLeavesWhatItsQuotientCannotHold) {
  uint64_t value = 0x5'0000'0007;
  EXPECT_EQ(VOS_Tm_Div64(value, 0x1'0000'0000), 5);
  EXPECT_EQ(value, 7U);
  value = 0x30000;
  EXPECT_EQ(VOS_Tm_Div64(value, 2), 0xFFFF);
  EXPECT_EQ(value, 0x10002U);
}

TEST(RouterTime, TheTickCatchUpLosesNoFractionAndAdvancesTheDateBy16SecondsAtMost) {
  ASSERT_TRUE(test::start_services());
  EXPECT_EQ(kept_utc_time(), (VOS_SYS_TIME_S{2000, 4, 1, 23, 55, 0, 6}));
  advance_monotonic_clock(20s);
  uint64_t ticks = VOS_PdtTimeHook();
  EXPECT_EQ(kept_utc_time().second, 16);

  for (int i = 0; i < 1000; ++i) {
    advance_monotonic_clock(1500us);
    ticks += VOS_PdtTimeHook();
  }
  EXPECT_GE(ticks, 21'500U);
  EXPECT_LE(ticks, VOS_Tm_MsecSinceStart());
  EXPECT_GT(kept_utc_time().second, 16);
}

}  // namespace
}  // namespace yrn
