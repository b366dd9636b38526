// The interface commands typed by real telnet clients in the test gateway's network, through the
// tunnel, with the whole environment started: one session deletes the interface in whose view a
// second one stands.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "console/config_file/sections.h"
#include "console/interface/info_center_interfaces.h"
#include "console/terminal/lines.h"
#include "console/terminal/session_access.h"
#include "console/vty/server.h"
#include "log/debug_switches.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "os/global_section.h"
#include "startup/console.h"
#include "support/client/client.h"
#include "support/gateway/gateway.h"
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

}  // namespace
}  // namespace yrn::test
