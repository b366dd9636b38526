// Typed lines that leave the view they were typed in: a line that fails below the system view and
// is tried in the views the terminal came from, and the Ctrl-C and Ctrl-Z escape. On terminal 999,
// once the configuration is recovered, with the command line's own commands registered.

#include "console/cli/input_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "console/cli/availability.h"
#include "console/cli/builtin_commands.h"
#include "console/cli/device_settings.h"
#include "console/cli/view_changes.h"
#include "console/config_file/sections.h"
#include "console/plane/registry.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/command_log.h"
#include "console/terminal/lines.h"
#include "support/library/debug_sink.h"

namespace yrn::test {
namespace {

// Runs lines on the terminal state that EXEC_CreateCfgFileState makes and the destructor deletes,
// so the state pointer is valid only in between. The constructor fetches it after the creation,
// and the tests read and write its fields directly.
class TypedLines : public CommandLineTest {
 protected:
  TypedLines() {
    EXPECT_EQ(CFG_PlaneInit(), 0U);
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
    CFM_SetCfgState(kCfgStateRecovered);
    CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
    run_in_task([] { EXPECT_EQ(EXEC_CreateCfgFileState(), 0U); });
    EXPECT_EQ(CLI_RegCmds(), kCliOk);
    state = EXEC_GetCliState(kCfgFileTerminal);
    // A constructor cannot use the fatal ASSERT macros, and the next line and the tests
    // dereference the pointer, so a missing state ends the program here.
    if (state == nullptr) std::abort();
    state->error_report_enable = 1;
  }
  ~TypedLines() override {
    run_in_task([] { EXPECT_EQ(EXEC_DeleteCfgFileState(), 0U); });
    CFM_SetCfgState(kCfgStateNone);
    CFM_SetCfgRun(0, 0);
    exec_free_command_log();
  }

  void enter(std::initializer_list<std::string_view> views) {
    for (const std::string_view view : views) {
      ASSERT_EQ(CLI_EnterCmdMode(kCfgFileTerminal, view), kCliOk) << view;
    }
  }
  // The display output of the line.
  std::string type(std::string_view line) {
    const DebugSinkRecorder sink;
    // A string_view need not end in a null byte, so the terminator is written separately. The line
    // has to leave room for it, as no length is checked.
    std::memcpy(state->input_line, line.data(), line.size());
    state->input_line[line.size()] = '\0';
    run_in_task([] { CLI_ProcessInputLine(kCfgFileTerminal); });
    std::string shown;
    for (const std::string& text : sink.taken()) shown += text;
    return shown;
  }
  std::string view() const { return state->view->name; }
  static uint32_t terminals_in(std::string_view name) { return CLI_FindCmdMode(name)->terminals; }

  CliTermState* state = nullptr;
};

// "user-interface" has no "sysname", but "system", entered before it, does. The terminal moves
// there with the command: its count goes from "user-interface" to "system", so it is never counted
// in both.
TEST_F(TypedLines, ALineThatFailsBelowTheSystemViewRunsInTheViewTheTerminalCameFrom) {
  enter({"system", "user-interface"});
  type("sysname edge-7");
  EXPECT_STREQ(cli_device_settings().sysname, "edge-7");
  EXPECT_EQ(view(), "system");
  EXPECT_EQ(terminals_in("system"), 1U);
  EXPECT_EQ(terminals_in("user-interface"), 0U);
}

TEST_F(TypedLines, WhenNoViewTakesTheLineTheTerminalStaysAndTheFirstFailureIsReported) {
  enter({"system", "user-interface"});
  // Trying the line elsewhere passes through other views. A prompt name and mode set by hand show
  // whether the way back restores these fields too, and not just the view.
  state->prompt_name_mode = kPromptGivenName;
  std::strcpy(state->view_name, "ui-given");
  const std::string shown = type("sysname");  // incomplete here, unknown in the views above
  EXPECT_NE(shown.find("% Unrecognized command found at '^' position."), std::string::npos)
      << shown;
  EXPECT_EQ(view(), "user-interface");
  EXPECT_STREQ(state->view_name, "ui-given");
  EXPECT_EQ(state->prompt_name_mode, kPromptGivenName);
  EXPECT_EQ(terminals_in("user-interface"), 1U);
  EXPECT_EQ(terminals_in("system"), 0U);
  EXPECT_STREQ(cli_device_settings().sysname, "Brennix");
}

TEST_F(TypedLines, AClosedViewTriesNoOtherViewAndKeepsCtrlCAsPartOfTheLine) {
  enter({"system", "user-interface"});
  ASSERT_EQ(CLI_CloseCmdMode("user-interface"), kCliOk);
  EXPECT_NE(type("sysname edge-7"), "");
  EXPECT_STREQ(cli_device_settings().sysname, "Brennix");
  type("\x03");
  EXPECT_EQ(view(), "user-interface");
  // The closing belongs to the view and not to the terminal's state, and the fixture's destructor
  // does not undo it, so the test does.
  ASSERT_EQ(CLI_OpenCmdMode("user-interface"), kCliOk);
}

// The control character counts at the end of a line as well: "sysname x" in front of Ctrl-Z is
// discarded and not run, so the name stays. Each round enters both views again because the one
// before ended in "monitor".
TEST_F(TypedLines, CtrlCAndCtrlZLeaveForTheUserView) {
  for (const char* line : {"\x03", "sysname x\x1a"}) {
    enter({"system", "user-interface"});
    EXPECT_EQ(type(line), "") << line;
    EXPECT_EQ(view(), "monitor") << line;
    EXPECT_EQ(terminals_in("user-interface"), 0U);
  }
  EXPECT_STREQ(cli_device_settings().sysname, "Brennix");
}

TEST_F(TypedLines, ALineIsFoundByItsTerminalAndOneWithoutStateIsIgnored) {
  enter({"system"});
  // Starts with a value that neither call should leave, so a result of kExecCommand for terminal 3
  // must have been written. The line lies in the buffer of kCfgFileTerminal, and the unchanged
  // sysname shows that terminal 3 does not pick it up.
  uint32_t exec_type = kExecBareHelp;
  std::strcpy(state->input_line, "sysname edge-9");
  run_in_task([&] { CLI_ExecCmdLine(3U, exec_type); });
  EXPECT_EQ(exec_type, kExecCommand);
  run_in_task([] { CLI_ProcessInputLine(3U); });
  EXPECT_STREQ(cli_device_settings().sysname, "Brennix");
  run_in_task([&] { CLI_ExecCmdLine(kCfgFileTerminal, exec_type); });
  EXPECT_EQ(exec_type, kExecCommand);
  EXPECT_STREQ(cli_device_settings().sysname, "edge-9");
  std::strcpy(state->input_line, "sysname ?");
  run_in_task([&] { CLI_ExecCmdLine(kCfgFileTerminal, exec_type); });
  EXPECT_EQ(exec_type, kExecWordsHelp);
}

}  // namespace
}  // namespace yrn::test
