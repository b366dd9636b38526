// Lines typed on the configuration file's terminal 999, which has the only command-line state
// until the executive runs, with the view tree, the command line's own commands and the
// configuration recovered.

#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cli_fixture.h"
#include "console/cli/builtin_commands.h"
#include "console/cli/input_line.h"
#include "console/cli/term_state.h"
#include "console/cli/view_changes.h"
#include "console/config_file/sections.h"
#include "console/plane/registry.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/lines.h"
#include "support/library/os_fixture.h"

namespace yrn::test {

class TypedOnCfgTerminal : public CommandLineTest {
 protected:
  TypedOnCfgTerminal() : state(made_state()) {
    EXPECT_EQ(CLI_RegCmds(), kCliOk);
    state.error_report_enable = 1;
  }
  ~TypedOnCfgTerminal() override {
    run_in_task([] { EXPECT_EQ(EXEC_DeleteCfgFileState(), 0U); });
    CFM_SetCfgState(kCfgStateNone);
    CFM_SetCfgRun(0, 0);
  }

  void enter(std::string_view mode) {
    ASSERT_EQ(CLI_EnterCmdMode(kCfgFileTerminal, mode), kCliOk) << mode;
  }
  void type(std::string_view line) {
    ASSERT_LT(line.size(), sizeof state.input_line);
    std::memcpy(state.input_line, line.data(), line.size());
    state.input_line[line.size()] = '\0';
    run_in_task([this] { CLI_ProcessInputLine(state); });
  }
  std::string view() const { return state.view->name; }

  CliTermState& state;

 private:
  static CliTermState& made_state() {
    EXPECT_EQ(CFG_PlaneInit(), 0U);
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
    CFM_SetCfgState(kCfgStateRecovered);
    CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
    run_in_task([] { EXPECT_EQ(EXEC_CreateCfgFileState(), 0U); });
    CliTermState* made = EXEC_GetCliState(kCfgFileTerminal);
    if (made == nullptr) std::abort();
    return *made;
  }
};

}  // namespace yrn::test
