// The user-interface commands typed by real telnet clients on the library's own stack, reached by
// the kernel's TCP through a TUN device: what one session sees of another, the settings of a VTY
// range written back as configuration text and replayed, and the hotkeys and the diagnostic run.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "console/cli/builtin_commands.h"
#include "console/cli/command_line.h"
#include "console/cli/term_state.h"
#include "console/config_file/build_run.h"
#include "console/config_file/sections.h"
#include "console/plane/registry.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "console/terminal/session.h"
#include "console/terminal/session_access.h"
#include "console/user_interface/config_text.h"
#include "console/user_interface/ranges.h"
#include "console/vty/server.h"
#include "section_text.h"
#include "startup/console.h"
#include "support/descriptor.h"
#include "support/library/stack.h"
#include "support/network.h"
#include "support/process.h"
#include "support/terminal.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr uint16_t kTelnetPort = 23;
constexpr std::string_view kYesNo = "[Y/N]";

// Every VTY line without login, at the level that may configure, and unpaged.
void open_vty_lines() {
  const std::lock_guard lock(console_mutex());  // which the server takes before it starts a line
  for (uint32_t index = kLineFirstVty; index < kLineCount; ++index) {
    Line& line = *LINE_GetLine(index);
    line.ulLoginMode = kLoginNone;
    line.ulPrivilege = 3;
    line.ulScreenLength = 0;
  }
}

// Types a line and waits for what it must show after the point where the screen stood; gives
// what came after that point.
std::string type(Terminal& far, std::string_view line, std::string_view awaited) {
  const size_t before = far.screen().size();
  far.type(std::string(line) + "\r");
  EXPECT_TRUE(far.await(awaited, before)) << line << "\n" << far.screen();
  return far.screen().substr(before);
}

// Types a line that asks for confirmation, and answers Y.
void confirm(Terminal& far, std::string_view line, std::string_view awaited) {
  type(far, line, kYesNo);
  type(far, "Y", awaited);
}

// The console as the starter leaves it, over a stack whose far side is the kernel.
class TelnetSessions : public testing::Test {
 protected:
  TelnetSessions() {
    EXPECT_EQ(CFG_PlaneInit(), 0U);
    EXPECT_EQ(CLI_CmdInit(), 0U);
    EXPECT_EQ(start_console(), 0U);
    open_vty_lines();
    EXPECT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
    EXPECT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 1; }));
  }
  ~TelnetSessions() override {
    stop_console();
    exec_stop_all_sessions();
  }

  // A real client at its first prompt.
  static std::unique_ptr<Terminal> telnet() {
    auto far = std::make_unique<Terminal>(std::vector<std::string>{"telnet", "10.9.0.2", "23"});
    EXPECT_TRUE(far->await(">")) << far->screen();
    return far;
  }

  KernelPeer peer_;
};

bool session_on(uint32_t line) { return line_session(line) != nullptr; }

