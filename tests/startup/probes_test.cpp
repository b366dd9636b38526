#include "startup/probes.h"

#include <gtest/gtest.h>

#include <atomic>

#include "os/kernel/events.h"
#include "support/library/os_fixture.h"
#include "support/library/services.h"
#include "support/wait.h"

namespace yrn {
namespace {

TEST(Probes, ReachTheSockTask) {
  static std::atomic<uint32_t> seen{0};
  const auto watch = [] {
    join_start_chain([] { return true; });
    for (;;) seen |= wait_for_any_event(kEventProbe | kEventProbeRelayed);
  };
  ASSERT_TRUE(test::start_services({{Service::kSock, "SOCK", watch, nullptr}}));
  probe_sock_task();
  EXPECT_TRUE(test::eventually([] { return seen == kEventProbe; }));

  const test::TestTask relay(relay_events_to_sock_task);
  VOS_Ev_Write(relay.id(), 0x1);
  EXPECT_TRUE(test::eventually([] { return seen == (kEventProbe | kEventProbeRelayed); }));
}

TEST(Probes, ThePairSumCarriesRoundAndLeavesAnOddByteOut) {
  const uint8_t bytes[] = {0xFF, 0xFF, 0x12, 0x34, 0x56};
  EXPECT_EQ(inverted_pair_sum(bytes), ~0x1234U);
}

}  // namespace
}  // namespace yrn
