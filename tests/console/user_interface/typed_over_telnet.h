// The started console over a stack whose far side is the kernel, and an operator's telnet session
// on port 23 from which the user-interface commands are typed, with their questions answered Y.
// The VTY lines log in without password at level 3; the test's thread types and reads.

#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <string_view>

#include "console/cli/builtin_commands.h"
#include "console/config_file/sections.h"
#include "console/plane/registry.h"
#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "console/terminal/session.h"
#include "console/user_interface/ranges.h"
#include "console/vty/server.h"
#include "os/global_section.h"
#include "startup/console.h"
#include "support/library/stack.h"
#include "support/network.h"
#include "support/wait.h"

namespace yrn::test {

inline constexpr uint16_t kTelnetPort = 23;

class TypedOverTelnet : public testing::Test {
 protected:
  TypedOverTelnet() {
    EXPECT_EQ(CFG_PlaneInit(), 0U);
    EXPECT_EQ(CLI_CmdInit(), 0U);
    EXPECT_EQ(start_console(), 0U);
    {
      const std::lock_guard lock(
          console_mutex());  // which the server takes before it starts a line
      for (uint32_t index = kLineFirstVty; index < kLineCount; ++index) {
        LINE_GetLine(index)->ulLoginMode = kLoginNone;
        LINE_GetLine(index)->ulPrivilege = 3;
      }
    }
    EXPECT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
    EXPECT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 1; }));
  }
  ~TypedOverTelnet() override {
    operator_ = Fd();
    stop_console();
    exec_stop_all_sessions();
  }

  // Opens the operator's session and enters the system view.
  void log_in() {
    show_order();
    operator_ = connect_tcp(kStackAddress, kTelnetPort);
    ASSERT_TRUE(operator_);
    ASSERT_TRUE(at_prompt(read_to_prompt())) << "no shell on port 23";
    type("system-view");
  }

  // Types the line and Enter, answers Y to each question, and gives what came up to the next
  // prompt.
  std::string type(std::string_view line) {
    std::string typed(line);
    typed += '\r';
    show_order();
    EXPECT_TRUE(send_all(operator_, to_bytes(typed)));
    std::string seen;
    for (;;) {
      const std::string part = read_to_prompt();
      seen += part;
      if (!part.ends_with("[Y/N] ")) break;
      EXPECT_TRUE(send_all(operator_, to_bytes("Y\r")));
    }
    EXPECT_TRUE(at_prompt(seen)) << line << ": " << seen;
    return seen;
  }

  // A line's settings as a configuring command leaves them.
  struct Settings {
    uint32_t speed;
    std::string auto_command;
    std::string password;
    uint32_t shell_disabled;
    uint32_t redirect;
  };
  static Settings settings_of(uint32_t index) {
    const LineCfgLock lock;
    const Line& line = *LINE_GetLine(index);
    return {line.ulSpeed, line.szAutoCommand, line.szPassword, line.ulShellDisable,
            line.ulRedirect};
  }

  KernelPeer peer_;

 private:
  // What the test did before it types reaches the terminal through the kernel's TCP, an order
  // that the race detector cannot see; the global section, which the stack's wire takes for each
  // packet, shows it.
  static void show_order() { const GlobalSection section; }

  // The last line is a prompt "<name>" or "[view]", or a question.
  static bool at_prompt(std::string_view seen) {
    const size_t start = seen.rfind('\n');
    const std::string_view last = seen.substr(start == std::string_view::npos ? 0 : start + 1);
    return (last.starts_with('<') && last.ends_with('>')) ||
           (last.starts_with('[') && last.ends_with(']'));
  }

  std::string read_to_prompt() {
    std::string seen;
    while (!at_prompt(seen) && !seen.ends_with("[Y/N] ")) {
      const Bytes some = receive_up_to(operator_, 1);
      if (some.empty()) break;
      seen.append(some.begin(), some.end());
    }
    return seen;
  }

  Fd operator_;
};

}  // namespace yrn::test