TEST_F(TelnetSessions, TwoSessionsSeeEachOtherSendLockAndFree) {
  const std::unique_ptr<Terminal> first = telnet();
  const std::unique_ptr<Terminal> second = telnet();
  ASSERT_TRUE(eventually([] { return session_on(kLineFirstVty + 1); }));

  // Only the typing line is marked.
  const std::string users = type(*first, "display users", "<Brennix>");
  EXPECT_NE(users.find("\r\n+ 34  VTY 0   00:00:"), std::string::npos) << users;
  EXPECT_NE(users.find("\r\n  35  VTY 1   00:00:"), std::string::npos) << users;
  EXPECT_EQ(users.find("\r\n+ 35"), std::string::npos) << users;
  const std::string others = type(*second, "display users", "<Brennix>");
  EXPECT_NE(others.find("\r\n  34  VTY 0   "), std::string::npos) << others;
  EXPECT_NE(others.find("\r\n+ 35  VTY 1   "), std::string::npos) << others;

  // A message to all reaches the other session after the prompt it stands at.
  type(*first, "send all", "abort with CTRL+C:");
  type(*first, "Gate 4 closes at noon", "Send message? [Y/N]");
  const size_t waiting = second->screen().size();
  type(*first, "Y", "<Brennix>");
  const std::string message =
      "\n\r\n\r***\n\r***\n\r***Message from vty0 to all terminals:\n\r***\n\r"
      "Gate 4 closes at noon\n\r\n\r";
  ASSERT_TRUE(second->await(message, waiting)) << second->screen();
  EXPECT_LT(second->screen().rfind("<Brennix>"), second->screen().find(message, waiting));
  EXPECT_TRUE(first->await(message)) << "the sender is among all\n" << first->screen();

  // The lock holds against three wrong passwords and two Ctrl-C; the right one opens it.
  type(*second, "lock", "Password:");
  type(*second, "Opal-77", "Again:");
  type(*second, "Opal-77", "locked !");
  size_t before = second->screen().size();
  for (const char* key : {"\r", "one\r", "two\r", "three\r"}) {
    second->type(key);
    ASSERT_TRUE(
        second->await(std::strcmp(key, "three\r") == 0 ? "% Bad passwords" : "Password:", before))
        << second->screen();
    before = second->screen().size();
  }
  second->type("\r");
  ASSERT_TRUE(second->await("Password:", before)) << second->screen();
  for (int i = 0; i < 2; ++i) {
    before = second->screen().size();
    second->type("\x03");
    ASSERT_TRUE(second->await("Password:", before)) << "a Ctrl-C is one failed attempt\n"
                                                    << second->screen();
  }
  EXPECT_EQ(second->screen().find("<Brennix>", waiting + message.size()), std::string::npos)
      << "still locked";
  type(*second, "Opal-77", "<Brennix>");
  type(*second, "display nothing", "Unrecognized command");
  EXPECT_EQ(second->screen().find("Opal"), std::string::npos) << "no password is shown";
  EXPECT_EQ(second->screen().find("three"), std::string::npos);

  // The other session's line, freed from the first.
  confirm(*first, "free user-interface vty 1", "\r\n [OK]");
  EXPECT_TRUE(second->await_exit()) << second->screen();
  ASSERT_TRUE(eventually([] { return !session_on(kLineFirstVty + 1); }));
  type(*first, "free user-interface vty 0", "% Not allowed to clear current UI!");
}

TEST_F(TelnetSessions, AnAutoCommandEndsItsSessionAndARangeAtLevelZeroCannotConfigure) {
  const std::unique_ptr<Terminal> typist = telnet();
  type(*typist, "system-view", "[Brennix]");
  type(*typist, "user-interface vty 1", "[Brennix-ui-vty1]");
  confirm(*typist, "auto-execute command display users", "[Brennix-ui-vty1]");
  {
    Terminal runner({"telnet", "10.9.0.2", "23"});  // on vty 1
    ASSERT_TRUE(runner.await("  User-Intf   Delay     Type   Ipaddress       Username \r\n"))
        << runner.screen();
    ASSERT_TRUE(runner.await("\r\n+ 35  VTY 1   ")) << runner.screen();
    EXPECT_TRUE(runner.await_exit()) << "the session ends with its command\n" << runner.screen();
  }
  EXPECT_TRUE(eventually([] { return !session_on(kLineFirstVty + 1); }));
  type(*typist, "undo auto-execute command", "[Brennix-ui-vty1]");
  type(*typist, "quit", "[Brennix]");

  type(*typist, "user-interface vty 1 3", "[Brennix-ui-vty1-3]");
  type(*typist, "user privilege level 0", "[Brennix-ui-vty1-3]");
  type(*typist, "quit", "[Brennix]");
  {
    const LineCfgLock lock;  // which the handlers hold while they change the lines
    EXPECT_EQ(LINE_GetLine(kLineFirstVty + 1)->ulPrivilege, 0U);
    EXPECT_EQ(LINE_GetLine(kLineFirstVty + 3)->ulPrivilege, 0U);
    EXPECT_EQ(LINE_GetLine(kLineFirstVty + 4)->ulPrivilege, 3U);
  }
  const std::unique_ptr<Terminal> visitor = telnet();  // on vty 1
  type(*visitor, "system-view", "Unrecognized command");
  type(*visitor, "", "<Brennix>");
  EXPECT_EQ(visitor->screen().find("[Brennix]"), std::string::npos) << visitor->screen();
  EXPECT_EQ(EXEC_GetUserLevel(kLineFirstVty + 1), 0U);
  type(*typist, "display users", "[Brennix]");  // the typist's own level is left as it was
}

