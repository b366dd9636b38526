// The interface commands typed by real telnet clients in the test gateway's network, through the
// tunnel, with the whole environment started: one session deletes the interface in whose view a
// second one stands, and one whose client stops reading stalls in a command's warning while the
// stack goes on carrying everyone else's traffic.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "console/config_file/sections.h"
#include "console/interface/info_center_interfaces.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/terminal/session.h"
#include "console/terminal/session_access.h"
#include "console/vty/received_text.h"
#include "console/vty/server.h"
#include "log/debug_switches.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "net/socket/buffer.h"
#include "net/socket/calls.h"
#include "net/socket/descriptors.h"
#include "net/socket/pcb.h"
#include "net/socket/socket.h"
#include "net/tcp/connection.h"
#include "os/global_section.h"
#include "startup/console.h"
#include "support/client/client.h"
#include "support/gateway/gateway.h"
#include "support/library/os_fixture.h"
#include "support/library/stack.h"
#include "support/network.h"
#include "support/terminal.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

class InterfacesOverTelnet : public testing::Test {
 protected:
  InterfacesOverTelnet() {
    EXPECT_TRUE(client.log_in(Client::login_info(gateway.port())));
    EXPECT_EQ(start_console(), 0U);
    {
      const std::lock_guard lock(console_mutex());
      for (uint32_t index = kLineFirstVty; index < kLineFirstVty + 2; ++index) {
        LINE_GetLine(index)->ulLoginMode = kLoginNone;
        LINE_GetLine(index)->ulPrivilege = 3;  // the interface commands are system-view ones
      }
    }
    EXPECT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
    EXPECT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 1; }));
  }

  std::unique_ptr<Terminal> telnet() const {
    return gateway.network().run([] {
      return std::make_unique<Terminal>(std::vector<std::string>{"telnet", "10.77.0.100", "23"});
    });
  }

  // Types a line and waits for what it must show after the point where the screen stood.
  static void type(Terminal& far, std::string_view line, std::string_view awaited) {
    const size_t before = far.screen().size();
    far.type(std::string(line) + "\r");
    ASSERT_TRUE(far.await(std::string(awaited), before)) << line << "\n" << far.screen();
  }

  Client client;
  Gateway gateway;
};

TEST_F(InterfacesOverTelnet, OneSessionDeletesTheInterfaceInWhoseViewAnotherStands) {
  const std::unique_ptr<Terminal> first = telnet();
  ASSERT_TRUE(first->await(">")) << first->screen();
  const std::unique_ptr<Terminal> second = telnet();
  ASSERT_TRUE(second->await(">")) << second->screen();
  type(*first, "system-view", "[Brennix]");
  type(*first, "interface loopback5", "[Brennix-LoopBack5]");
  uint32_t index = 0;
  {
    const GlobalSection hold;
    const IFNET_S* loopback = IF_GetIfByName("LoopBack5");
    ASSERT_NE(loopback, nullptr);
    index = loopback->if_ulIfIndex;
  }
  type(*first, "description x", "[Brennix-LoopBack5]");
  // Neither the MTU nor shutdown is a loopback's command.
  type(*first, "mtu 1000", "Unrecognized command");
  type(*first, "shutdown", "Unrecognized command");
  type(*first, "display this", "\r\n description x");
  type(*first, "display interface loopback5",
       "\r\nLoopBack5 current state : UP   \r\nLine protocol current state :UP (spoofing)\r\n"
       "Description : x \r\nThe Maximum Transmit Unit is 1500 bytes\r\n");

  type(*second, "system-view", "[Brennix]");
  type(*second, "interface loopback5", "[Brennix-LoopBack5]");
  type(*first, "undo interface loopback5", "[Brennix]");
  // The second session was moved back to the system view: its next prompt says so.
  type(*second, "", "[Brennix]");
  {
    const GlobalSection hold;
    EXPECT_EQ(IF_GetIfByName("LoopBack5"), nullptr);
    EXPECT_EQ(IF_GetIfByIndex(index), nullptr);
  }
  first->type("quit\rquit\r");
  second->type("quit\rquit\r");
  EXPECT_TRUE(first->await_exit()) << first->screen();
  EXPECT_TRUE(second->await_exit()) << second->screen();
}

