// The telnet server on the library's own stack, reached by the kernel's TCP through a TUN device:
// what a client receives first, how many are let in, what a real telnet client and the server
// settle on, and that connections come and go without leaving anything behind.

#include "console/vty/server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cli/builtin_commands.h"
#include "console/config_file/sections.h"
#include "console/plane/registry.h"
#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "console/terminal/session.h"
#include "net/socket/descriptors.h"
#include "os/global_section.h"
#include "os/memory/level.h"
#include "startup/console.h"
#include "support/library/stack.h"
#include "support/network.h"
#include "support/terminal.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr uint16_t kTelnetPort = 23;
const Bytes kOpening = {255, 251, 1, 255, 251, 1,  255, 251, 1,
                        255, 251, 3, 255, 253, 24, 255, 253, 31};

// The console as the starter leaves it, over a stack whose far side is the kernel.
class TelnetServer : public testing::Test {
 protected:
  TelnetServer() {
    // What the environment's start-up gives the console before the starter runs.
    EXPECT_EQ(CFG_PlaneInit(), 0U);
    EXPECT_EQ(CLI_CmdInit(), 0U);
    EXPECT_EQ(start_console(), 0U);
    // The line table, until the starter builds it.
    if (LINE_GetLine(kLineFirstVty) == nullptr) {
      EXPECT_EQ(LINE_Init(), 0U);
      EXPECT_EQ(EXEC_RegInfoDesc(), 0U);
    }
    for (uint32_t index = kLineFirstVty; index < kLineCount; ++index) {
      LINE_GetLine(index)->ulLoginMode = kLoginNone;
    }
    EXPECT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
    EXPECT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 1; }));
  }
  ~TelnetServer() override {
    stop_console();
    exec_stop_all_sessions();
  }

  static Fd connect() { return connect_tcp(kStackAddress, kTelnetPort); }

  KernelPeer peer_;
};

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST_F(TelnetServer, OpensWithItsNegotiationAndRefusesTheSixthClient) {
  std::vector<Fd> clients;
  for (int i = 0; i < 5; ++i) {
    clients.push_back(connect());
    ASSERT_TRUE(clients.back()) << i;
    EXPECT_EQ(receive_up_to(clients.back(), kOpening.size()), kOpening) << i;
  }
  const Fd sixth = connect();
  ASSERT_TRUE(sixth);
  EXPECT_EQ(text_of(receive_up_to(sixth)), kVtyAllUsed) << "and then the end of the stream";
  EXPECT_EQ(g_ulTelnetUserNum.load(), 5U);
  EXPECT_TRUE(eventually([] { return g_ulVtyUserNum.load() == 5; }));
}

TEST_F(TelnetServer, RealClientGivesItsTypeAndGetsAShell) {
  Terminal client({"telnet", "10.9.0.2", "23"});
  ASSERT_TRUE(client.await(">")) << client.screen();
  const std::shared_ptr<VTYDRV> driver = line_vty_driver(kLineFirstVty);
  ASSERT_NE(driver, nullptr);
  EXPECT_TRUE(eventually([&] { return std::string(driver->szLastTermType) == "XTERM"; }));
  client.type("display version\r");
  client.type("quit\r");
  EXPECT_TRUE(client.await_exit()) << client.screen();
  EXPECT_TRUE(eventually([] { return g_ulVtyUserNum.load() == 0; }));
}

}  // namespace
}  // namespace yrn::test
