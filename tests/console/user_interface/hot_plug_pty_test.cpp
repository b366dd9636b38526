// A pseudo-terminal port that its interface inserts, configured by an operator over telnet,
// removed and inserted again on another pseudo-terminal: the configuration-file task replays the
// settings that the line kept, and the new port's terminal layer holds them; the auto-execute
// command in them is set again, not run.

#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "console/config_file/sections.h"
#include "console/terminal/command_log.h"
#include "console/user_interface/pending_config.h"
#include "support/library/debug_sink.h"
#include "support/library/pty_line.h"
#include "typed_over_telnet.h"

namespace yrn::test {
namespace {

constexpr uint32_t kTty6 = 6;

TEST_F(TypedOverTelnet, AReturningPortLineGetsItsSettingsBackAndItsCommandIsNotRun) {
  log_in();
  {
    PtyLine first(kTty6, PtyLine::HotPlugged{});
    type("user-interface tty 6");
    type("speed 115200");
    type("set authentication password simple Tty6!Pass");
    type("auto-execute command display users");
    type("quit");
    const termios set = first.settings();
    EXPECT_EQ(cfgetospeed(&set), B115200);
    EXPECT_EQ(settings_of(kTty6).auto_command, "display users");
    ASSERT_EQ(first.remove(), 0U);
  }
  EXPECT_EQ(settings_of(kTty6).speed, 9600U);
  EXPECT_EQ(settings_of(kTty6).auto_command, "");
  std::string pending;
  {
    const LineCfgLock lock;
    ASSERT_NE(LINE_GetLine(kTty6)->pszPending, nullptr);
    pending = LINE_GetLine(kTty6)->pszPending;
  }
  for (const char* kept : {"\r\n speed 115200", "\r\n auto-execute command display users",
                           "\r\n set authentication password cipher "}) {
    EXPECT_NE(pending.find(kept), std::string::npos) << kept << " in " << pending;
  }
  EXPECT_EQ(pending.find("Tty6!Pass"), std::string::npos) << pending;
  EXPECT_EQ(pending.find("simple"), std::string::npos) << pending;

  DebugSinkRecorder display;  // what the replay on its own terminal shows
  const PtyLine second(kTty6, PtyLine::HotPlugged{});
  // The speed comes last in the section: once the new port holds it, the replay is through.
  ASSERT_TRUE(eventually([&] {
    const termios now = second.settings();
    return cfgetospeed(&now) == B115200;
  })) << "the recovery section was not replayed: "
      << testing::PrintToString(display.taken());
  EXPECT_EQ(settings_of(kTty6).speed, 115200U);
  EXPECT_EQ(settings_of(kTty6).password, "Tty6!Pass");
  ASSERT_TRUE(eventually([] { return CFM_IsSectionReplaying(kLineRecoverSection) == 0; }));
  EXPECT_EQ(settings_of(kTty6).auto_command, "display users");
  // The replay did not run the auto-execute command, nor start a session for it.
  for (const std::string& text : display.taken()) {
    EXPECT_EQ(text.find("User-Intf"), std::string::npos) << text;
  }
  for (const std::string& logged : exec_command_log_texts()) {
    EXPECT_EQ(logged.find("Cmd:display users"), std::string::npos) << logged;
  }
  EXPECT_EQ(line_use(kTty6), kLineFree);
}

}  // namespace
}  // namespace yrn::test
