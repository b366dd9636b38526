// Sessions of the executive on a recording TTY line, with the command line behind them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/cli/device_settings.h"
#include "console/interface/support.h"
#include "console/telnet/driver.h"
#include "console/terminal/command_log.h"
#include "console/terminal/output.h"
#include "console/terminal/session_access.h"
#include "console/vty/line_types.h"
#include "log/debug_switches.h"
#include "os/task.h"
#include "session_fixture.h"
#include "support/library/log_lines.h"
#include "support/library/os_fixture.h"

namespace yrn::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Types the line, then a comment whose echo shows that the session has finished with it, and
// waits for the prompt that follows the comment's refusal.
void type_and_settle(RecordingLine& line, std::string_view typed) {
  static std::atomic<int> marks{0};
  const std::string mark = "#mark" + std::to_string(++marks);
  line.type(typed);
  line.type(mark + "\r");
  ASSERT_TRUE(line.wait_for(mark)) << line.screen();
  ASSERT_TRUE(eventually([&] {
    const std::string screen = line.screen();
    const size_t at = screen.rfind(mark);
    return screen.find("position.", at) != std::string::npos &&
           (screen.ends_with(">") || screen.ends_with("]"));
  })) << line.screen();
}

std::string sysname() { return cli_device_settings().sysname; }

class SystemSessionTest : public SessionTest {
 protected:
  SystemSessionTest() {
    LINE_GetLine(1)->ulPrivilege = 3;
    open(line);
    type_and_settle(line, "system-view\r");
  }

  RecordingLine line{1};
};

TEST_F(SessionTest, ALevelZeroSessionCannotRunASystemCommand) {
  RecordingLine line(1);
  open(line);
  EXPECT_NE(EXEC_GetTaskId(1), 0U);
  EXPECT_EQ(EXEC_GetUserLevel(1), 0U);
  EXPECT_EQ(EXEC_GetSelfLine(), kCfgFileTerminal);
  type_and_settle(line, "system-view\r");
  EXPECT_THAT(line.screen(), HasSubstr("% Unrecognized command"));
}

struct Edit {
  const char* typed;
  const char* sysname;
};

// Backspace is typed as 8, as the keys list it; DEL deletes under the cursor.
constexpr Edit kEdits[] = {
    {"sysname start\r", "start"},  // so that every row changes the name
    {"sysname abcd\b\r", "abc"},
    {"sysname ac\x1b[Db\r", "abc"},
    {"ysname xyz\x01s\r", "xyz"},
    {"sysname abc\x1b[D\x1b[D\x04\r", "ac"},
    {"sysname abcdef\x1b[D\x1b[D\x0b\x19\r", "abcd"},
    {"garbage\x18sysname def\r", "def"},
    {"sysname abc\x7f\r", "abc"},
    {"sysname ab\x1b"
     "b\x1b<\x1b"
     "f\x1b>\x16\r",
     "abab"},
    {"sysname one two\x17\x17uno\r", "uno"},
    {"sysname wx\x1b[D\x1b[D\x06\x06y\r", "wxy"},
    {"sysname pq\x02\x02r\x05s\r", "rpqs"},
};

TEST_F(SystemSessionTest, EditingKeysChangeTheLineThatTheCommandLineGets) {
  for (const Edit& edit : kEdits) {
    type_and_settle(line, edit.typed);
    EXPECT_EQ(sysname(), edit.sysname) << testing::PrintToString(std::string(edit.typed));
  }
  // DEL at the end of the input rings.
  EXPECT_THAT(line.screen(), HasSubstr("\a"));
}

TEST_F(SystemSessionTest, HistoryBringsBackEarlierLinesNewestFirst) {
  type_and_settle(line, "sysname one\r");
  type_and_settle(line, "sysname two\r");
  // The comment marks are in the history too.
  type_and_settle(line, "\x10\x10\x10\x10\r");
  EXPECT_EQ(sysname(), "one");
  type_and_settle(line, "\x1b[A\x1b[A\x1b[A\x1b[A\x1b[B\x1b[A\r");
  EXPECT_EQ(sysname(), "two");
}

