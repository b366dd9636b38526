// The command-line state of the configuration file's terminal: its starting view, the view
// changes and their way back, the terminal counts of the instances, and the prompt.

#include "console/cli/term_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../terminal/placed_line.h"
#include "cli_fixture.h"
#include "console/cli/prompt.h"
#include "console/cli/screen.h"
#include "console/cli/view_changes.h"
#include "console/config_file/sections.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/lines.h"

namespace yrn::test {
namespace {

constexpr uint32_t kTerm = kCfgFileTerminal;

// Below "system" two interface view types, and two protocol view types below the first.
class TermState : public CommandLineTest {
 protected:
  TermState() {
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
    for (const char* type : {"testif", "testif2"}) {
      EXPECT_EQ(CLI_CreateCmdTemplet(type, nullptr, kViewInterface), kCliOk);
      EXPECT_EQ(CLI_SetCmdTempletParent(type, "system"), kCliOk);
    }
    for (const char* type : {"testsub", "testsub2"}) {
      EXPECT_EQ(CLI_CreateCmdTemplet(type, nullptr, kViewProtocol), kCliOk);
      EXPECT_EQ(CLI_SetCmdTempletParent(type, "testif"), kCliOk);
    }
    EXPECT_EQ(CLI_CreateCmdTemplet("testtop", nullptr, kViewTop), kCliOk);
    for (const auto& [type, name] : {std::pair{"testif", "tif1"},
                                     {"testif2", "tif2"},
                                     {"testsub", "sub1"},
                                     {"testsub2", "sub2"},
                                     {"testtop", "top1"}}) {
      CLI_CreateCmdMode(type, name, kCliNone);
      EXPECT_NE(CLI_FindCmdMode(name), nullptr) << name;
    }
    EXPECT_EQ(EXEC_CreateCfgFileState(), 0U);
    state = EXEC_GetCliState(kTerm);
  }
  ~TermState() override {
    EXPECT_EQ(EXEC_DeleteCfgFileState(), 0U);
    CFM_SetCfgState(kCfgStateNone);
  }

  std::string where() const { return state->view == nullptr ? "" : state->view->name; }
  static uint32_t count(const char* name) { return CLI_FindCmdMode(name)->terminals; }
  // What "quit" does.
  uint32_t quit() const {
    return CLI_EnterPreviousView(kTerm, CLI_GetUserAccessInfor(state->view->name, kTerm));
  }
  std::string prompt() const {
    char text[kCliPromptSize];
    CLI_BuildPrompt(*state, text);
    return text;
  }

  CliTermState* state = nullptr;
};

TEST_F(TermState, StartsInSystemAndLeavesItsCountWhenDeleted) {
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->terminal, kTerm);
  EXPECT_EQ(state->privilege, 15U);
  EXPECT_EQ(where(), "system");
  EXPECT_STREQ(state->view_name, "system");
  EXPECT_EQ(state->prompt_enable, 1U);
  EXPECT_EQ(state->error_report_enable, 1U);
  EXPECT_EQ(state->complete_blank, 1U);
  EXPECT_EQ(state->prompt_name_mode, kPromptInstanceName);
  EXPECT_EQ(count("system"), 1U);
  EXPECT_EQ(EXEC_GetCmdMode(kTerm), CLI_FindCmdMode("system"));
  std::string type;
  EXPECT_EQ(CLI_GetCurTempletName(kTerm, type), 0U);
  EXPECT_EQ(type, "system");

  // Only the pseudo-terminal has a state; making it again keeps it.
  EXPECT_EQ(EXEC_GetCliState(0), nullptr);
  EXPECT_EQ(EXEC_GetCmdMode(0), nullptr);
  EXPECT_EQ(CLI_GetCurTempletName(0, type), 1U);
  EXPECT_EQ(EXEC_CreateCfgFileState(), 0U);
  EXPECT_EQ(EXEC_GetCliState(kTerm), state);

  EXPECT_EQ(CLI_CreateTermState(1000), nullptr);
  EXPECT_EQ(CLI_DeleteTermState(nullptr), 0U);

  EXPECT_EQ(CLI_EnterCmdMode(kTerm, "tif1"), kCliOk);
  EXPECT_EQ(count("tif1"), 1U);
  EXPECT_EQ(count("system"), 0U);
  EXPECT_EQ(EXEC_DeleteCfgFileState(), 0U);
  EXPECT_EQ(EXEC_GetCliState(kTerm), nullptr);
  EXPECT_EQ(count("tif1"), 0U);
  EXPECT_EQ(CLI_GetUserAccessInfor("tif1", kTerm), nullptr);

