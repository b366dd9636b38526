// The TCP settings that the stack's commands change, as the Linux kernel sees their effect.

#include <gmock/gmock.h>

#include "net/socket/errors.h"
#include "net/tcp/connection.h"
#include "net/tcp/header.h"
#include "net/tcp/stack_stream.h"
#include "support/library/os_fixture.h"
#include "support/process.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace test;

void change_settings(int16_t keep_interval, uint32_t space) {
  const GlobalSection section;
  g_tcp->settings.keep_interval = keep_interval;
  g_tcp->settings.send_space = g_tcp->settings.receive_space = space;
}

// A connection is offered no more than its buffer, and no more than a few segments until its
// program has read: a buffer of 4 KB is smaller than both.
TEST(TcpSettingsWithKernel, TheNextSynOffersTheWindowOfFourKilobytes) {
  const KernelPeer kernel;
  change_settings(150, 4096);
  Process capture("tcpdump -i tun0 -n -S -l 'tcp[tcpflags] == tcp-syn' 2>&1");
  ASSERT_TRUE(
      eventually([&] { return capture.output().find("listening on") != std::string::npos; }));
  run_in_task([] {
    const Fd listener = listen_tcp();
    const int32_t fd = open_stream();
    ASSERT_EQ(connect_to_peer(fd, local_port(listener)), 0);
    SOCK_Close(fd);
  });
  ASSERT_TRUE(eventually([&] { return capture.output().find("Flags [S]") != std::string::npos; }));
  EXPECT_THAT(capture.output(), testing::ContainsRegex("Flags \\[S\\], seq [0-9]+, win 4096,"));
}

TEST(TcpSettingsWithKernel, ASynTimeoutOfTenSecondsEndsAConnectWhoseSynsAreLost) {
  KernelPeer kernel(Pace::kHurried);
  std::atomic<int> syns = 0;
  kernel.lose_if([&](Way way, View packet) {
    const bool syn = way == Way::kToKernel && (packet[33] & kSyn) != 0;
    if (syn) ++syns;
    return syn;
  });
  change_settings(20, 65536);  // 10 s in ticks of 500 ms
  run_in_task([] {
    const uint32_t start = snapshot(g_tcp->now);
    const int32_t fd = open_stream();
    EXPECT_EQ(connect_to_peer(fd, 7), kETimedOut);
    const uint32_t ticks = snapshot(g_tcp->now) - start;
    EXPECT_GE(ticks, 20U);
    EXPECT_LE(ticks, 21U);
    SOCK_Close(fd);
  });
  kernel.lose_if(nullptr);
  EXPECT_GE(syns, 2);
}

}  // namespace
}  // namespace yrn
