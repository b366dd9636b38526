/*
 * Logs commands with EXEC_LogCommand, from named test tasks or from the test's own thread, and
 * reads the entries back as text, oldest first. The log outlives a single call, so the fixture
 * frees it after each test. The tests cover the entry's layout, the ring's wrap, two writers at
 * once, overlong commands, failing allocations and the item passed to the information center.
 */
#include "console/terminal/command_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "log/info_queues.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

using testing::ElementsAre;
using testing::MatchesRegex;

// Matches the shape of date and time, not their values, so the clock does not matter.
constexpr const char* kStamp = "[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}";

class CommandLogTest : public testing::Test {
 protected:
  CommandLogTest() { test::start_os(); }
  // The log is not a member of the fixture; entries left in it would be counted by the next test.
  ~CommandLogTest() override { exec_free_command_log(); }

  // Runs the commands on a task named CLOG, the name that the entries then show. The join lets the
  // caller read the log at once and keeps the captured list alive while the task uses it.
  static void log_in_task(const std::vector<std::string>& commands) {
    test::TestTask task(
        [&] {
          for (const std::string& command : commands) EXPECT_EQ(EXEC_LogCommand(0, command), 0);
        },
        "CLOG");
    task.join();
  }
};

TEST_F(CommandLogTest, AnEntryNamesTimeTaskPeerUserAndCommand) {
  log_in_task({"display version"});
  EXPECT_EQ(EXEC_LogCommand(kCfgFileTerminal, "sysname ******"), 0);
  // The task name is aligned to the right, so CLOG follows one space and *** two. A missing peer
  // fills 16 places and a missing user 32, stars included.
  EXPECT_THAT(
      exec_command_log_texts(),
      ElementsAre(MatchesRegex(std::string(kStamp) +
                               " CLOG   \\*\\* {14}\\*\\* {30}\r\n  Cmd:display version\r\n"),
                  MatchesRegex(std::string(kStamp) +
                               "  \\*\\*\\*   \\*\\* {14}\\*\\* {30}\r\n  Cmd:sysname "
                               "\\*\\*\\*\\*\\*\\*\r\n")));
}

TEST_F(CommandLogTest, TheRingKeepsTheLatest200Commands) {
  std::vector<std::string> commands;
  for (int i = 1; i <= 202; ++i) commands.push_back("command " + std::to_string(i));
  log_in_task({commands.begin(), commands.begin() + 200});
  std::vector<std::string> texts = exec_command_log_texts();
  ASSERT_EQ(texts.size(), 200);
  EXPECT_TRUE(texts.front().ends_with("Cmd:command 1\r\n"));
  EXPECT_TRUE(texts.back().ends_with("Cmd:command 200\r\n"));

  log_in_task({commands[200], commands[201]});
  texts = exec_command_log_texts();
  ASSERT_EQ(texts.size(), 200);
  EXPECT_TRUE(texts.front().ends_with("Cmd:command 3\r\n"));
  // Two more commands have pushed out the first two, so index 197 holds command 3 + 197 = 200.
  EXPECT_TRUE(texts[197].ends_with("Cmd:command 200\r\n"));
  EXPECT_TRUE(texts.back().ends_with("Cmd:command 202\r\n"));
}

// Together the tasks log 300 commands, so the ring wraps while both write. The full pattern on
// each entry would expose a text mixed from two writers.
TEST_F(CommandLogTest, TwoTasksLogAtOnce) {
  const auto log_from = [](const char* name) {
    for (int i = 0; i < 150; ++i) EXPECT_EQ(EXEC_LogCommand(0, name), 0);
  };
  test::TestTask first([&] { log_from("first"); }, "ONE");
  test::TestTask second([&] { log_from("second"); }, "TWO");
  first.join();
  second.join();
  const std::vector<std::string> texts = exec_command_log_texts();
  ASSERT_EQ(texts.size(), kCmdLogSize);
  for (const std::string& text : texts) {
    EXPECT_THAT(text,
                MatchesRegex(std::string(kStamp) + "  (ONE|TWO)   .*\r\n  Cmd:(first|second)\r\n"));
  }
}

TEST_F(CommandLogTest, ALongCommandIsCutToTheEntry) {
  const std::string command(400, 'x');
  EXPECT_EQ(EXEC_LogCommand(0, command), 0);
  const std::vector<std::string> texts = exec_command_log_texts();
  ASSERT_EQ(texts.size(), 1);
  EXPECT_EQ(texts[0].size(), kCmdLogTextSize - 1);
  // 83 characters come before the command: 19 of time, 8 for the task, 16 for the peer, 32 for the
  // user, 4 for the line break and indent, and 4 for "Cmd:". The closing line break is cut off as
  // well.
  EXPECT_TRUE(texts[0].ends_with("Cmd:" + std::string(kCmdLogTextSize - 1 - 83, 'x')));
}

// Every allocation of the first command in turn fails: nothing is logged and nothing leaks.
TEST_F(CommandLogTest, WantOfMemoryLogsNothingAndLeaksNothing) {
  const test::ExpectNoPoolLeak no_leak;
  // Round n lets n allocations succeed and refuses the next. With 200 entries, rounds 0 to 200
  // fail in the ring or the text, round 201 loses the item, and round 202 meets no refusal and
  // ends the loop.
  for (uint32_t successes = 0;; ++successes) {
    uint32_t refused = 0;
    uint32_t result = 0;
    {
      // The inner scope ends the refusals before the log is read and freed.
      const test::FailingAllocations failing(successes, 1);
      result = EXEC_LogCommand(0, "display version");
      refused = failing.refused();
    }
    if (refused == 0) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(successes, kCmdLogSize + 1 + 1);  // the ring, the text and the item
      break;
    }
    if (successes <= kCmdLogSize) {
      EXPECT_EQ(result, 1) << successes;
      EXPECT_EQ(exec_command_log_texts().size(), 0);
    } else {
      EXPECT_EQ(result, 0) << successes;  // the item only is lost
    }
    // Makes the next round build the ring anew; otherwise its allocations would not be tried
    // again.
    exec_free_command_log();
  }
  // Must come before no_leak is destroyed at the end of the body, because the fixture's destructor
  // frees the log later than that.
  exec_free_command_log();
}

TEST_F(CommandLogTest, EachCommandIsSentToTheInformationCenter) {
  ASSERT_TRUE(open_info_queues());
  log_in_task({"display current-configuration"});
  InfoItem item = take_info_item(InfoKind::kLog);
  ASSERT_TRUE(item);
  EXPECT_EQ(IC_GetInfoId(item), kInfoShellCmd);
  ASSERT_EQ(IC_GetInfoParamNum(item), 4);
  std::vector<std::string> texts;
  for (uint32_t index = 0; index < 4; ++index) {
    InfoType type{};
    std::vector<uint8_t> value;
    ASSERT_EQ(IC_GetInfoParam(item, index, type, value), 0);
    EXPECT_EQ(type, InfoType::kString);
    // The value is cut at its first zero byte, or taken whole if it has none.
    texts.emplace_back(value.begin(), std::find(value.begin(), value.end(), 0));
  }
  EXPECT_THAT(texts, ElementsAre("CLOG", "**", "**", "display current-configuration"));
  // The item was taken out of its queue, so the test frees it itself, before the queues go.
  IC_FreeInfo(item);
  delete_info_queues();
}

}  // namespace
}  // namespace yrn