TEST_F(SystemSessionTest, TabCompletesAndQuestionMarkListsTheWords) {
  line.take_new();
  line.type("sysn\t");
  ASSERT_TRUE(line.wait_for("sysname "));
  type_and_settle(line, "Tabbed\r");
  EXPECT_EQ(sysname(), "Tabbed");
  line.type("sysname ?");
  ASSERT_TRUE(line.wait_for("TEXT"));
  type_and_settle(line, "\x18");
}

TEST_F(SystemSessionTest, OutputLeavesInChunksOfAThousandBytes) {
  const size_t before = line.transmits().size();
  EXPECT_EQ(EXEC_OutString(1, std::string(2500, 'x')), 0U);
  // The session's own task may still be writing the prompt of the last line typed.
  std::vector<size_t> pieces;
  const std::vector<std::string> sent = line.transmits();
  for (size_t i = before; i < sent.size(); ++i) {
    if (sent[i].find_first_not_of('x') == std::string::npos) pieces.push_back(sent[i].size());
  }
  EXPECT_EQ(pieces, (std::vector<size_t>{1000, 1000, 500}));
}

TEST_F(SystemSessionTest, ATtyTransmitIsTriedTenTimes) {
  uint32_t calls = line.calls();
  line.refuse_next(9, kLineTransmitBusy);
  EXPECT_EQ(EXEC_OutString(1, "after nine"), 0U);
  EXPECT_EQ(line.calls(), calls + 10);
  EXPECT_EQ(line.transmits().back(), "after nine");
  calls = line.calls();
  line.refuse_next(10, kLineTransmitFailed);
  EXPECT_EQ(EXEC_OutString(1, "never"), kExecOutFailed);
  EXPECT_EQ(line.calls(), calls + 10);
  EXPECT_NE(line.transmits().back(), "never");
}

TEST_F(SessionTest, SuperRefusesThreeWrongPasswordsAndShowsNoneTyped) {
  RecordingLine admin(2);
  LINE_GetLine(2)->ulPrivilege = 3;
  open(admin);
  type_and_settle(admin, "system-view\r");
  type_and_settle(admin, "super password level 3 simple Sup3rSecret\r");
  RecordingLine line(1);
  open(line);
  line.take_new();
  line.type("super 3\r");
  ASSERT_TRUE(line.wait_for("Password:"));
  line.type("wrong1\x12\r");  // Ctrl-R in the prompt shows nothing
  ASSERT_TRUE(line.wait_for("Password:"));
  line.type("wrong2\r");
  ASSERT_TRUE(line.wait_for("Password:"));
  line.type("wrong3\r");
  ASSERT_TRUE(line.wait_for("% Wrong passwords"));
  EXPECT_EQ(EXEC_GetUserLevel(1), 0U);
  line.type("super 3\r");
  ASSERT_TRUE(line.wait_for("Password:"));
  type_and_settle(line, "Sup3rSecret\r");
  EXPECT_EQ(EXEC_GetUserLevel(1), 3U);
  const std::string screen = line.screen();
  for (const char* typed : {"wrong1", "wrong2", "wrong3", "Sup3rSecret"}) {
    EXPECT_THAT(screen, Not(HasSubstr(typed)));
    for (const std::string& entry : exec_command_log_texts()) {
      EXPECT_THAT(entry, Not(HasSubstr(typed)));
    }
  }
  const ExecSession* session = EXEC_GetSession(1);
  for (uint32_t i = 0; i < session->ulHistorySize; ++i) {
    EXPECT_THAT(session->ppszHistory[i], Not(HasSubstr("Sup3rSecret")));
  }
}