void show_interface_switches(std::string& text, uint32_t /*size*/, uint32_t /*if_index*/,
                             uintptr_t& continuation, uint32_t if_flag) {
  continuation = 0;
  if (if_flag != 0) text = "\r\n  TESTIF debugging is on";
}

TEST_F(InterfacesOverTelnet, TheLogHostSourceAndTheDebuggingDisplayTakeTheInterface) {
  IF_SELECT_TYPE_S selection;
  selection.ulMode = 0x40;
  ASSERT_EQ(IC_RegDebugSwitch(
                0x990000, "TESTIF", &selection, [] {}, [] {}, show_interface_switches),
            0U);
  const std::unique_ptr<Terminal> far = telnet();
  ASSERT_TRUE(far->await(">")) << far->screen();
  type(*far, "display debugging interface LoopBack5", "% Wrong parameter");
  type(*far, "system-view", "[Brennix]");
  type(*far, "interface loopback5", "[Brennix-LoopBack5]");
  type(*far, "quit", "[Brennix]");
  type(*far, "info-center loghost source LoopBack5",
       "\r\n   Note: the interface has no IP address now. Please give an IP address later. ");
  EXPECT_EQ(IC_GetLogHostSource(), "LoopBack5");
  type(*far, "display debugging interface LoopBack5", "\r\n  TESTIF debugging is on");
  type(*far, "display debugging testif interface loopback 5", "\r\n  TESTIF debugging is on");

  far->type("quit\rquit\r");
  EXPECT_TRUE(far->await_exit()) << far->screen();
}

// What vty 0's connection still takes: the room in the stack's send buffer, and whether the client
// has shut its window. Once it has, a write that does not fit waits until the client reads.
struct Room {
  int32_t space = 0;
  bool window_shut = false;
};

Room room_of_first_vty() {
  const std::shared_ptr<VTYDRV> driver = line_vty_driver(kLineFirstVty);
  if (!driver) return {};
  const GlobalSection section;
  SOCK_TCB_S* table = SOCK_FindTaskTable(vty_task_id());
  if (table == nullptr || !table->in_use(driver->lSocket)) return {};
  const SOCKET_S* socket = table->entry(driver->lSocket).pstSocket;
  if (socket == nullptr || socket->so_pPcb == nullptr || socket->so_pPcb->inp_pPpcb == nullptr) {
    return {};
  }
  return {SB_Space(socket->so_stSnd), socket->so_pPcb->inp_pPpcb->ulSndWnd == 0};
}

// Writes to vty 0 from another task, which never waits for room, until the connection takes no
// byte more. A window too small for a full segment is kept back until the persist timer forces it
// out, and only then does the client shut its window.
bool fill_first_vty() {
  constexpr int kWritesPerLook = 1000;
  bool full = false;
  run_in_task([&] {
    full = eventually([] {
      Room room = room_of_first_vty();
      for (int i = 0; i < kWritesPerLook && room.space > 0; ++i, room = room_of_first_vty()) {
        EXEC_OutString(kLineFirstVty, std::string(std::min(room.space, 1000), '.'));
      }
      return room.space <= 0 && room.window_shut;
    });
  });
  return full;
}

