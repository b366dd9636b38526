#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <yrn/diagnostics.h>

#include <atomic>

#include "base/bytes.h"
#include "support/client/client.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"
#include "traffic/summary.h"

namespace yrn {
namespace {

using DiagTask = test::TunnelTest;

TEST_F(DiagTask, TheSummaryIsLoggedPeriodically) {
  ASSERT_TRUE(log_in());
  for (size_t lines = 1; lines <= 2; ++lines) {
    test::advance_clock(std::chrono::milliseconds(kSummaryPeriodMs));
    EXPECT_TRUE(client.await_log("in 20s;", lines));
  }
}

TEST_F(DiagTask, AProbeThatCannotBeSentEndsTheTraceroute) {
  static std::string reported;
  static std::optional<test::FailingAllocations> no_memory;
  static std::atomic<bool> ended;
  const auto starve_the_first_probe = [](const char* text) {
    no_memory.reset();
    if (reported.empty()) no_memory.emplace(0, 100);
    reported += text;
    ended = reported.find("Tracert") != std::string::npos;
    return 0U;
  };
  ASSERT_TRUE(log_in());
  ASSERT_EQ(YRN_API_Traceroute(swap32(test::kPrivateHost), starve_the_first_probe), 0U);
  ASSERT_TRUE(test::eventually([] { return ended.load(); }));
  EXPECT_EQ(reported, "\n1    Destination unreachable!\nTracert failed!\n");
}

TEST_F(DiagTask, ATracerouteThatNobodyAnswersEndsAfterTwentyHops) {
  static std::string reported;
  static std::atomic<bool> ended;
  const auto record = [](const char* text) {
    reported += text;
    ended = reported.find("Tracert") != std::string::npos;
    return 0U;
  };
  ASSERT_TRUE(log_in());
  ASSERT_EQ(YRN_API_Traceroute(inet_addr("10.99.0.1"), record), 0U);
  ASSERT_TRUE(test::eventually([] {
    test::advance_clock(std::chrono::seconds(1));
    return ended.load();
  }));

  std::string hops;
  for (int hop = 1; hop <= 20; ++hop) {
    hops += "\n" + std::to_string(hop) + "    *    *    *    Request time out.\n";
  }
  EXPECT_EQ(reported, hops + "Tracert complete!\n");
}

}  // namespace
}  // namespace yrn
