/*
 * Checks how the line table and the calls that take a line index behave when there is no session
 * behind the index, and how a session's command history is stored. The first tests go from the
 * bare table to a list of calls with their expected answers and then to calls that look up the
 * running task's own line. The history tests use a fixture that attaches a real session to a
 * placed line, so that calls by index reach it while the test reads the session's fields directly.
 */
#include "console/terminal/session_access.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "console/terminal/editor.h"
#include "console/terminal/history.h"
#include "console/terminal/placed_line.h"
#include "console/terminal/session.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

constexpr uint32_t kLastLine = kLineCount - 1;

TEST(TerminalLines, TheTableIsEmptyAndEndsAtItsLastIndex) {
  // This holds only while no test leaves a record in the global table; PlacedLine clears its slot
  // when it is destroyed.
  for (uint32_t index = 0; index < kLineCount; ++index) EXPECT_EQ(LINE_GetLine(index), nullptr);
  const test::PlacedLine last(kLastLine, 24);
  EXPECT_EQ(LINE_GetLine(kLastLine), last.record());
  for (const uint32_t index : {kLineCount, kCfgFileTerminal, UINT32_MAX}) {
    EXPECT_EQ(LINE_GetLine(index), nullptr) << index;
  }
}

// One call under test, wrapped so that it takes just a line index, with its name for the failure
// message and the answers expected from it.
struct Answer {
  const char* call;
  std::function<uint32_t(uint32_t line)> ask;
  uint32_t without_session;
  // Held apart from without_session because the pseudo-terminal can have its own answer, as the
  // user level does.
  uint32_t for_999;
};

// A line with a record, one without, and the pseudo-terminal.
TEST(TerminalSessions, LinesWithoutSessionGetTheirAnswers) {
  const Answer answers[] = {
      {"GetUserLevel", EXEC_GetUserLevel, kNoSessionUserLevel, kCfgFileUserLevel},
      {"SetUserLevel", [](uint32_t line) { return EXEC_SetUserLevel(line, 3); }, 1, 1},
      {"SetPromptLen", [](uint32_t line) { return EXEC_SetPromptLen(line, 12); }, 1, 1},
      {"IsConsole", EXEC_IsConsole, 0, 0},
      {"GetLanguage", EXEC_GetLanguage, 0, 0},
      {"GetLangId", EXEC_GetLangId, 0, 0},
      {"SetLanguage", [](uint32_t line) { return EXEC_SetLanguage(line, 1); }, 1, 1},
      {"SetBuildCfgFlag", [](uint32_t line) { return EXEC_SetBuildCfgFlag(line, 1); }, 1, 1},
      {"GetTaskId", EXEC_GetTaskId, 0, 0},
      {"IsNotStopping", EXEC_IsNotStopping, 1, 1},
      {"SetAppFlag", [](uint32_t line) { return EXEC_SetAppFlag(line, 7); }, 1, 1},
      {"GetAppFlag", EXEC_GetAppFlag, 0, 0},
      {"ClearAppFlag", EXEC_ClearAppFlag, 1, 1},
      {"SetNoLog", [](uint32_t line) { return EXEC_SetNoLog(line, 1); }, 1, 1},
      {"AddHistory", [](uint32_t line) { return EXEC_AddHistory(line, "display version"); }, 1, 1},
      {"RunHotkeyCmd", [](uint32_t line) { return EXEC_RunHotkeyCmd(line, "display"); }, 1, 1},
  };
  const test::PlacedLine placed(0, 24);
  for (const Answer& answer : answers) {
    for (const uint32_t line : {0U, kLastLine, kLineCount}) {
      EXPECT_EQ(answer.ask(line), answer.without_session) << answer.call << " " << line;
    }
    EXPECT_EQ(answer.ask(kCfgFileTerminal), answer.for_999) << answer.call;
  }
  EXPECT_EQ(EXEC_GetSession(0), nullptr);
  EXPECT_EQ(EXEC_GetSession(kCfgFileTerminal), nullptr);
  // No result is checked for these two calls; the test needs them to return on a line without a
  // session.
  EXEC_StopLine(0);
  EXEC_SetNoBreak(0, 1);
}

