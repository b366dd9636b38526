/*
 * Feeds task switches with made-up times to the usage history and checks the busy share it works
 * out.
 */
#include "os/kernel/cpu_usage.h"

#include <gtest/gtest.h>

namespace yrn {
namespace {

constexpr TaskId kIdle = 1;
constexpr TaskId kBusy = 2;

void idle(CpuUsageHistory& history, uint64_t from_ms, uint64_t until_ms) {
  history.VOS_CpuUsageSwitchHook(kBusy, kIdle, from_ms);
  history.VOS_CpuUsageSwitchHook(kIdle, kBusy, until_ms);
}

TEST(CpuUsage, CountsTheWholeSecondsOfItsWindow) {
  CpuUsageHistory history(kIdle);
  EXPECT_EQ(history.busy_percent(5, {0, 100}), 0U) << "no whole second yet";
  idle(history, 200, 700);
  EXPECT_EQ(history.busy_percent(5, {1, 0}), 50U);
  idle(history, 1500, 4250);
  // Idle for 500 and 2750 of 5000 ms is 65 percent, which leaves 35 busy.
  EXPECT_EQ(history.busy_percent(5, {5, 0}), 35U);
  EXPECT_EQ(history.busy_percent(5, {10, 0}), 100U);
  // Only 10 s have passed, so 3250 ms of 10000 are idle.
  EXPECT_EQ(history.busy_percent(60, {10, 0}), 68U);
}

TEST(CpuUsage, ForgetsWhatIsFiveMinutesOldOrLiesAheadOfTheClock) {
  CpuUsageHistory history(kIdle);
  idle(history, 0, 602'000);
  EXPECT_EQ(history.busy_percent(5, {602, 0}), 0U);
  EXPECT_EQ(history.busy_percent(300, {752, 0}), 51U);
  // The clock goes back by two seconds here.
  idle(history, 600'000, 600'000);
  EXPECT_EQ(history.busy_percent(300, {600, 0}), 100U);
}

}  // namespace
}  // namespace yrn
