// The stack's displays against what the Linux kernel, on the far side of a TUN device, shows of
// the same connection, and the static host table in use.

#include "console/stack/displays.h"

#include <gmock/gmock.h>
#include <yrn/environment.h>

#include <regex>
#include <string>

#include "../../net/tcp/stack_stream.h"
#include "console/info_center/info_center.h"
#include "log/debug_switches.h"
#include "net/socket/host_table.h"
#include "net/socket/kit.h"
#include "net/tcp/statistics.h"
#include "net/udp/udp.h"
#include "os/debug_log.h"
#include "support/library/debug_sink.h"
#include "support/library/os_fixture.h"
#include "support/process.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

using testing::HasSubstr;

constexpr uint32_t kTerminal = 3;

// The display output, which reaches the debug sink on a terminal without session.
class DisplayOutput {
 public:
  std::string take() const {
    std::string text;
    for (const std::string& piece : sink_.taken()) text += piece;
    return text;
  }

 private:
  DebugSinkRecorder sink_;
};

std::string first_match(const std::string& text, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(pattern))) return {};
  return match[1];
}

TEST(StackDisplays, AgreeWithTheKernelOnAConnectionAndItsSyns) {
  const KernelPeer kernel;
  Process capture("tcpdump -i tun0 -n -S -l 'tcp[tcpflags] & tcp-syn != 0' 2>&1");
  ASSERT_TRUE(
      eventually([&] { return capture.output().find("listening on") != std::string::npos; }));
  const DisplayOutput display;
  run_in_task([&] {
    const Fd listener = listen_tcp();
    const uint16_t port = local_port(listener);
    const int32_t fd = open_stream();
    ASSERT_EQ(connect_to_peer(fd, port), 0);
    const Fd far = accept_tcp(listener);
    ASSERT_TRUE(far);

    display.take();
    TCP_ShowStatus(kTerminal);
    const std::string status = display.take();
    const std::string ss = must_run("ss -tn state established");
    const std::string local = first_match(status, R"(\r\n([0-9a-f]{8})  10\.9\.0\.2:)");
    ASSERT_FALSE(local.empty()) << status;
    const std::string stack_end = first_match(status, R"(  (10\.9\.0\.2:[0-9]+) +10\.9\.0\.1:)");
    const std::string kernel_end =
        first_match(status, R"(10\.9\.0\.2:[0-9]+ +(10\.9\.0\.1:[0-9]+) +Established)");
    EXPECT_EQ(kernel_end, "10.9.0.1:" + std::to_string(port)) << status;
    // The kernel names the same two ends, the other way round.
    EXPECT_THAT(ss, testing::ContainsRegex(kernel_end + " +" + stack_end)) << ss << status;

    TCP_ShowTcpcb(static_cast<uint32_t>(std::stoul(local, nullptr, 16)), kTerminal);
    const std::string tcpcb = display.take();
    EXPECT_THAT(tcpcb, HasSubstr("Connection state: Established"));
    const std::string iss = first_match(tcpcb, R"(iss: ([0-9]+))");
    const std::string irs = first_match(tcpcb, R"(irs: ([0-9]+))");
    ASSERT_TRUE(eventually([&] { return capture.output().find("[S.]") != std::string::npos; }));
    const std::string dump = capture.output();
    EXPECT_EQ(first_match(
                  dump, R"(10\.9\.0\.2\.[0-9]+ > 10\.9\.0\.1\.[0-9]+: Flags \[S\], seq ([0-9]+))"),
              iss)
        << dump << tcpcb;
    EXPECT_EQ(
        first_match(dump,
                    R"(10\.9\.0\.1\.[0-9]+ > 10\.9\.0\.2\.[0-9]+: Flags \[S\.\], seq ([0-9]+))"),
        irs)
        << dump << tcpcb;

    // An address that is no control block is not found.
    TCP_ShowTcpcb(0x1234, kTerminal);
    EXPECT_EQ(display.take(), "");
    SOCK_Close(fd);
  });
}

int32_t udp_socket_on(uint16_t port) {
  const int32_t fd = SOCK_Socket(kAfInet, kSockDgram, 0);
  const SockAddrIn name = stack_endpoint(0, port);
  EXPECT_EQ(SOCK_Bind(fd, &name, sizeof name), 0);
  return fd;
}

