// The stack's debugging: the filters, the SOCKET module's switch and its display, the socket text
// and the traces that the socket layer and UDP input write.

#include "net/socket/debug.h"

#include <gmock/gmock.h>
#include <yrn/environment.h>

#include "log/debug_switches.h"
#include "log/info_center.h"
#include "net/ip/header.h"
#include "net/socket/descriptors.h"
#include "net/socket/events.h"
#include "net/socket/pcb.h"
#include "net/udp/udp.h"
#include "os/debug_log.h"
#include "sockets.h"
#include "support/library/debug_sink.h"

namespace yrn {
namespace {

using namespace test;
using testing::HasSubstr;
using testing::IsEmpty;

// A check answers 0 when the pair is to be traced and 1 when it is not, so an empty filter answers
// 1.
TEST(DebugFilters, TakeFivePairsOnceEachAndMatchTheTaskExactly) {
  SOCK_DEBUG_FILTER_S filter;
  EXPECT_EQ(SOCK_DebugFilterCheck(filter, kAnyTask, kAnySocket), 1U);  // empty: nothing traced
  for (uint32_t socket = 1; socket <= 5; ++socket) {
    EXPECT_EQ(SOCK_DebugFilter(kFilterAdd, filter, 5, socket), kFilterAdded);
  }
  // The filter is full by now, yet a known pair is still reported as present; the search for a
  // duplicate comes before the test for room.
  EXPECT_EQ(SOCK_DebugFilter(kFilterAdd, filter, 5, 3), kFilterHasPair);
  EXPECT_EQ(SOCK_DebugFilter(kFilterAdd, filter, 6, 7), kFilterFull);
  EXPECT_EQ(filter.count, 5U);
  // An operation code that is not known must leave the filter as it was.
  EXPECT_EQ(SOCK_DebugFilter(3, filter, 6, 7), kFilterUnknownOperation);

  // Both halves must match: 5/3 is in the filter, 6/3 has the wrong task and 5/7 the wrong socket.
  // kAnyTask is a wildcard when stored, but as the task asked about it does not match the stored
  // task 5.
  const struct {
    uint32_t task;
    uint32_t socket;
    uint32_t answer;
  } checks[] = {{5, 3, 0}, {6, 3, 1}, {5, 7, 1}, {kAnyTask, 3, 1}};
  for (const auto& check : checks) {
    EXPECT_EQ(SOCK_DebugFilterCheck(filter, check.task, check.socket), check.answer)
        << check.task << "/" << check.socket;
  }

  // Emptying ignores the pair it names.
  EXPECT_EQ(SOCK_DebugFilter(kFilterEmpty, filter, 99, 99), kFilterEmptied);
  EXPECT_EQ(filter.count, 0U);
  // Stored as a pair, the two wildcards match an arbitrary task and socket, here 6/1234.
  EXPECT_EQ(SOCK_DebugFilter(kFilterAdd, filter, kAnyTask, kAnySocket), kFilterAdded);
  EXPECT_EQ(SOCK_DebugFilterCheck(filter, 6, 1234), 0U);
}

// Runs the display from its beginning, with a zero continuation and room for 1024 characters, and
// returns what it wrote. A nonzero if_flag asks for the interface level.
std::string shown_state(uint32_t if_flag = 0) {
  std::string text;
  uintptr_t continuation = 0;
  SOCK_DebugShowState(text, 1024, 0, continuation, if_flag);
  return text;
}

TEST(SocketSwitch, AllOnShowsTheAnyPairsAndLeavesSocketDebuggingOff) {
  EXPECT_EQ(SOCK_DebugAllOn(), 0U);
  const std::string expected =
      "\r\nTCP:"
      "\r\n  TCP packet debugging switch is on for any task any socket"
      "\r\n  TCP event debugging switch is on for any task any socket"
      "\r\n  TCP md5 option detail debugging switch is on"
      "\r\nUDP:"
      "\r\n  UDP packet debugging switch is on for any task any socket";
  EXPECT_EQ(shown_state(), expected);
  EXPECT_THAT(shown_state(1), IsEmpty());  // nothing at interface level
  // Switching everything on covers TCP and UDP but leaves the tracing of socket calls off.
  EXPECT_FALSE(sock_debugging());
  // The any-pairs are in the filters already.
  EXPECT_EQ(SOCK_DebugAllOn(), 1U);

  EXPECT_EQ(SOCK_DebugAllOff(), 0U);
  EXPECT_THAT(shown_state(), IsEmpty());
  // Switching off empties the filters as well as clearing the flags; otherwise the old pairs would
  // come back with the next switch-on.
  EXPECT_EQ(g_stack_debug.g_stTcpPktDebugFilter.count, 0U);
}

TEST(SocketSwitch, ShowsEachPairAndTheTcpHeadingOnce) {
  StackDebug& debug = g_stack_debug;
  // The packet flag stays clear, so no line for packets may appear. Socket 0 is shown as a number,
  // as it is not the wildcard.
  debug.g_ulTcpDebugFlag = kTcpDebugEvents | kTcpDebugMd5;
  SOCK_DebugFilter(kFilterAdd, debug.g_stTcpEvtDebugFilter, 5, 7);
  SOCK_DebugFilter(kFilterAdd, debug.g_stTcpEvtDebugFilter, 9, 0);
  EXPECT_EQ(shown_state(),
            "\r\nTCP:"
            "\r\n  TCP event debugging switch is on for task 5 socket 7"
            "\r\n  TCP event debugging switch is on for task 9 socket 0"
            "\r\n  TCP md5 option detail debugging switch is on");
  // The debug state is global, so it is cleared here for the tests that follow.
  SOCK_DebugAllOff();
}

TEST(SocketSwitch, TheEnvironmentRegistersItForDebuggingAll) {
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  // The switches are copied out after the environment has started, and the SOCKET row is found by
  // its module id, so its place in the list does not matter.
  const std::vector<IcDebugSwitch> switches = debug_switches();
  const auto socket = std::find_if(switches.begin(), switches.end(), [](const IcDebugSwitch& row) {
    return row.module_id == 0x03920000;
  });
  ASSERT_NE(socket, switches.end());
  EXPECT_STREQ(socket->module_name.data(), "SOCKET");

  // Calls the display through the registered function pointer, which checks the registration and
  // not just the function behind it.
  const auto display = [&] {
    std::string text;
    uintptr_t continuation = 0;
    socket->display(text, 1024, 0, continuation, 0);
    return text;
  };
  // The general switch must reach this module through its registered row.
  IC_DebugAllOn();
  EXPECT_THAT(display(), HasSubstr("\r\nTCP:\r\n  TCP packet debugging switch is on for any task "
                                   "any socket\r\n  TCP event debugging switch is on for any "
                                   "task any socket"));
  EXPECT_THAT(display(), HasSubstr("\r\nUDP:"));
  IC_DebugAllOff();
  EXPECT_THAT(display(), IsEmpty());
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

// Adds the pair and sets the flag within one global section, so that a running task cannot see one
// without the other.
void debug_sockets_of(uint32_t task, uint32_t socket) {
  const GlobalSection section;
  SOCK_DebugFilter(kFilterAdd, g_stack_debug.g_stSockDebugFilter, task, socket);
  g_stack_debug.g_ulSockDebugFlag = 1;
}

STACK_TEST(SocketTraces, FollowTheFilterOfTheOwnerAndDescriptor) {
  const DebugSinkRecorder reported;
  const int32_t traced = tcp_socket();
  const int32_t other = tcp_socket();
  // Only one of the two sockets is in the filter. Both reads fail because neither socket is
  // connected, but a single line may be reported.
  debug_sockets_of(socket_caller(), static_cast<uint32_t>(traced));

  std::array<char, 4> buffer{};
  EXPECT_LT(SOCK_Read(traced, buffer.data(), buffer.size()), 0);
  EXPECT_LT(SOCK_Read(other, buffer.data(), buffer.size()), 0);
  const std::vector<std::string> lines = reported.taken();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_THAT(lines[0],
              testing::MatchesRegex("\r\n[0-9]+: task = [A-Za-z0-9]*\\([0-9]+\\), socketid = " +
                                    std::to_string(traced) +
                                    ",\r\nRead\\(\\) error!Error code = -[0-9]+\r\n"));

  // A socket says that it was made before it has its descriptor.
  debug_sockets_of(socket_caller(), 0);
  const int32_t made = tcp_socket();
  EXPECT_THAT(reported.taken(), testing::ElementsAre(testing::MatchesRegex(
                                    ".*socketid = 0,\r\nsocket 0x[0-9a-f]{8} created\r\n")));
  SOCK_DebugAllOff();
  for (const int32_t fd : {traced, other, made}) SOCK_Close(fd);
}

STACK_TEST(SocketText, NamesEveryOptionAndStateBitBeyondTheOldBuffer) {
  const int32_t fd = udp_socket_on(4000);
  std::string text;
  {
    const GlobalSection section;
    SOCKET_S* socket = nullptr;
    ASSERT_EQ(GetSock(socket_caller(), fd, socket), 0);
    // The real options and state are saved, because the made-up bits below would mislead later
    // calls on this socket, such as the close at the end.
    const uint32_t options = socket->so_ulOptions;
    const uint32_t state = socket->so_ulState;
    // Sets the 18 low option bits, and below it state bits 0 to 13 and 17 to 19, so that the text
    // has to name them all.
    socket->so_ulOptions = 0x3FFFF;
    socket->so_ulState = 0xE3FFF;
    socket->so_ulRcvDrops = 3;
    text = SOCK_FormatSocket(*socket);
    socket->so_ulOptions = options;
    socket->so_ulState = state;
    socket->so_ulRcvDrops = 0;
  }
  // The complete text is longer than 512 characters, and the checks on its end show that nothing
  // was cut off.
  EXPECT_GT(text.size(), 512U);
  EXPECT_THAT(text, HasSubstr("Proto = 17,\r\nLA = 0.0.0.0:4000, FA = 0.0.0.0:0,\r\n"));
  EXPECT_THAT(text, HasSubstr(" the socket dropped 3 packets for recv buff is full\r\n"));
  EXPECT_THAT(text, HasSubstr("socket option = SO_DEBUG SO_ACCEPTCONN"));
  EXPECT_THAT(text, HasSubstr(" SO_REUSEPORTSO_SENDDATAIF SO_UDPCHECKSUM"));
  EXPECT_THAT(text, HasSubstr(" SO_SETKEEPALIVE,\r\nsocket state = SS_NOFDREF SS_ISCONNECTED "));
  EXPECT_TRUE(text.ends_with("SS_ASYNWAKEUP SS_CONNECT\r\n")) << text;
  SOCK_Close(fd);
}

// Under the address sanitizer: the line of a datagram too short for its header reads nothing
// beyond what arrived.
STACK_TEST(UdpTraces, ADatagramShorterThanItsHeaderGivesOneLine) {
  g_stack_debug.g_ulUdpDebugFlag = 1;
  const uint32_t dropped = info_counts().dropped;
  const uint32_t short_ones = snapshot(udp_statistics()).ulRcvShort;
  // Five bytes cannot hold the 8-byte UDP header, so the packet is counted as short. The trace
  // line shows up as a dropped message.
  input_at_once(ip_packet(kIpProtocolUdp, Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(info_counts().dropped, dropped + 1);  // no INFO task takes it here
  EXPECT_EQ(snapshot(udp_statistics()).ulRcvShort, short_ones + 1);

  g_stack_debug.g_ulUdpDebugFlag = 0;
  // With the flag off the same packet must write no line, so the count stays at the one drop from
  // before.
  input_at_once(ip_packet(kIpProtocolUdp, Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(info_counts().dropped, dropped + 1);
}

}  // namespace
}  // namespace yrn