// Types `super 3`, answers each password prompt with an empty line and waits for the prompt
// after the command. Gives the password prompts answered.
int super_with_empty_answers(RecordingLine& line) {
  size_t seen = line.screen().size();
  line.type("super 3\r");
  int answered = 0;
  for (;;) {
    bool asked = false;
    const bool moved = eventually([&] {
      const std::string fresh = line.screen().substr(seen);
      const size_t prompt = fresh.find("Password:");
      const size_t ended = fresh.find(kUserPrompt);
      if (prompt == std::string::npos && ended == std::string::npos) return false;
      asked = prompt < ended;
      seen += asked ? prompt + 9 : ended + kUserPrompt.size();
      return true;
    });
    if (!moved) {
      ADD_FAILURE() << line.screen();
      return answered;
    }
    if (!asked) return answered;
    line.type("\r");
    ++answered;
  }
}

// The level-3 password is set and removed again and again while a session answers `super` with
// empty lines: whichever moment the removal falls in, an empty answer never matches.
TEST_F(SessionTest, AnEmptyAnswerToSuperNeverMatchesWhileThePasswordComesAndGoes) {
  RecordingLine line(1);
  open(line);
  std::atomic<bool> done{false};
  // Each hold of the settings flips the password, and the switcher takes the lock whenever it can,
  // so that the session's every look at the password may find it changed since its last.
  std::thread switcher([&done] {
    bool set = false;
    while (!done.load()) {
      const std::unique_lock lock(cli_device_settings_mutex(), std::try_to_lock);
      if (!lock.owns_lock()) continue;
      std::array<char, kSuperPasswordSize>& clear = cli_device_settings().clear_passwords[3];
      clear.fill('\0');
      set = !set;
      if (set) std::string_view("Sup3rSecret").copy(clear.data(), clear.size() - 1);
    }
  });
  constexpr int kCommands = 300;
  int answered = 0;
  for (int command = 0; command < kCommands && EXEC_GetUserLevel(1) == 0; ++command) {
    answered += super_with_empty_answers(line);
  }
  done = true;
  switcher.join();
  EXPECT_EQ(EXEC_GetUserLevel(1), 0U) << "after " << answered << " empty answers";
  EXPECT_GT(answered, 0);
}

// The attach operation of a physical line, held at a session's attach until the test lets it go.
struct HeldAttach {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
  bool detached = false;  // after the attach
};

HeldAttach& held_attach() {
  static HeldAttach held;
  return held;
}

void holding_attach(uint32_t line, uint32_t code, uintptr_t argument) {
  HeldAttach& held = held_attach();
  if (code == kLineAttach) {
    std::unique_lock lock(held.mutex);
    held.entered = true;
    held.changed.notify_all();
    held.changed.wait(lock, [&held] { return held.released; });
  }
  LINE_PhyAttach(line, code, argument);
  if (code == kLineDetach) {
    const std::lock_guard lock(held.mutex);
    held.detached = held.released;
  }
}

// The console's stop waits for a start under way only so long, and says so; the start, when it
// attaches after the stop's sweep, ends at once instead of running on without a console.
TEST_F(SessionTest, AStartThatAttachesAfterTheStopGaveUpOnItEndsAtOnce) {
  collect_log_lines();
  RecordingLine line(1);
  LINE_GetLine(1)->stOps.pfAttach = holding_attach;
  HeldAttach& held = held_attach();
  line.type("\r");
  {
    std::unique_lock lock(held.mutex);
    ASSERT_TRUE(held.changed.wait_for(lock, kPatience, [&held] { return held.entered; }));
  }
  std::atomic<bool> stopped{false};
  std::thread stop([&stopped] {
    exec_stop_all_sessions();
    stopped = true;
  });
  const bool gave_up = eventually([&stopped] {
    if (!stopped.load()) advance_clock(std::chrono::seconds(1));
    return stopped.load();
  });
  stop.join();
  EXPECT_TRUE(gave_up);
  std::vector<std::string> stop_reports;
  for (std::string& message : take_log_messages()) {
    if (message.find("console's stop") != std::string::npos) stop_reports.push_back(message);
  }
  EXPECT_THAT(stop_reports, testing::ElementsAre(HasSubstr(
                                "The console's stop found 1 session start(s) not attached after "
                                "20 s; each ends as it attaches.")));
  {
    const std::lock_guard lock(held.mutex);
    held.released = true;
    held.changed.notify_all();
  }
  EXPECT_TRUE(eventually([&held] {
    const std::lock_guard lock(held.mutex);
    return held.detached;
  }));
  EXPECT_EQ(line_session(1), nullptr);
  EXPECT_THAT(line.screen(), Not(HasSubstr(kUserPrompt)));
  LINE_GetLine(1)->stOps.pfAttach = LINE_PhyAttach;
}