TEST(TerminalSessions, NoTaskRunsATerminalsSession) {
  test::start_os();
  EXPECT_EQ(EXEC_GetSelfLine(), kCfgFileTerminal);
  EXPECT_EQ(EXEC_GetSelfLanguage(), 0);
  uint32_t self_line = 0;
  std::string view_name = "system";
  // Starts at 1 so that the 0 expected below proves that the call wrote it.
  uint32_t flag = 1;
  test::run_in_task([&] {
    self_line = EXEC_GetSelfLine();
    EXPECT_EQ(EXEC_GetBuildCfgInfo(view_name, flag), kExecOk);
  });
  EXPECT_EQ(self_line, kCfgFileTerminal);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(view_name, "system");
}

// The history keeps its newest commands, oldest first, whatever its size becomes.
class TerminalHistory : public testing::Test {
 protected:
  // The size is set before the allocation, which is given nothing but the session to take it from.
  // The session is attached to the line last, when its history exists.
  TerminalHistory() {
    test::start_os();
    session_->ulHistorySize = 10;
    EXPECT_EQ(EXEC_AllocHistory(*session_), 0U);
    placed_.record()->pstSession = session_;
  }
  // The line lets go of the session before the history is freed, so a lookup by index cannot meet
  // freed entries; session_ still keeps the object alive.
  ~TerminalHistory() override {
    placed_.record()->pstSession.reset();
    EXEC_FreeHistory(*session_);
  }

  void add(std::initializer_list<const char*> commands) {
    for (const char* command : commands) EXPECT_EQ(EXEC_AddHistory(kLine, command), kExecOk);
  }
  // Reads every slot up to the history size, used or not. An unused slot must therefore hold an
  // empty string and not a null pointer, from which no std::string can be made.
  std::vector<std::string> entries() const {
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < session_->ulHistorySize; ++i) {
      texts.emplace_back(session_->ppszHistory[i]);
    }
    return texts;
  }

  static constexpr uint32_t kLine = 34;
  test::PlacedLine placed_{kLine, 24};
  std::shared_ptr<ExecSession> session_ = std::make_shared<ExecSession>();
};

TEST_F(TerminalHistory, AFullHistoryDropsItsOldestCommand) {
  ASSERT_EQ(EXEC_SetHistorySize(kLine, 3), 0U);
  add({"a", "b", "c", "d"});
  EXPECT_EQ(entries(), (std::vector<std::string>{"b", "c", "d"}));
  // The position counts the used entries: it stays at 3 after the fourth command because \"a\" was
  // dropped to make room.
  EXPECT_EQ(session_->ulHistoryPos, 3U);
}

TEST_F(TerminalHistory, ResizingKeepsTheNewestCommands) {
  add({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  ASSERT_EQ(EXEC_SetHistorySize(kLine, 4), 0U);
  EXPECT_EQ(entries(), (std::vector<std::string>{"7", "8", "9", "10"}));
  EXPECT_EQ(session_->ulHistoryPos, 4U);
  ASSERT_EQ(EXEC_SetHistorySize(kLine, 6), 0U);
  // Growing from 4 to 6 keeps the entries in place and adds empty slots behind them, so the next
  // command lands in slot 4.
  EXPECT_EQ(entries(), (std::vector<std::string>{"7", "8", "9", "10", "", ""}));
  add({"11"});
  EXPECT_EQ(entries()[4], "11");
  EXPECT_EQ(session_->ulHistoryPos, 5U);
  // A part-filled history shrunk below its used entries keeps the newest, not its empty tail.
  ASSERT_EQ(EXEC_SetHistorySize(kLine, 2), 0U);
  EXPECT_EQ(entries(), (std::vector<std::string>{"10", "11"}));
  ASSERT_EQ(EXEC_SetHistorySize(kLine, 0), 0U);
  EXPECT_EQ(session_->ppszHistory, nullptr);
  EXPECT_EQ(session_->ulHistoryPos, 0U);
  // With size 0 there is no array to write to, and the call has to fail instead of storing the
  // command.
  EXPECT_EQ(EXEC_AddHistory(kLine, "12"), 1U);
}

}  // namespace
}  // namespace yrn