// The walk stands on a cursor that a freed PCB moves on: closing the socket whose text is being
// written leaves the walk on the next one.
TEST(StackDisplays, ASocketListGoesOnPastAPcbFreedDuringTheWalk) {
  const ScriptedPeer peer;
  run_in_task([] {
    static int32_t doomed = 0;
    doomed = udp_socket_on(4001);
    const int32_t second = udp_socket_on(4002);
    const int32_t third = udp_socket_on(4003);
    static std::vector<std::string> texts;
    debug_log_sink().set([](std::string_view text) {
      texts.emplace_back(text);
      if (doomed != 0) {
        EXPECT_EQ(SOCK_Close(std::exchange(doomed, 0)), 0);
      }
    });
    EXPECT_EQ(SOCK_ShowPcbList(udp_state().pcbs, kTerminal), 0U);
    debug_log_sink().set(nullptr);
    ASSERT_EQ(texts.size(), 3U);
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_THAT(texts[i], HasSubstr("LA = 0.0.0.0:" + std::to_string(4001 + i) + ","));
    }
    SOCK_Close(second);
    SOCK_Close(third);
  });
}

TEST(StackDisplays, StatisticsShowTheirCountersAndAResetClearsThem) {
  start_os();
  const DisplayOutput display;
  {
    const GlobalSection section;
    g_stTcpStat = {};
    g_stTcpStat.ulRcvBadSum = 3;
    g_stTcpStat.ulRcvBadOff = 4;
    g_stTcpStat.ulRcvShort = 5;
    g_stTcpStat.ulClosed = 9;
    g_stTcpStat.ulDrops = 1;
    g_stTcpStat.ulConnDrops = 2;
    g_stTcpStat.ulMd5Permit = 7;
  }
  TCP_ShowStatistics(kTerminal);
  const std::string text = display.take();
  EXPECT_THAT(text, HasSubstr("     checksum error: 3, offset error: 4, short error: 5\r\n\r\n"));
  EXPECT_THAT(text, HasSubstr("Closed connections: 9 (dropped: 1, initiated dropped: 2)\r\n"));
  EXPECT_TRUE(text.ends_with("Packets permitted with MD5 authentication: 7\r\n"));
  TCP_ResetStatistics();
  EXPECT_EQ(snapshot(g_stTcpStat).ulClosed, 0U);
}

TEST(StaticHosts, NameTheKernelPeerForLookUpsAndConnections) {
  const KernelPeer kernel;
  const DisplayOutput display;
  EXPECT_EQ(IP_AddHost("web", "10.9.0.1"), kHostAdded);
  run_in_task([&] {
    const PoolPtr<HostRecord> host = SOCK_GetHostByName("web");
    ASSERT_TRUE(host);
    EXPECT_STREQ(host->address.data(), "10.9.0.1");

    const Fd listener = listen_tcp();
    const int32_t fd = open_stream();
    const SockAddrIn address =
        inet_address(SOCK_InetAddr(host->address.data()), swap16(local_port(listener)));
    EXPECT_EQ(SOCK_Connect(fd, &address, sizeof address), 0);
    EXPECT_TRUE(accept_tcp(listener));
    SOCK_Close(fd);
  });
  display.take();
  IP_ShowHosts(0, kTerminal);
  EXPECT_EQ(display.take(), "\r\nweb                  0          static 10.9.0.1");
  IP_ShowHosts(1, kTerminal);
  EXPECT_EQ(display.take(), "");
}

// "display debugging" reaches the stack's switches through the information center's registry, in
// which the environment puts them.
TEST(StackDisplays, DebuggingAllShowsTheStacksSwitchesThroughTheInformationCenter) {
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  const auto shown = [] {
    const DisplayOutput display;
    IC_DisplayModuleDebugging(kTerminal, 0);
    return display.take();
  };
  IC_DebugAllOn();
  const std::string on = shown();
  EXPECT_THAT(on,
              HasSubstr("\r\nTCP:\r\n  TCP packet debugging switch is on for any task any "
                        "socket\r\n  TCP event debugging switch is on for any task any socket"));
  EXPECT_THAT(on, HasSubstr("\r\nUDP:\r\n  UDP packet debugging switch is on for any task any "
                            "socket"));
  IC_DebugAllOff();
  const std::string off = shown();
  EXPECT_EQ(off.find("TCP"), std::string::npos);
  EXPECT_EQ(off.find("UDP"), std::string::npos);
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

}  // namespace
}  // namespace yrn::test