TEST_F(SessionTest, AnIdleLimitEndsTheSessionOnTheMovedClock) {
  RecordingLine line(1);
  LINE_GetLine(1)->ulIdleMinutes = 0;
  LINE_GetLine(1)->ulIdleSeconds = 2;
  open(line);
  advance_clock(std::chrono::milliseconds(1500));
  EXPECT_NE(line_session(1), nullptr);
  advance_clock(std::chrono::milliseconds(1500));
  ASSERT_TRUE(eventually([] { return line_use(1) == kLineFree; }));
  EXPECT_THAT(line.screen(), HasSubstr("User interface tty1 is available"));
  // A new Enter starts a new session.
  open(line);
}

TEST_F(SessionTest, TwoSessionsLogTheirCommandsAtOnceInARingOfTwoHundred) {
  RecordingLine one(1);
  RecordingLine two(2);
  LINE_GetLine(1)->ulPrivilege = 3;
  LINE_GetLine(2)->ulPrivilege = 3;
  open(one);
  open(two);
  type_and_settle(one, "system-view\r");
  type_and_settle(two, "system-view\r");
  exec_free_command_log();
  // Both log at once; settings change only later, from one session, since the command line
  // keeps them for all terminals without a lock.
  std::thread first([&] {
    for (int i = 0; i < 125; ++i) type_and_settle(one, "display version\r");
  });
  for (int i = 0; i < 125; ++i) type_and_settle(two, "display version\r");
  first.join();
  EXPECT_EQ(exec_command_log_texts().size(), 200U);
  for (int i = 0; i < 10; ++i) {
    type_and_settle(one, i % 5 == 0
                             ? "super password level 2 simple Pass" + std::to_string(i) + "\r"
                             : "sysname c" + std::to_string(i) + "\r");
  }
  const std::vector<std::string> log = exec_command_log_texts();
  ASSERT_EQ(log.size(), 200U);
  for (size_t i = 0; i < 190; ++i) EXPECT_THAT(log[i], HasSubstr("Cmd:display version"));
  for (int i = 0; i < 10; ++i) {
    EXPECT_THAT(log[190 + i], i % 5 == 0 ? HasSubstr("simple ******")
                                         : HasSubstr("Cmd:sysname c" + std::to_string(i)));
    EXPECT_THAT(log[190 + i], Not(HasSubstr("Pass")));
  }
}