  // Once the configuration is recovered a terminal starts in the user view.
  CFM_SetCfgState(kCfgStateRecovered);
  EXPECT_EQ(EXEC_CreateCfgFileState(), 0U);
  state = EXEC_GetCliState(kTerm);
  EXPECT_EQ(where(), "monitor");
  EXPECT_EQ(count("monitor"), 1U);
}

TEST_F(TermState, QuitsBackTheWayItCameAndNeverFails) {
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "monitor"), kCliOk);
  EXPECT_EQ(count("monitor"), 1U);
  EXPECT_EQ(count("system"), 0U);
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "system"), kCliOk);
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "tif1"), kCliOk);
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "sub1"), kCliOk);
  EXPECT_STREQ(CLI_GetUserAccessInfor("sub1", kTerm)->previous_view, "tif1");
  EXPECT_EQ(quit(), kCliOk);
  EXPECT_EQ(where(), "tif1");
  EXPECT_EQ(quit(), kCliOk);
  EXPECT_EQ(where(), "system");
  EXPECT_EQ(quit(), kCliOk);
  EXPECT_EQ(where(), "monitor");
  // The user view has no record: quit goes to "system".
  EXPECT_EQ(quit(), kCliOk);
  EXPECT_EQ(where(), "system");
  for (const char* name : {"monitor", "tif1", "sub1"}) EXPECT_EQ(count(name), 0U) << name;
  EXPECT_EQ(count("system"), 1U);

  // A sibling entered from sub1 returns to where sub1 would.
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "tif1"), kCliOk);
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "sub1"), kCliOk);
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "sub2"), kCliOk);
  EXPECT_EQ(quit(), kCliOk);
  EXPECT_EQ(where(), "tif1");
  // A view of another branch starts a new way back to "system".
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "tif2"), kCliOk);
  EXPECT_EQ(quit(), kCliOk);
  EXPECT_EQ(where(), "system");
}

TEST_F(TermState, KeepsTheGivenNameOrAliasOnTheWayBack) {
  ASSERT_EQ(CLI_EnterCmdModeWithName(kTerm, "tif1", "GigabitX"), kCliOk);
  EXPECT_EQ(state->prompt_name_mode, kPromptGivenName);
  EXPECT_EQ(prompt(), "\r\n[Brennix-GigabitX]");
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "sub1"), kCliOk);
  EXPECT_EQ(state->prompt_name_mode, kPromptInstanceName);
  EXPECT_EQ(prompt(), "\r\n[Brennix-sub1]");
  EXPECT_EQ(quit(), kCliOk);
  EXPECT_EQ(where(), "tif1");
  EXPECT_EQ(prompt(), "\r\n[Brennix-GigabitX]");

  ASSERT_EQ(CLI_EnterCmdModeWithAlias(kTerm, "tif1", "alias1"), kCliOk);
  EXPECT_EQ(state->prompt_name_mode, kPromptAlias);
  EXPECT_STREQ(state->view_name, "alias1");
  EXPECT_EQ(prompt(), "\r\n[Brennix-tif1]");
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "sub1"), kCliOk);
  EXPECT_EQ(quit(), kCliOk);
  EXPECT_EQ(state->prompt_name_mode, kPromptAlias);
  EXPECT_STREQ(state->view_name, "alias1");

  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "system"), kCliOk);
  EXPECT_EQ(prompt(), "\r\n[Brennix]");
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "monitor"), kCliOk);
  EXPECT_EQ(prompt(), "\r\n<Brennix>");
}

TEST_F(TermState, RefusesEntriesWithoutChangingAnything) {
  const std::string too_long(kViewNameMax + 1, 'n');
  struct Case {
    uint32_t terminal;
    const char* view;
    std::string prompt_name;
  };
  for (const Case& c : {Case{0, "tif1", "name"}, Case{kTerm, "nowhere", "name"},
                        Case{kTerm, "tif1", ""}, Case{kTerm, "tif1", too_long}}) {
    EXPECT_EQ(CLI_EnterCmdModeWithName(c.terminal, c.view, c.prompt_name), kCliRefused);
    EXPECT_EQ(CLI_EnterCmdModeWithAlias(c.terminal, c.view, c.prompt_name), kCliRefused);
  }
  EXPECT_EQ(CLI_EnterCmdMode(0, "tif1"), kCliRefused);
  EXPECT_EQ(CLI_EnterCmdMode(kTerm, "nowhere"), kCliRefused);
  EXPECT_EQ(where(), "system");
  EXPECT_STREQ(state->view_name, "system");
  EXPECT_EQ(count("system"), 1U);
  EXPECT_EQ(count("tif1"), 0U);
  EXPECT_EQ(CLI_GetUserAccessInfor("tif1", kTerm), nullptr);
}

