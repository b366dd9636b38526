// The log hosts' datagrams as the Linux kernel receives them on UDP port 514 and as tcpdump decodes
// them, sent over the library's stack from a VOS task.

#include <poll.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/info_center/info_center.h"
#include "datagrams.h"
#include "log/channels.h"
#include "log/info_task.h"
#include "log/log_hosts.h"
#include "net/route/table.h"
#include "support/library/os_fixture.h"
#include "support/library/stack.h"
#include "support/network.h"
#include "support/process.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kErrorItem = 0x3921005;  // a log item of the socket module
constexpr uint8_t kError = 4;
constexpr uint32_t kLocal3 = 152;

// Nothing more within a short look.
bool quiet(const Fd& socket) {
  pollfd wanted{socket.get(), POLLIN, 0};
  return poll(&wanted, 1, 200) == 0;
}

void send_item(const char* text) {
  run_in_task([&] { IC_SendToLogHosts(kErrorItem, "SOCKET", 0, kError, "SOCKERR", "中文", text); });
}

class LogHosts : public testing::Test {
 protected:
  LogHosts() {
    info_system_name.set([] { return std::string("Brennix"); });
    EXPECT_EQ(IC_MaskInit(), 0);
    IC_LogHostInit();
    IC_MakeRestartInfo();
  }
  ~LogHosts() override { info_system_name.set(nullptr); }

  const KernelPeer peer;
  const Fd collector = bind_udp(kSyslogPort);
};

TEST_F(LogHosts, RestartLinesComeFirstThenTheItemDecodedAsSyslog) {
  Process tcpdump("tcpdump -vv -n -l -i any udp port 514");
  ASSERT_TRUE(
      eventually([&] { return tcpdump.output().find("listening on") != std::string::npos; }, 10s));
  ASSERT_EQ(IC_AddLogHost(kPeerAddress, false, 0, true, kLocal3, false, 0), 0U);

  send_item("first\r\nline");
  const std::vector<std::string> first = receive(collector, 3);
  ASSERT_EQ(first.size(), 3U);
  for (size_t restart = 0; restart < 2; ++restart) {
    EXPECT_TRUE(first[restart].starts_with("<158>")) << first[restart];
    EXPECT_NE(first[restart].find(" Brennix IC/7/SYS_RESTART:\r\nSystem restarted --\r\n"),
              std::string::npos)
        << first[restart];
  }
  EXPECT_TRUE(first[2].starts_with("<155>")) << first[2];
  EXPECT_TRUE(first[2].ends_with(" Brennix SOCKET/4/SOCKERR:first\r\nline")) << first[2];
  EXPECT_EQ(log_host_restarts_sent(), 1U);

  // Later items come alone; other systems get their line ends as LF.
  set_log_host_type(LogHostType::kLinux);
  send_item("second\r\nline\r\n");
  const std::vector<std::string> second = receive(collector, 1);
  ASSERT_EQ(second.size(), 1U);
  EXPECT_TRUE(second[0].ends_with(":second \nline \n")) << second[0];
  EXPECT_TRUE(quiet(collector));

  ASSERT_TRUE(eventually(
      [&] {
        return tcpdump.output().find("Facility local3 (19), Severity error (3)") !=
               std::string::npos;
      },
      10s))
      << tcpdump.output();
}

TEST_F(LogHosts, AfterThreeMinutesNoRestartLineAndTheChannelFilters) {
  advance_clock(3min);
  ASSERT_EQ(IC_AddLogHost(kPeerAddress, false, 0, false, 0, false, 0), 0U);
  send_item("late");
  const std::vector<std::string> late = receive(collector, 1);
  ASSERT_EQ(late.size(), 1U);
  EXPECT_TRUE(late[0].starts_with("<187>")) << late[0];  // local7, error
  EXPECT_TRUE(quiet(collector));
  EXPECT_EQ(log_host_restarts_sent(), 0U);

  // The log-host channel lets log items through up to level 7 alone.
  run_in_task([] { IC_SendToLogHosts(kErrorItem, "SOCKET", 0, 8, "SOCKDBG", "", "eight"); });
  EXPECT_TRUE(quiet(collector));
  // Another board's items say which.
  run_in_task([] { IC_SendToLogHosts(kErrorItem, "SOCKET", 3, kError, "SOCKERR", "", "slot"); });
  const std::vector<std::string> other = receive(collector, 1);
  ASSERT_EQ(other.size(), 1U);
  EXPECT_TRUE(other[0].ends_with(" Brennix SOCKET/4/SOCKERR:Slot=3;slot")) << other[0];
}

// Level 0 passes every channel's filter but makes no syslog priority: such items send nothing,
// not even the restart lines.
TEST_F(LogHosts, AnItemOfALevelOutsideOneToEightSendsNothing) {
  ASSERT_EQ(IC_AddLogHost(kPeerAddress, false, 0, false, 0, false, 0), 0U);
  for (const uint8_t level : {0, 9, 255}) {
    run_in_task([level] { IC_SendToLogHosts(kErrorItem, "SOCKET", 0, level, "SOCKERR", "", "x"); });
  }
  EXPECT_TRUE(quiet(collector));
  EXPECT_EQ(log_host_restarts_sent(), 0U);
  advance_clock(3min);
  run_in_task([] { IC_SendToLogHosts(kErrorItem, "SOCKET", 0, 0, "SOCKERR", "", "zero"); });
  send_item("one");
  const std::vector<std::string> sent = receive(collector, 1);
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_TRUE(sent[0].starts_with("<187>")) << sent[0];
  EXPECT_TRUE(quiet(collector));
}

TEST_F(LogHosts, ABuiltTableWithoutRouteGetsOneRestartLineAndNoItem) {
  ASSERT_EQ(RT_Init(), 0);
  ASSERT_EQ(IC_AddLogHost(kPeerAddress, false, 0, false, 0, false, 0), 0U);
  send_item("unrouted");
  const std::vector<std::string> sent = receive(collector, 1);
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_TRUE(quiet(collector));
  EXPECT_NE(sent[0].find("IC/7/SYS_RESTART:"), std::string::npos) << sent[0];
  EXPECT_EQ(log_host_restarts_sent(), 0U);
}

}  // namespace
}  // namespace yrn::test