// A client that has stopped reading must not stall the stack: the session waits in its write, and
// the others' traffic goes on meanwhile. The warning of a description that is too long comes
// first after the typed line's Enter, which has no echo, so a connection filled to the brim
// before the Enter holds the session in that very write.
TEST_F(InterfacesOverTelnet, AClientThatStopsReadingDuringAWarningStallsOnlyItsOwnSession) {
  constexpr uint32_t kIdleSeconds = 20;  // ends the stall if nothing else does
  {
    const std::lock_guard lock(console_mutex());
    Line& line = *LINE_GetLine(kLineFirstVty);
    line.ulIdleMinutes = 0;
    line.ulIdleSeconds = kIdleSeconds;
  }
  const auto connect = [this] {
    return gateway.network().run([] { return connect_tcp(kFirstClientAddress, 23); });
  };
  const Fd stalled = connect();
  ASSERT_TRUE(stalled);
  ASSERT_NE(receive_until(stalled, ">").find(">"), std::string::npos);
  const Fd typist = connect();  // on vty 1
  ASSERT_TRUE(typist);
  ASSERT_NE(receive_until(typist, ">").find(">"), std::string::npos);
  for (const auto& [line, prompt] : {std::pair{"system-view\r", "[Brennix]"},
                                     std::pair{"interface loopback5\r", "[Brennix-LoopBack5]"}}) {
    ASSERT_TRUE(send_all(stalled, to_bytes(line)));
    ASSERT_NE(receive_until(stalled, prompt).find(prompt), std::string::npos) << line;
  }
  const std::string description = std::string(64, 'd') + "-tail";
  ASSERT_TRUE(send_all(stalled, to_bytes("description " + description)));
  ASSERT_NE(receive_until(stalled, "-tail").find("-tail"), std::string::npos) << "the echo";

  // From here on the client reads nothing until the others have been served.
  ASSERT_TRUE(fill_first_vty());
  const std::shared_ptr<ExecSession> session = line_session(kLineFirstVty);
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(send_all(stalled, to_bytes("\r")));
  ASSERT_TRUE(eventually([&] { return exec_ring_waiting(*session) == 0; }));
  wait_until_asleep(session->ulTaskId.load());

  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(send_all(typist, to_bytes("q")));
  EXPECT_NE(receive_until(typist, "q").find('q'), std::string::npos) << "the other session's echo";
  const double echo_seconds = seconds_since(start);
  start = std::chrono::steady_clock::now();
  constexpr uint16_t kOtherPort = 7002;
  const Fd listener = gateway.network().run([] { return listen_tcp(kOtherPort); });
  run_in_task([] {
    const int32_t fd = SOCK_Socket(kAfInet, kSockStream, 0);
    const SockAddrIn peer = stack_endpoint(kPrivateHost, kOtherPort);
    EXPECT_EQ(SOCK_Connect(fd, &peer, kSockAddrInLength), 0);
    EXPECT_EQ(SOCK_Send(fd, "other traffic", 13, 0), 13);
    SOCK_Close(fd);
  });
  const Fd other = accept_tcp(listener);
  ASSERT_TRUE(other);
  EXPECT_EQ(text_of(receive_up_to(other, 13)), "other traffic")
      << "a connection through the tunnel";
  std::cout << "during the stall: the other session's echo " << echo_seconds
            << " s, a connection through the tunnel " << seconds_since(start) << " s\n";
  EXPECT_EQ(line_session(kLineFirstVty).get(), session.get())
      << "the stall has outlasted the others' traffic";

  // Reading again, the client gets the warning and the prompt.
  const std::string rest = receive_until(stalled, "LoopBack5]");
  const size_t warning =
      rest.find("\r\nInterface description exceed 64 characters, using pre_64 characters");
  EXPECT_NE(warning, std::string::npos)
      << rest.substr(rest.size() - std::min<size_t>(rest.size(), 200));
  EXPECT_NE(rest.find("LoopBack5]", warning), std::string::npos);
  {
    const GlobalSection hold;
    const IFNET_S* loopback = IF_GetIfByName("LoopBack5");
    ASSERT_NE(loopback, nullptr);
    EXPECT_EQ(loopback->if_szDescript.data(), description.substr(0, 64));
  }
  ASSERT_TRUE(send_all(stalled, to_bytes("quit\rquit\rquit\r")));
  ASSERT_TRUE(send_all(typist, to_bytes("\rquit\r")));
  receive_up_to(stalled);
  receive_up_to(typist);
}

}  // namespace
}  // namespace yrn::test