// Two sessions that type settings, displays, help and noise at once share the command line's
// settings without a race.
TEST_F(SessionTest, TwoSessionsTypingRandomLinesAtOnceShareTheSettingsSafely) {
  RecordingLine one(1);
  RecordingLine two(2);
  LINE_GetLine(1)->ulPrivilege = 3;
  LINE_GetLine(2)->ulPrivilege = 3;
  open(one);
  open(two);
  type_and_settle(one, "system-view\r");
  type_and_settle(two, "system-view\r");
  const auto type_randomly = [](RecordingLine& line, unsigned seed) {
    const std::vector<std::string> words = {"sysname edge",
                                            "super password level 2 simple Pa55",
                                            "undo super password level 2",
                                            "super password level 3 cipher ",
                                            "display version",
                                            "display clock",
                                            "undo sysname",
                                            "sysname ?",
                                            "dis\t",
                                            "return",
                                            "system-view",
                                            "command-privilege level 2 view shell display clock",
                                            "undo command-privilege view shell display clock",
                                            "header shell %one line%",
                                            "undo header shell"};
    std::mt19937 random(seed);
    for (int i = 0; i < 150; ++i) {
      std::string typed = words[random() % words.size()];
      if (random() % 4 == 0) typed += std::to_string(random() % 1000);
      if (random() % 8 == 0) typed += static_cast<char>(0x80 + random() % 0x7F);
      type_and_settle(line, typed + "\r");
      if (random() % 16 == 0) type_and_settle(line, "system-view\r");
    }
  };
  std::thread first([&] { type_randomly(one, 1); });
  type_randomly(two, 2);
  first.join();
  type_and_settle(one, "return\r");
  type_and_settle(two, "return\r");
  const std::string name = sysname();
  EXPECT_FALSE(name.empty());
  EXPECT_TRUE(one.wait_for("<" + name + ">")) << one.screen();
}

// "free user-interface" typed on one session ends another line's session once confirmed.
TEST_F(SessionTest, FreeUserInterfaceTypedOnOneLineEndsTheOther) {
  RecordingLine one(1);
  RecordingLine two(2);
  LINE_GetLine(2)->ulPrivilege = 3;
  open(one);
  open(two);
  two.take_new();
  two.type("free user-interface tty 1\r");
  ASSERT_TRUE(two.wait_for("[Y/N]")) << two.screen();
  two.type("y\r");
  ASSERT_TRUE(two.wait_for("[OK]")) << two.screen();
  EXPECT_TRUE(eventually([] { return line_session(1) == nullptr; }));
  EXPECT_NE(line_session(2), nullptr);
}

}  // namespace
}  // namespace yrn::test

