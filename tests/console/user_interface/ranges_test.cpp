// The user-interface module's dispatch, range names, range walk, absent-line report, trace switch,
// view entry and VTY maximum, on the started console with a session on a recording TTY line that
// types the commands and sees their texts.

#include "console/user_interface/ranges.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "console/cli/view_changes.h"
#include "console/plane/message.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/login.h"
#include "console/vty/line_types.h"
#include "ui_fixture.h"

namespace yrn::test {
namespace {

TEST_F(UserInterface, ParsesRangeNamesAndTurnsTypedNumbersIntoLineIndices) {
  struct Case {
    const char* name;
    uint32_t result;
    LineRange range;
  };
  const Case cases[] = {
      {"ui-vty0-4", 0, {kLineVty, 0, 4}},
      {"ui-tty1", 0, {kLineTty, 1, 1}},
      {"ui-console0", 0, {kLineCon, 0, 0}},
      {"ui5-7", 0, {kLineAbsolute, 5, 7}},
      {"ui34", 0, {kLineAbsolute, 34, 34}},
      {" \t\r\nui-aux0", 0, {kLineAux, 0, 0}},
      {"", 1, {}},
      {" \t \r\n", 1, {}},
      {"--", 1, {}},
      {"ui-vty0-x", 1, {}},
      {"ui5-x", 1, {}},
      {"ui5-99999999999", 1, {}},
  };
  for (const Case& c : cases) {
    LineRange range;
    EXPECT_EQ(LINE_ParseRangeName(c.name, range), c.result) << c.name;
    if (c.result != 0) continue;
    EXPECT_EQ(range.ulLineTypeIndex, c.range.ulLineTypeIndex) << c.name;
    EXPECT_EQ(range.ulFirstNumber, c.range.ulFirstNumber) << c.name;
    EXPECT_EQ(range.ulLastNumber, c.range.ulLastNumber) << c.name;
  }

  const std::pair<std::pair<uint32_t, uint32_t>, uint32_t> indices[] = {
      {{kLineCon, 0}, 0},  {{kLineTty, 1}, 1},   {{kLineTty, 32}, 32},    {{kLineAux, 0}, 33},
      {{kLineVty, 0}, 34}, {{kLineVty, 14}, 48}, {{4, 0}, kLineBadIndex},
  };
  for (const auto& [typed, index] : indices) {
    EXPECT_EQ(LINE_GetAbsIndex(typed.first, typed.second), index)
        << typed.first << " " << typed.second;
  }
}

TEST_F(UserInterface, AnswersACommandWithoutHandlerWithErrorFiveOnTheRequest) {
  CfgMsg* request = nullptr;
  ASSERT_EQ(CFG_CreateMsg(1, 0, request), 0U);
  CFG_SetMsgOpType(request, kCfgOpCommand);
  ASSERT_EQ(CFG_AddMsgPara(request, 0, 0x1400A01, kCfgParaU32, 0, 4), 0U);
  CfgMsg* reply = nullptr;
  EXPECT_EQ(LINE_CfgMsgProc(request, reply), 0U);
  EXPECT_EQ(reply, request);
  uint32_t code = 0;
  uint32_t index = 0;
  CFG_GetMsgError(reply, code, index);
  EXPECT_EQ(code, 5U);
  EXPECT_EQ(index, kCfgWholeRequest);
  CFG_FreeMsg(reply);
}

std::vector<uint32_t> g_visited;
uint32_t g_stop_at = kLineCount;

uint32_t record_line(uint32_t index, uint32_t /*terminal*/, const void* /*value*/) {
  g_visited.push_back(index);
  return index == g_stop_at ? kLineWalkStop : kLineWalkOn;
}

TEST_F(UserInterface, WalksARangeInOrderUntilASetterStopsAndRefusesItWholeWhileALineIsBusy) {
  const auto walk = [](uint32_t type, uint32_t first, uint32_t last) {
    g_visited.clear();
    LINE_ForEachInRange(type, first, last, 1, record_line, nullptr);
    return g_visited;
  };
  EXPECT_EQ(walk(kLineVty, 0, 4), (std::vector<uint32_t>{34, 35, 36, 37, 38}));
  EXPECT_EQ(walk(kLineTty, 31, 32), (std::vector<uint32_t>{31, 32}));
  EXPECT_EQ(walk(kLineAbsolute, 46, 0xFFFFFFFF), (std::vector<uint32_t>{46, 47, 48}))
      << "the walk ends with the table";
  EXPECT_TRUE(walk(kLineNoType, 0, 0).empty());
  g_stop_at = 36;
  EXPECT_EQ(walk(kLineVty, 0, 4), (std::vector<uint32_t>{34, 35, 36}));
  g_stop_at = kLineCount;
  EXPECT_TRUE(tty_.take_new().empty());

  LINE_GetLine(37)->usBatchRun = 1;
  for (const auto& [type, first, last] :
       {std::tuple{uint32_t{kLineVty}, 0U, 4U}, {kLineAbsolute, 34U, 38U}}) {
    EXPECT_TRUE(walk(type, first, last).empty());
    EXPECT_EQ(tty_.take_new(),
              "\r\nThe length value of line 37 can't be set now, please try later.\r\n");
  }
  LINE_GetLine(37)->usBatchRun = 0;
}

TEST_F(UserInterface, ListsTheRunsOfAbsentLinesAndReportsThem) {
  for (const uint32_t index : {40U, 41U, 44U, 48U}) LINE_GetLine(index)->ulPresent = 0;
  EXPECT_EQ(LINE_CountAbsentLines(34, 48), 4U);
  std::string text;
  EXPECT_EQ(LINE_ListAbsentLines(34, 48, text), 0U);
  EXPECT_EQ(text, "40-41  44  48  ");
  text.clear();
  EXPECT_EQ(LINE_ListAbsentLines(39, 40, text), 0U);
  EXPECT_EQ(text, "40  ") << "a run open at the end ends at the range's last line";
  text.clear();
  EXPECT_EQ(LINE_ListAbsentLines(44, kLineOneLine, text), 0U);
  EXPECT_EQ(text, " 44");
  EXPECT_EQ(LINE_CountAbsentLines(34, kLineOneLine), 0U);
  for (const auto& [first, last] : {std::pair{50U, kLineOneLine}, {34U, 50U}, {40U, 39U}}) {
    EXPECT_EQ(LINE_CountAbsentLines(first, last), 1U) << first << "-" << last;
    EXPECT_EQ(LINE_ListAbsentLines(first, last, text), 1U) << first << "-" << last;
  }

  EXPECT_EQ(LINE_ReportAbsentLines(1, 34, 39), 0U);
  EXPECT_TRUE(tty_.take_new().empty());
  EXPECT_EQ(LINE_ReportAbsentLines(1, 34, 48), 1U);
  EXPECT_EQ(tty_.take_new(), "\r\n No physical hardware support for UI(s):\r\n40-41  44  48  ");
  EXPECT_EQ(LINE_ReportAbsentLines(1, 54, kLineOneLine), 1U);
  EXPECT_EQ(tty_.take_new(), "\r\n No physical hardware support for some UI(s)\r\n");
  for (const uint32_t index : {40U, 41U, 44U, 48U}) LINE_GetLine(index)->ulPresent = 1;
}

TEST_F(UserInterface, SwitchesTheTraceWithTheUndoFlag) {
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1401801, 0U}}).result, 0U);
  EXPECT_EQ(g_ulLineDebug.load(), 1U);
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1401801, 1U}}).result, 0U);
  EXPECT_EQ(g_ulLineDebug.load(), 0U);
  EXPECT_TRUE(tty_.take_new().empty());
}

