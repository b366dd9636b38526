// The console as the starter leaves it, over a stack whose far side is the kernel, with its VTY
// lines set up by the test before anyone connects.

#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string_view>

#include "console/cli/builtin_commands.h"
#include "console/config_file/sections.h"
#include "console/plane/registry.h"
#include "console/terminal/lines.h"
#include "console/terminal/session.h"
#include "console/vty/server.h"
#include "received_text.h"
#include "startup/console.h"
#include "support/library/stack.h"
#include "support/network.h"
#include "support/wait.h"
#include "telnet_streams.h"

namespace yrn::test {

// A VTY line that asks for the password, kept in the clear.
inline void ask_for_password(Line& line, std::string_view password) {
  line.ulLoginMode = kLoginPassword;
  password.copy(line.szPassword, sizeof line.szPassword - 1);
  line.ulPasswordEncrypt = 0;
}

class ConsoleOnStack : public testing::Test {
 protected:
  // What the environment's start-up gives the console before the starter runs. The starter builds
  // the line table; `set_up` then sees each VTY line under the console mutex, which the server
  // takes before it starts a line.
  explicit ConsoleOnStack(const std::function<void(Line&)>& set_up) {
    EXPECT_EQ(CFG_PlaneInit(), 0U);
    EXPECT_EQ(CLI_CmdInit(), 0U);
    EXPECT_EQ(start_console(), 0U);
    {
      const std::lock_guard lock(console_mutex());
      for (uint32_t index = kLineFirstVty; index < kLineCount; ++index) {
        set_up(*LINE_GetLine(index));
      }
    }
    EXPECT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
    EXPECT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 1; }));
  }
  ~ConsoleOnStack() override {
    stop_console();
    exec_stop_all_sessions();
  }

  static Fd connect() { return connect_tcp(kStackAddress, kTelnetPort); }

  KernelPeer peer_;
};

}  // namespace yrn::test