namespace yrn::test {
namespace {

TEST_F(SessionTest, ALineWithAPasswordLogsInWithThreeTriesAndThenRunsItsAutoCommand) {
  RecordingLine line(1);
  Line* record = LINE_GetLine(1);
  record->ulLoginMode = kLoginPassword;
  std::snprintf(record->szPassword, sizeof record->szPassword, "%s", "Line9pw");
  line.type("\r");
  for (const char* wrong : {"bad1\r", "bad2\r", "bad3\r"}) {
    ASSERT_TRUE(line.wait_for("Password:")) << line.screen();
    line.type(wrong);
  }
  ASSERT_TRUE(eventually([] { return line_use(1) == kLineFree; }));
  EXPECT_THAT(line.screen(), Not(HasSubstr(kUserPrompt)));

  std::snprintf(record->szAutoCommand, sizeof record->szAutoCommand, "%s", "display version");
  line.type("\r");
  ASSERT_TRUE(line.wait_for("Password:"));
  line.type("Line9pw\r");
  // The auto-execute command runs and ends the session.
  ASSERT_TRUE(eventually([] { return line_use(1) == kLineFree; }));
  const std::string screen = line.screen();
  EXPECT_THAT(screen, HasSubstr("User interface tty1 is available"));
  for (const char* typed : {"bad1", "bad2", "bad3", "Line9pw"}) {
    EXPECT_THAT(screen, Not(HasSubstr(typed)));
  }
}

// A client types its password as soon as it sees the prompt, and the VTY server traces no byte
// of hidden input: the prompt is shown only once the session hides what comes.
TEST_F(SessionTest, ThePasswordPromptIsShownOnlyOnceTheInputIsHidden) {
  std::mutex mutex;
  std::vector<bool> hidden;  // at each password prompt
  RecordingLine line(1);
  Line* record = LINE_GetLine(1);
  record->ulLoginMode = kLoginPassword;
  std::snprintf(record->szPassword, sizeof record->szPassword, "%s", "Line9pw");
  line.watch([&](std::string_view text) {
    if (text.find("Password:") == std::string_view::npos) return;
    const std::shared_ptr<ExecSession> session = line_session(1);
    const std::lock_guard lock(mutex);
    hidden.push_back(session != nullptr && session->no_echo.load());
  });
  line.type("\r");
  for (const char* typed : {"bad1\r", "Line9pw\r"}) {
    ASSERT_TRUE(line.wait_for("Password:")) << line.screen();
    line.type(typed);
  }
  ASSERT_TRUE(line.wait_for(kUserPrompt)) << line.screen();
  // And so at the super password's prompt.
  RecordingLine admin(2);
  LINE_GetLine(2)->ulPrivilege = 3;
  open(admin);
  type_and_settle(admin, "system-view\r");
  type_and_settle(admin, "super password level 3 simple Sup3rSecret\r");
  line.take_new();
  line.type("super 3\r");
  ASSERT_TRUE(line.wait_for("Password:")) << line.screen();
  type_and_settle(line, "Sup3rSecret\r");
  EXPECT_EQ(EXEC_GetUserLevel(1), 3U);
  const std::lock_guard lock(mutex);
  EXPECT_EQ(hidden, (std::vector<bool>{true, true, true}));
}

// Sessions asked for just before the console's stop are ended by it, although their tasks have
// not reached their lines yet; once the stop has begun, neither a line's Enter nor a connection
// starts one.
TEST_F(SessionTest, NoSessionOutlivesTheConsolesStopOrStartsAfterIt) {
  constexpr uint32_t kLines = 8;
  std::vector<std::unique_ptr<RecordingLine>> lines;
  for (uint32_t line = 1; line <= kLines + 1; ++line) {
    lines.push_back(std::make_unique<RecordingLine>(line));
  }
  for (uint32_t line = 1; line <= kLines; ++line) EXPECT_EQ(EXEC_Control(line, kExecStart), 0U);
  stop_console();
  for (uint32_t line = 1; line <= kLines; ++line) {
    EXPECT_EQ(line_session(line), nullptr) << line;
    EXPECT_EQ(line_use(line), kLineFree) << line;
  }
  const uint32_t late = kLines + 1;
  EXPECT_NE(EXEC_Control(late, kExecStart), 0U);
  EXEC_StartTaskDeferred(reinterpret_cast<uintptr_t>(new LineDeferredStart{late, 0}));
  EXPECT_EQ(line_use(late), kLineFree);
  EXPECT_EQ(line_session(late), nullptr);
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_EQ(live_task_count(), 0U);
  cleaned_ = true;
}

TEST_F(SessionTest, TheEnvironmentsExitEndsAndJoinsOpenSessions) {
  RecordingLine one(1);
  RecordingLine two(2);
  open(one);
  open(two);
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_EQ(line_session(1), nullptr);
  EXPECT_EQ(line_session(2), nullptr);
  EXPECT_EQ(live_task_count(), 0U);
  cleaned_ = true;
}

}  // namespace
}  // namespace yrn::test