TEST_F(UserInterface, EntersTheViewForTheSelectedLinesWithTheRangeAsPromptName) {
  struct Case {
    Records records;
    uint32_t result;
    const char* view;
    const char* text;
  };
  const Case cases[] = {
      {{{0x1400101, std::string("vt")}, {0x1400102, 0U}, {0x1400104, 4U}},
       0,
       "user-interface ui-vty0-4",
       ""},
      {{{0x1400102, 34U}, {0x1400104, 48U}}, 0, "user-interface ui34-48", ""},
      // The console has no driver here: absolute line 0 is absent.
      {{{0x1400101, std::string("console")}, {0x1400102, 0U}},
       0,
       "system system",
       "\r\n No physical hardware support for UI(s):\r\n 0"},
      {{{0x1400103, std::string("tty1")}}, 0, "user-interface ui-tty1", ""},
      {{{0x1400102, 1U}}, 0, "user-interface ui1", ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(CLI_EnterCmdMode(tty_.line(), "system"), 0U);
    const Outcome outcome = send(LINE_CfgMsgProc, c.records);
    EXPECT_EQ(outcome.result, c.result) << c.view;
    EXPECT_EQ(where(), c.view);
    EXPECT_EQ(tty_.take_new(), c.text) << c.view;
  }

  ASSERT_EQ(CLI_EnterCmdMode(tty_.line(), "system"), 0U);
  const std::string system = where();
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1400101, std::string("vty")}, {0x1400102, 20U}}).result, 0U);
  EXPECT_EQ(tty_.take_new(), "\r\n No physical hardware support for some UI(s)\r\n");
  EXPECT_EQ(where(), system);
  // Only line 1 has a driver.
  EXPECT_EQ(
      send(LINE_CfgMsgProc, {{0x1400101, std::string("tty")}, {0x1400102, 1U}, {0x1400104, 3U}})
          .result,
      0U);
  EXPECT_EQ(tty_.take_new(), "\r\n No physical hardware support for UI(s):\r\n2-3  ");
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1400101, std::string("modem")}, {0x1400102, 0U}}).result, 1U);
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1400101, std::string(256, 'v')}, {0x1400102, 0U}}).result,
            1U);
  EXPECT_EQ(where(), system);
  EXPECT_TRUE(tty_.take_new().empty());
}

