// The user-interface displays on recording lines: users, the line table with its locations and
// absent runs, one line, the summary and the command history.

#include "console/user_interface/displays.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "console/terminal/command_log.h"
#include "console/terminal/history.h"
#include "console/terminal/lines.h"
#include "support/wait.h"
#include "ui_fixture.h"

namespace yrn::test {
namespace {

class UiDisplays : public UserInterface {
 protected:
  UiDisplays() {
    open(tty2_);
    tty2_.take_new();
  }

  // What the handler wrote to the first line.
  std::string show(CfgMsgHandler handler, const Records& records, uint32_t result = 0) {
    EXPECT_EQ(send(handler, records).result, result);
    return tty_.take_new();
  }

  RecordingLine tty2_{2};
};

// The row with its idle time, which moves while the test runs, as "hh:mm:ss".
std::string without_idle(std::string screen) {
  for (size_t at = screen.find(':'); at != std::string::npos; at = screen.find(':', at + 6)) {
    if (at >= 2 && at + 5 < screen.size() && screen[at + 3] == ':')
      screen.replace(at - 2, 8, "hh:mm:ss");
  }
  return screen;
}

TEST_F(UiDisplays, UsersMarkOnlyTheTypingLine) {
  const std::string blanks(45, ' ');
  const std::string header = "\r\n  User-Intf   Delay     Type   Ipaddress       Username \r\n";
  EXPECT_EQ(without_idle(show(LINE_CfgDisplayUsers, {{0x1401601, 0U}})),
            header + "+ 1   TTY 1   hh:mm:ss" + blanks + "\r\n" + "  2   TTY 2   hh:mm:ss" +
                blanks + "\r\n");
  EXPECT_EQ(tty2_.take_new(), "");
  // "all" lists the present lines without session too, and each active one is marked.
  LINE_GetLine(0)->ulPresent = 1;
  const std::string all =
      without_idle(show(LINE_CfgDisplayUsers, {{0x1401601, 0U}, {0x1401602, 0U}}));
  LINE_GetLine(0)->ulPresent = 0;
  const auto idle_row = [&blanks](const char* start) { return start + blanks + "\r\n"; };
  const auto quiet_row = [&blanks](const char* start) {
    return start + std::string(8, ' ') + blanks + "\r\n";
  };
  EXPECT_EQ(all, header + quiet_row("  0   CON 0   ") + idle_row("+ 1   TTY 1   hh:mm:ss") +
                     idle_row("+ 2   TTY 2   hh:mm:ss") + quiet_row("  34  VTY 0   ") +
                     quiet_row("  35  VTY 1   ") + quiet_row("  36  VTY 2   ") +
                     quiet_row("  37  VTY 3   ") + quiet_row("  38  VTY 4   "));
}

TEST_F(UiDisplays, TheTableShowsLocationsPrivilegesAndTheAbsentRuns) {
  Line& tty2 = *LINE_GetLine(2);
  tty2.ulSlot = 2;
  tty2.ulCard = 0;
  tty2.ulPort = 15;
  tty2.ulPrivilege = 9;  // the session's level counts while the shell is on
  tty2.ulModem = 3;
  tty2.ulLoginMode = kLoginPassword;
  LINE_GetLine(1)->ulPort = 0;
  const std::string table = show(LINE_CfgDisplayUserInterface, {{0x1401701, 0U}});
  const std::string header = "\r\n  Idx  Type     Tx/Rx      Modem Privi Auth  Int     \r\n";
  EXPECT_EQ(table.substr(0, header.size()), header);
  EXPECT_NE(table.find("+ 1    TTY 1    9600       -     0     N     0       \r\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("+ 2    TTY 2    9600       inout 0     P     2/0/15  \r\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("  34   VTY 0               -     0     P     -       \r\n"),
            std::string::npos)
      << table;
  EXPECT_EQ(table.find("  39   VTY 5"), std::string::npos) << table;
  EXPECT_NE(table.find("UI(s) not in async mode -or- with no hardware support: \r\n3-32  \r\n"
                       "  +    : Current UI is active.\r\n"),
            std::string::npos)
      << table;

  // One line, by type and number in one word; without hardware, the absent report.
  const std::string one = show(LINE_CfgDisplayUserInterface, {{0x1401704, std::string("tty2")}});
  EXPECT_NE(one.find("+ 2    TTY 2    9600       inout 0     P     2/0/15  \r\n"
                     "\r\n  +    : Current user-interface is active.\r\n"),
            std::string::npos)
      << one;
  EXPECT_NE(show(LINE_CfgDisplayUserInterface, {{0x1401702, std::string("tty")}, {0x1401703, 5U}})
                .find("No physical hardware support"),
            std::string::npos);
  EXPECT_EQ(
      show(LINE_CfgDisplayUserInterface, {{0x1401702, std::string("xyz")}, {0x1401703, 5U}}, 1),
      "");
}

TEST_F(UiDisplays, SummariesCountUsedAndUnusedLines) {
  const std::string summary =
      show(LINE_CfgDisplayUserInterface, {{0x1401701, 0U}, {0x1401705, 0U}});
  EXPECT_NE(
      summary.find("\r\n  User interface type : [TTY]\r\n\t   1:UUXX XXXX \r\n\t   9:XXXX XXXX "
                   "\r\n\t  17:XXXX XXXX \r\n\t  25:XXXX XXXX "),
      std::string::npos)
      << summary;
  EXPECT_NE(summary.find("\r\n  User interface type : [VTY]\r\n\t  34:XXXX XXXX XXXX XXX"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("\r\n\r\n    2 character mode users.\t(U) \r\n   47 UI never used.\t\t(X) "
                         "\r\n    2 total UI in use\r\n  *    : "),
            std::string::npos)
      << summary;

  Line& tty2 = *LINE_GetLine(2);
  tty2.ulSlot = 1;
  tty2.ulPort = 3;
  EXPECT_EQ(show(LINE_CfgDisplayUserInterface, {{0x1401704, std::string("tty2")}, {0x1401705, 0U}}),
            "\r\n\t   2: U \r\n\r\n    1 character mode users.\t(U)\r\n    1 total UIs in use. "
            "\r\n    UI's name: " +
                std::string(tty2.szLineName) +
                "\r\n    UI's Dimension is: 2 \r\n    UI's slot number is: 1 "
                "\r\n    UI's port number is: 3 ");
}

TEST_F(UiDisplays, TheHistoryShowsTheTypingSessionsCommands) {
  run(tty_, "display clock\r");
  run(tty_, "display version\r");
  const std::string history = show(LINE_CfgDisplayHistoryCommand, {{0x1402501, 0U}});
  EXPECT_NE(history.find("\r\n  display clock"), std::string::npos) << history;
  EXPECT_NE(history.find("\r\n  display version"), std::string::npos) << history;
  EXEC_LogCommand(1, "display clock");
  EXEC_LogCommand(2, "display version");
  const std::string log = show(LINE_CfgDisplayHistory, {{0x1402701, 0U}});
  EXPECT_EQ(log.rfind("\r\n  Date       Time      User  Command", 0), 0U) << log;
  EXPECT_LT(log.find("display version"), log.find("display clock")) << log;
}

// Another task shows the users and resizes the history of a line whose sessions start, log in,
// type, show their history and end meanwhile: the idle time and the user name are read whole
// (TSan), and neither a history made at a session's start nor one being shown is one that a resize
// frees (ASan).
TEST_F(UiDisplays, UsersAndAResizeReachALineWhoseSessionsComeAndGo) {
  constexpr uint32_t kBusyLine = 3;
  LINE_GetLine(kBusyLine)->ulLoginMode = kLoginPassword;  // a TTY line takes the empty password
  RecordingLine busy(kBusyLine);
  std::atomic<bool> done{false};
  std::thread viewer([&] {
    for (uint32_t round = 0; !done.load(); ++round) {
      EXPECT_EQ(send(LINE_CfgDisplayUsers, {{0x1401601, 0U}}).result, 0U);
      EXPECT_EQ(EXEC_SetHistorySize(kBusyLine, round % 2 == 0 ? 3U : 40U), 0U);
    }
  });
  for (int round = 0; round < 20; ++round) {
    busy.type("\r");
    ASSERT_TRUE(busy.wait_for("Password:")) << busy.screen();
    busy.type("\r");
    ASSERT_TRUE(busy.wait_for(kUserPrompt)) << busy.screen();
    run(busy, "display clock\r");
    run(busy, "display history-command\r");
    busy.type("quit\r");
    ASSERT_TRUE(eventually([] { return line_session(kBusyLine) == nullptr; })) << round;
  }
  done = true;
  viewer.join();
  EXPECT_NE(tty_.screen().find("  User-Intf   Delay     Type   Ipaddress       Username \r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace yrn::test
