// The command-line states: the pseudo-terminal's, made by the configuration file's task, and those
// of the sessions, which each session makes and frees in its own task.

#include "console/terminal/cli_states.h"

#include <atomic>

#include "console/cli/term_state.h"
#include "console/terminal/lines.h"
#include "console/terminal/session.h"

namespace yrn {
namespace {

std::atomic<CliTermState*> g_cfg_file_state{nullptr};

}  // namespace

uint32_t EXEC_CreateCfgFileState() {
  if (g_cfg_file_state.load() != nullptr) return 0;
  CliTermState* state = CLI_CreateTermState(kCfgFileTerminal);
  if (state == nullptr) return 1;
  g_cfg_file_state.store(state);
  return 0;
}

uint32_t EXEC_DeleteCfgFileState() {
  CliTermState* state = g_cfg_file_state.load();
  if (state == nullptr) return 0;
  g_cfg_file_state.store(nullptr);
  if (CLI_DeleteTermState(state) == 0) return 0;
  g_cfg_file_state.store(state);
  return 1;
}

CliTermState* EXEC_GetCliState(uint32_t line) {
  if (line == kCfgFileTerminal) return g_cfg_file_state.load();
  const std::shared_ptr<ExecSession> session = line_session(line);
  return session ? session->pstCliState : nullptr;
}

CmdMode* EXEC_GetCmdMode(uint32_t line) {
  const CliTermState* state = EXEC_GetCliState(line);
  return state == nullptr ? nullptr : state->view;
}

}  // namespace yrn