TEST_F(UserInterface, SetsShowsAndResetsTheVtyMaximumOnlyWhereTheUsersFit) {
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1403001, 3U}}).result, 0U);
  EXPECT_EQ(g_ulMaxVtyUser.load(), 3U);
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1403003, 1U}}).result, 0U);
  EXPECT_EQ(tty_.take_new(), "\n\r Maximum of VTY user:3 ");
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1403002, 1U}}).result, 0U);
  EXPECT_EQ(g_ulMaxVtyUser.load(), kLineDefaultMaxVty);

  g_ulTelnetUserNum = 3;
  Outcome outcome = send(LINE_CfgMsgProc, {{0x1403001, 2U}});
  EXPECT_EQ(outcome.result, 1U);
  EXPECT_EQ(outcome.error, 0U);
  EXPECT_EQ(tty_.take_new(),
            "\r\n There is more VTY users than the configured number. This configuration will not "
            "take effect!");
  g_ulTelnetUserNum = 0;

  for (const uint32_t maximum : {16U, 100U}) {
    outcome = send(LINE_CfgMsgProc, {{0x1403001, maximum}});
    EXPECT_EQ(outcome.result, 1U) << maximum;
    EXPECT_EQ(outcome.error, 1U) << maximum;
    EXPECT_EQ(tty_.take_new(), "\r\n Configuration is incorrect.Please try again!") << maximum;
  }
  EXPECT_EQ(g_ulMaxVtyUser.load(), kLineDefaultMaxVty);
  EXPECT_EQ(LINE_CheckMaxVty(15), kMaxVtyAllowed);
  EXPECT_EQ(LINE_CheckMaxVty(0), kMaxVtyAllowed) << "no VTY line is in use";

  // VTY 4 in use: the typing line's session stands in for a telnet user's.
  const auto lend_session = [this](std::shared_ptr<ExecSession> session) {
    const std::lock_guard lock(console_mutex());
    LINE_GetLine(kLineFirstVty + 4)->pstSession = std::move(session);
  };
  lend_session(line_session(tty_.line()));
  outcome = send(LINE_CfgMsgProc, {{0x1403001, 4U}});
  EXPECT_EQ(outcome.result, 1U);
  EXPECT_EQ(outcome.error, 1U);
  EXPECT_EQ(tty_.take_new(), "\r\n Configuration is incorrect.Please try again!");
  EXPECT_EQ(LINE_CheckMaxVty(5), kMaxVtyAllowed);
  lend_session(nullptr);
  EXPECT_EQ(g_ulMaxVtyUser.load(), kLineDefaultMaxVty);
}

}  // namespace
}  // namespace yrn::test