TEST_F(TermState, LeavesADeletedViewItselfBeforeItsNextLineOrPrompt) {
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "tif1"), kCliOk);
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "sub1"), kCliOk);
  ASSERT_EQ(CLI_DeleteCmdMode("testsub", "sub1"), kCliOk);
  // The deleting task leaves the terminal's state as it is: the view is gone for everyone else,
  // and stays readable to the terminal until it moves on.
  EXPECT_EQ(CLI_FindCmdMode("sub1"), nullptr);
  EXPECT_EQ(where(), "sub1");
  EXPECT_TRUE(CLI_IsInDeletedView(*state));
  CLI_LeaveDeletedView(*state);
  EXPECT_FALSE(CLI_IsInDeletedView(*state));
  EXPECT_EQ(where(), "tif1");
  EXPECT_EQ(count("tif1"), 1U);
  CLI_LeaveDeletedView(*state);
  EXPECT_EQ(where(), "tif1");

  // A view of the top level gives no record: its terminal goes to "system", at its prompt.
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "top1"), kCliOk);
  ASSERT_EQ(CLI_DeleteCmdMode("testtop", "top1"), kCliOk);
  EXPECT_EQ(CLI_FindCmdMode("top1"), nullptr);
  CLI_ShowPrompt(kTerm);
  EXPECT_EQ(where(), "system");
  EXPECT_EQ(count("system"), 1U);
  EXPECT_EQ(count("tif1"), 0U);

  // A terminal below the deleted view stays, and its way back skips it.
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "tif1"), kCliOk);
  CLI_CreateCmdMode("testsub", "sub1", kCliNone);
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "sub1"), kCliOk);
  ASSERT_EQ(CLI_DeleteCmdMode("testif", "tif1"), kCliOk);
  EXPECT_EQ(where(), "sub1");
  EXPECT_EQ(quit(), kCliOk);
  EXPECT_EQ(where(), "system");
}

TEST_F(TermState, LeavesAViewForAllThatStandInIt) {
  ASSERT_EQ(CLI_EnterCmdModeWithName(kTerm, "tif1", "GigabitX"), kCliOk);
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "sub1"), kCliOk);
  CLI_LeaveCmdModeForAll("tif2");
  EXPECT_EQ(where(), "sub1");
  CLI_LeaveCmdModeForAll("sub1");
  EXPECT_EQ(where(), "tif1");
  EXPECT_STREQ(state->view_name, "GigabitX");
  ASSERT_EQ(CLI_EnterCmdMode(kTerm, "sub1"), kCliOk);
  // Named by its prompt name, from a view entered from it.
  CLI_LeaveCmdModeForAll("gigabitx");
  EXPECT_EQ(where(), "system");
  EXPECT_EQ(count("system"), 1U);
  EXPECT_EQ(count("sub1"), 0U);
}

TEST_F(TermState, SetsTheLineAndTheOneShotFlags) {
  CLI_SetInputLine(kTerm, std::string(300, 'x'));
  EXPECT_EQ(std::strlen(state->input_line), kCliLineMax);
  state->privilege = 3;
  CLI_SetInputLine(kTerm, "display version");
  EXPECT_STREQ(state->input_line, "display version");
  EXPECT_EQ(state->privilege, 15U);
  CLI_SetInputLine(0, "ignored");

  struct Setter {
    void (*set)(uint32_t, uint32_t);
    uint32_t CliTermState::*flag;
  };
  for (const Setter& s : {Setter{CLI_SetPromptEnable, &CliTermState::prompt_enable},
                          Setter{CLI_SetErrorReportEnable, &CliTermState::error_report_enable},
                          Setter{CLI_SetCompleteBlank, &CliTermState::complete_blank}}) {
    s.set(kTerm, 0);
    EXPECT_EQ(state->*s.flag, 0U);
    s.set(kTerm, 2);
    EXPECT_EQ(state->*s.flag, 0U);
    s.set(kTerm, 1);
    EXPECT_EQ(state->*s.flag, 1U);
    s.set(0, 0);
  }
}

TEST_F(TermState, ShowsNoPromptOnceItIsSwitchedOff) {
  CLI_SetPromptEnable(kTerm, 0);
  state->privilege = 2;
  CLI_ShowPrompt(kTerm);
  EXPECT_EQ(state->prompt_enable, 1U);
  EXPECT_EQ(state->privilege, 2U);
  CLI_ShowPrompt(kTerm);
  EXPECT_EQ(state->privilege, 15U);

  // The pseudo-terminal leaves the notices to the first real terminal.
  static const char notice[] = "\r\nnotice";
  ASSERT_NE(CLI_VectorSet(*command_line().notices, const_cast<char*>(notice)), kCliNoSlot);
  CLI_ShowPrompt(kTerm);
  EXPECT_EQ(CLI_VectorCount(*command_line().notices), 1U);
  CLI_ShowPrompt(0);
  EXPECT_EQ(CLI_VectorCount(*command_line().notices), 1U);
  CLI_VectorClear(*command_line().notices);
}

TEST_F(TermState, SetsTheScreenLengthOfALine) {
  EXPECT_EQ(CLI_SetTermScreenLength(kTerm, 10), 1U);
  const PlacedLine line(34, 24);
  EXPECT_EQ(CLI_SetTermScreenLength(34, kCliScreenLengthMax + 1), 1U);
  EXPECT_EQ(line.record()->ulScreenLength, 24U);
  EXPECT_EQ(CLI_SetTermScreenLength(34, 0), 0U);
  EXPECT_EQ(line.record()->ulScreenLength, 0U);
  EXPECT_EQ(CLI_SetTermScreenLength(34, kCliScreenLengthMax), 0U);
  EXPECT_EQ(line.record()->ulScreenLength, kCliScreenLengthMax);
  EXPECT_EQ(CLI_EraseMorePrompt(34), 0U);
}

}  // namespace
}  // namespace yrn::test