namespace yrn::test {
namespace {

TEST_F(SessionTest, OnlyADeliveryThatBeginsWithEnterStartsAnExecutive) {
  RecordingLine line(1);
  line.type("abc");
  line.type("def\r");
  EXPECT_EQ(line_use(1), kLineFree);
  open(line);
}

std::mutex g_forwarded_mutex;
std::vector<std::string> g_forwarded;

uint32_t forward(uintptr_t /*driver*/, const uint8_t* data, uint32_t length) {
  const std::lock_guard lock(g_forwarded_mutex);
  g_forwarded.emplace_back(reinterpret_cast<const char*>(data), length);
  return kLineSent;
}

TEST_F(SessionTest, ARedirectedLineForwardsDeliveriesOfUpTo2048BytesInOrder) {
  LINE_SetVtyDriverOps(forward, nullptr);
  RecordingLine line(1);
  LINE_GetLine(1)->ulAsyncMode = 2;
  LINE_GetLine(1)->ulShellDisable = 1;
  const auto driver = std::make_shared<VTYDRV>();
  ASSERT_EQ(LINE_GetRedirectLine(2001, driver), 1U);
  LINE_PhyControl(1, kLineCtlRedirectBegin);
  line.type(std::string(2049, 'x'));
  line.type(std::string(2048, 'a'));
  line.type("b");
  line.type("c");
  ASSERT_TRUE(eventually([] {
    const std::lock_guard lock(g_forwarded_mutex);
    return g_forwarded.size() == 3;
  }));
  const std::lock_guard lock(g_forwarded_mutex);
  EXPECT_EQ(g_forwarded[0], std::string(2048, 'a'));
  EXPECT_EQ(g_forwarded[1], "b");
  EXPECT_EQ(g_forwarded[2], "c");
}

}  // namespace
}  // namespace yrn::test

namespace yrn::test {
namespace {

TEST_F(SessionTest, ALineTypedWhileTheConfigurationIsBuiltIsRefusedWithItsReason) {
  RecordingLine line(1);
  open(line);
  EXPECT_EQ(IFC_GetBusyState(), kIfcBusyNone);
  CFM_BeginBuildingCfg();
  EXPECT_EQ(IFC_GetBusyState(), kIfcBusyBuilding);
  line.type("display version\r");
  ASSERT_TRUE(line.wait_for("System is busy with configuration building up"));
  CFM_EndBuildingCfg();
  EXPECT_EQ(exec_command_log_texts().size(), 0U);
}

}  // namespace
}  // namespace yrn::test

namespace yrn::test {
namespace {

std::atomic<int> g_switched_off{0};

TEST_F(SessionTest, TheLastSessionToEndSwitchesAllDebuggingOff) {
  ASSERT_EQ(IC_RegDebugSwitch(
                0x1830000, "probe", nullptr, [] {}, [] { ++g_switched_off; },
                [](std::string&, uint32_t, uint32_t, uintptr_t&, uint32_t) {}),
            0U);
  RecordingLine one(1);
  RecordingLine two(2);
  open(one);
  open(two);
  EXEC_StopLine(1);
  ASSERT_TRUE(eventually([] { return line_use(1) == kLineFree; }));
  EXPECT_EQ(g_switched_off.load(), 0);
  EXEC_StopLine(2);
  ASSERT_TRUE(eventually([] { return line_use(2) == kLineFree; }));
  EXPECT_EQ(g_switched_off.load(), 1);
}

// A user hotkey types its command in place of whatever stood on the line, and runs it.
TEST_F(SystemSessionTest, AHotkeyRunsItsCommandInPlaceOfTheLine) {
  type_and_settle(line, "hotkey CTRL_T display version\r");
  line.take_new();
  line.type("half typed");
  line.type("\x14");
  ASSERT_TRUE(line.wait_for("yrnapi")) << line.screen();
  type_and_settle(line, "");
  EXPECT_THAT(line.screen(), Not(HasSubstr("half typeddisplay")));
}

// The line table names its types to the registry as it numbers their lines.
TEST_F(SessionTest, TheLineTableRegistersEachTypeWithItsNumbers) {
  struct Row {
    const char* name;
    uint32_t first;
    uint32_t last;
  };
  for (const Row row :
       {Row{"console", 0, 0}, Row{"tty", 1, 32}, Row{"aux", 0, 0}, Row{"vty", 0, 14}}) {
    const LineTypeRecord* type = LINE_FindType(row.name);
    ASSERT_NE(type, nullptr) << row.name;
    EXPECT_EQ(type->ulFirst, row.first) << row.name;
    EXPECT_EQ(type->ulLast, row.last) << row.name;
  }
  EXPECT_EQ(LINE_GetTypeTotal(), 49U);
}

}  // namespace
}  // namespace yrn::test