// Every line of the section typed again, answering Y wherever a check asks.
void replay(Terminal& far, const std::string& section) {
  type(far, "system-view", "[Brennix]");
  for (size_t at = 0; at < section.size();) {
    size_t end = section.find("\r\n", at + 2);
    if (end == std::string::npos) end = section.size();
    const std::string line = section.substr(at + 2, end - at - 2);
    at = end;
    const size_t before = far.screen().size();
    far.type(line + "\r");
    ASSERT_TRUE(far.await("]", before + line.size())) << line << "\n" << far.screen();
    far.read_available();
    if (far.screen().find(kYesNo, before) != std::string::npos) {
      const size_t asked = far.screen().size();
      far.type("Y\r");
      ASSERT_TRUE(far.await("]", asked + 1)) << line << "\n" << far.screen();
    }
  }
  type(far, "return", "<Brennix>");
}

// Every setting of every line back at its default, but the typing session's line open.
void reset_line_table(uint32_t typing_line) {
  {
    const std::lock_guard lock(console_mutex());
    for (uint32_t index = 0; index < kLineCount; ++index) {
      Line& line = *LINE_GetLine(index);
      Line fresh{};
      ASSERT_EQ(LINE_InitRecord(&fresh, line.ulLineType), 0U);
      std::memcpy(line.szAutoCommand, fresh.szAutoCommand, sizeof line.szAutoCommand);
      std::memcpy(line.szPassword, fresh.szPassword, sizeof line.szPassword);
      line.ulPasswordEncrypt = fresh.ulPasswordEncrypt;
      // The sessions' tasks read these settings without the mutex, each as a whole word.
      for (uint32_t Line::*field :
           {&Line::ulLockable, &Line::ulPrivilege, &Line::ulShellDisable, &Line::ulLoginMode,
            &Line::ulHistorySize, &Line::ulIdleMinutes, &Line::ulIdleSeconds, &Line::ulScreenLength,
            &Line::ulProtocolInbound}) {
        set_line_setting(line, field, fresh.*field);
      }
      line.usSavedScreenLength = fresh.usSavedScreenLength;
    }
    g_ulMaxVtyUser = kLineVtyCount;
    set_line_setting(*LINE_GetLine(typing_line), &Line::ulLoginMode, kLoginNone);
    set_line_setting(*LINE_GetLine(typing_line), &Line::ulPrivilege, 3);
  }
}

// The five lines of the range held by connections that say nothing, so that the typing session
// stands outside it, where "undo shell" may ask. Each comes from an address of its own: one
// address holds at most two lines that wait for a login.
std::vector<Fd> hold_first_five() {
  std::vector<Fd> holders;
  for (uint32_t i = 0; i < 5; ++i) {
    const uint32_t address = kPeerAddress + 10 + i;
    must_run("ip address replace " + dotted(address) + "/24 dev tun0");
    holders.push_back(connect_tcp(kStackAddress, kTelnetPort, address));
    EXPECT_TRUE(holders.back());
    EXPECT_TRUE(eventually([i] { return session_on(kLineFirstVty + i); })) << i;
  }
  return holders;
}

TEST_F(TelnetSessions, EverySettingOfAVtyRangeIsWrittenBackAndReplaysToTheSameText) {
  g_ulMaxVtyUser = kLineVtyCount;
  const std::string text_before = section();
  std::string built;
  {
    const std::vector<Fd> holders = hold_first_five();
    const std::unique_ptr<Terminal> far = telnet();  // on vty 5
    type(*far, "system-view", "[Brennix]");
    type(*far, "user-interface vty 0 4", "[Brennix-ui-vty0-4]");
    for (const char* setting :
         {"authentication-mode password", "set authentication password simple Vty!Pass9",
          "user privilege level 2", "idle-timeout 3 30", "history-command max-size 40",
          "screen-length 60", "protocol inbound telnet"}) {
      type(*far, setting, "[Brennix-ui-vty0-4]");
    }
    confirm(*far, "undo shell", "[Brennix-ui-vty0-4]");
    confirm(*far, "auto-execute command display version", "[Brennix-ui-vty0-4]");
    type(*far, "speed 19200", "[Brennix-ui-vty0-4]");  // no setting of a VTY line
    type(*far, "return", "<Brennix>");
    const std::string shown = type(*far, "display current-configuration", "<Brennix>");
    built = section();
    EXPECT_NE(built, text_before);
    EXPECT_NE(shown.find(built), std::string::npos) << shown << "\n----\n" << built;
    const std::string expected =
        "\r\nuser-interface vty 0 4"
        "\r\n user privilege level 2"
        "\r\n undo shell"
        "\r\n set authentication password cipher " +
        LINE_CipherOf("Vty!Pass9") +
        "\r\n auto-execute command display version"
        "\r\n history-command max-size 40"
        "\r\n idle-timeout 3 30"
        "\r\n screen-length 60"
        "\r\n protocol inbound telnet"
        "\r\nuser-interface vty 5 14";
    EXPECT_NE(built.find(expected), std::string::npos) << built;
    for (const std::string& text : {built, shown}) {
      EXPECT_EQ(text.find("Vty!Pass9"), std::string::npos);
      EXPECT_EQ(text.find("simple"), std::string::npos);
      EXPECT_EQ(text.find("speed"), std::string::npos);
    }
    far->type("quit\r");
    EXPECT_TRUE(far->await_exit()) << far->screen();
  }
  ASSERT_TRUE(eventually([] {
    for (uint32_t index = kLineFirstVty; index < kLineCount; ++index) {
      if (session_on(index)) return false;
    }
    return true;
  }));

  reset_line_table(kLineFirstVty + 5);
  {
    const std::vector<Fd> holders = hold_first_five();
    const std::unique_ptr<Terminal> far = telnet();
    replay(*far, built);
    far->type("quit\r");
    EXPECT_TRUE(far->await_exit()) << far->screen();
  }
  EXPECT_EQ(section(), built);
}

