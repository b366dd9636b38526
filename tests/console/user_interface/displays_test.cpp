// The user-interface displays on recording lines: users, the line table with its locations and
// absent runs, one line, the summary and the command history.

#include "console/user_interface/displays.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal/command_log.h"
#include "console/terminal/history.h"
#include "console/terminal/lines.h"
#include "console/user_interface/hot_plug.h"
#include "console/user_interface/terminal_commands.h"
#include "net/iface/interface.h"
#include "os/debug_log.h"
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

// The port of TTY line 6, without a driver.
IFNET_S async5() {
  IFNET_S ifnet;
  std::strncpy(ifnet.if_szIfName.data(), "Async5", ifnet.if_szIfName.size() - 1);
  ifnet.if_ulIfType = kIfLineAsync;
  return ifnet;
}

// The display output of a terminal without session, as the debug sink takes it in the displaying
// task: the first write that `paused_at` picks waits until the test lets it go.
class PausedDisplay {
 public:
  explicit PausedDisplay(std::function<bool(const std::string&)> paused_at)
      : paused_at_(std::move(paused_at)) {
    current() = this;
    debug_log_sink().set([](std::string_view text) { current().load()->take(std::string(text)); });
  }
  PausedDisplay(const PausedDisplay&) = delete;
  PausedDisplay& operator=(const PausedDisplay&) = delete;
  ~PausedDisplay() {
    go();
    debug_log_sink().set(nullptr);
  }

  [[nodiscard]] bool wait_paused() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return paused_; });
  }
  void go() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::string text() const {
    const std::lock_guard lock(mutex_);
    std::string all;
    for (const std::string& piece : texts_) all += piece;
    return all;
  }

 private:
  static std::atomic<PausedDisplay*>& current() {
    static std::atomic<PausedDisplay*> display{nullptr};
    return display;
  }
  void take(std::string text) {
    std::unique_lock lock(mutex_);
    const bool pause = !paused_ && paused_at_(text);
    texts_.push_back(std::move(text));
    if (!pause) return;
    paused_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }

  std::function<bool(const std::string&)> paused_at_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> texts_;
  bool paused_ = false;
  bool released_ = false;
};

// A display that shows a port's line pauses at its write, and the port goes meanwhile: what it
// shows of the line is the line as it stood when it was read, not a present line with the settings
// of an absent one, nor half of one.
TEST_F(UiDisplays, ALineShownWhileItsPortGoesIsShownAsItStood) {
  const struct {
    const char* name;
    Records records;
    std::function<bool(const std::string&)> paused_at;  // the write that pauses
    std::vector<std::string> shown;
  } kCases[] = {
      {"table",
       {{0x1401701, 0U}},
       [](const std::string& text) { return text.find("2    TTY 2") != std::string::npos; },
       {"6    TTY 6    19200      -     0     N     5       \r\n"}},
      {"one summary",
       {{0x1401704, std::string("tty6")}, {0x1401705, 0U}},
       [](const std::string& text) { return text.find("\r\n\t   6: ") != std::string::npos; },
       {"\r\n    UI's name: tty6", "\r\n    UI's port number is: 5 "}},
  };
  IFNET_S port = async5();
  for (const auto& row : kCases) {
    ASSERT_EQ(LINE_HotPlug(&port, kLineHotInsert), 0U) << row.name;
    {
      const LineCfgLock lock;
      LINE_GetLine(6)->ulSpeed = 19200;
    }
    PausedDisplay display(row.paused_at);
    std::thread shower([&row] {
      EXPECT_EQ(send(LINE_CfgDisplayUserInterface, row.records, kCfgFileTerminal).result, 0U);
    });
    const bool paused = display.wait_paused();
    EXPECT_TRUE(paused) << row.name << ": " << display.text();
    EXPECT_EQ(LINE_HotPlug(&port, kLineHotRemove), 0U) << row.name;
    display.go();
    shower.join();
    for (const std::string& shown : row.shown) {
      EXPECT_NE(display.text().find(shown), std::string::npos)
          << row.name << ": " << display.text();
    }
    EXPECT_EQ(LINE_HotPlug(&port, kLineHotDiscard), 0U) << row.name;
  }
}

// One task shows the lines in every way and asks to free the port's line while another inserts and
// removes the port under them: no read of a line meets the re-plugging's writes (TSan).
TEST_F(UiDisplays, DisplaysAndAFreeRunWhileAPortComesAndGoes) {
  const Records kUsers[] = {
      {{0x1401601, 0U}},
      {{0x1401601, 0U}, {0x1401602, 0U}},
  };
  const Records kUserInterface[] = {
      {{0x1401701, 0U}},
      {{0x1401701, 0U}, {0x1401705, 0U}},
      {{0x1401704, std::string("tty6")}},
      {{0x1401704, std::string("tty6")}, {0x1401705, 0U}},
  };
  std::atomic<bool> done{false};
  debug_log_sink().set([](std::string_view) {});
  std::thread shower([&] {
    while (!done.load()) {
      for (const Records& records : kUsers) {
        EXPECT_EQ(send(LINE_CfgDisplayUsers, records, kCfgFileTerminal).result, 0U);
      }
      for (const Records& records : kUserInterface) {
        EXPECT_EQ(send(LINE_CfgDisplayUserInterface, records, kCfgFileTerminal).result, 0U);
      }
      // The question names the line; without a session to answer it, nothing is freed.
      EXPECT_EQ(send(LINE_CfgFreeUserInterface, {{0x1401901, std::string("tty")}, {0x1401902, 6U}},
                     kCfgFileTerminal)
                    .result,
                0U);
    }
  });
  IFNET_S port = async5();
  for (int round = 0; round < 200; ++round) {
    ASSERT_EQ(LINE_HotPlug(&port, kLineHotInsert), 0U) << round;
    ASSERT_EQ(LINE_HotPlug(&port, kLineHotDiscard), 0U) << round;
  }
  done = true;
  shower.join();
  debug_log_sink().set(nullptr);
}

}  // namespace
}  // namespace yrn::test