constexpr uint32_t kWaitingModule = 0x1F00000;
std::atomic<bool> g_building{false};

// A build-run that holds the configuration text until the typing line's session has a Ctrl-C.
uint32_t wait_for_ctrl_c(std::string_view /*section*/, char*& text) {
  text = nullptr;
  g_building = true;
  const std::shared_ptr<ExecSession> session = line_session(kLineFirstVty);
  EXPECT_TRUE(eventually([&] { return session != nullptr && session->ulCtrlC.load() == 1; }));
  return 0;
}

TEST_F(TelnetSessions, AHotkeyRunsItsCommandAndTheDiagnosticRunStopsAtCtrlC) {
  const std::unique_ptr<Terminal> far = telnet();
  type(*far, "system-view", "[Brennix]");
  type(*far, "hotkey CTRL_T display users", "[Brennix]");
  const std::string hotkeys = type(*far, "display hotkey", "[Brennix]");
  EXPECT_NE(hotkeys.find("CTRL_T"), std::string::npos) << hotkeys;
  EXPECT_NE(hotkeys.find("display users"), std::string::npos) << hotkeys;
  EXPECT_NE(hotkeys.find("undo debug all"), std::string::npos) << hotkeys;
  const size_t keyed = far->screen().size();
  far->type("\x14");
  ASSERT_TRUE(far->await("  User-Intf   Delay     Type   Ipaddress       Username \r\n", keyed))
      << far->screen();
  ASSERT_TRUE(far->await("[Brennix]", keyed)) << far->screen();
  type(*far, "return", "<Brennix>");

  // The third command waits in its configuration text until the Ctrl-C typed meanwhile has come.
  ASSERT_EQ(CFM_RegBuildRun("user-interface", kWaitingModule, wait_for_ctrl_c), 0U);
  const size_t before = far->screen().size();
  far->type("display diagnostic-information\r");
  ASSERT_TRUE(eventually([] { return g_building.load(); })) << far->screen();
  far->type("\x03");
  const std::string third = "===============display current-configuration===============";
  ASSERT_TRUE(far->await(third, before)) << far->screen();
  // Each command of the run shows its prompt and then blanks a More prompt; only after the last
  // one, once the run has taken what was typed meanwhile, does the prompt come next. A line typed
  // before that would be taken by the run.
  const std::string ended = "\x1b[42D" + std::string(42, ' ') + "\x1b[42D\r\n<Brennix>";
  ASSERT_TRUE(far->await(ended, far->screen().find(third, before))) << far->screen();
  const std::string run = far->screen().substr(before);
  EXPECT_NE(run.find("===============display version==============="), std::string::npos) << run;
  EXPECT_EQ(run.find("display saved-configuration"), std::string::npos) << run;
  EXPECT_EQ(run.find("display logbuffer"), std::string::npos) << run;
  {
    const MutexLock lock(command_line().mutex);  // under which the command line moves a view
    const CliTermState* state = EXEC_GetCliState(kLineFirstVty);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->view, nullptr);
    EXPECT_STREQ(state->view->name, "monitor");
  }
  type(*far, "display nothing", "Unrecognized command");
  far->type("quit\r");
  EXPECT_TRUE(far->await_exit()) << far->screen();
}

}  // namespace
}  // namespace yrn::test
