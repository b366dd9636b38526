// A terminal's command-line state: its creation in the starting view with its reply queue, its
// deletion, and the setters that the terminal service and the command handlers use. Runs in the
// task that serves the terminal. The state holds typed lines, which may carry passwords: no line
// stays behind a shorter one, nor in a freed state or value buffer.

#include "console/cli/term_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/cli/command_line.h"
#include "console/cli/prompt.h"
#include "console/config_file/sections.h"
#include "console/plane/exchange.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/session_access.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

// The reply queue's name is "C" and the terminal number, in fewer than five characters.
constexpr size_t kReplyQueueNameMax = 4;

const char* starting_view(uint32_t privilege) {
  if (CFM_GetCfgState() != kCfgStateRecovered) return "system";
  return privilege > 0 ? "monitor" : "visit";
}

void set_flag(uint32_t terminal, uint32_t on, uint32_t CliTermState::*flag) {
  CliTermState* state = EXEC_GetCliState(terminal);
  if (state != nullptr && on <= 1) state->*flag = on;
}

}  // namespace

CliTermState* CLI_CreateTermState(uint32_t terminal) {
  char queue_name[16];
  const int length = std::snprintf(queue_name, sizeof queue_name, "C%u", terminal);
  if (length < 0 || static_cast<size_t>(length) > kReplyQueueNameMax) return nullptr;
  uint32_t queue = kCfgNoQueue;
  if (CFG_CreateReplyQueue(queue_name, queue) != 0) return nullptr;

  auto* state = static_cast<CliTermState*>(VOS_Malloc_X(kCliMemTermState, sizeof(CliTermState)));
  CliVector* buffers = state == nullptr ? nullptr : CLI_VectorInit(1);
  if (buffers == nullptr) {
    VOS_Free_X(state);
    CFG_DeleteReplyQueue(queue);
    return nullptr;
  }
  *state = CliTermState{.terminal = terminal,
                        .privilege = EXEC_GetUserLevel(terminal),
                        .value_buffers = buffers,
                        .prompt_enable = 1,
                        .error_report_enable = 1,
                        .complete_blank = 1};

  // The configuration state is read outside the command line's lock.
  const char* start = starting_view(state->privilege);
  {
    const MutexLock lock(command_line().mutex);
    CmdMode* view = CLI_FindCmdMode(start);
    if (view != nullptr) {
      state->view = view;
      std::memcpy(state->view_name, view->name, sizeof state->view_name);
      ++view->terminals;
    }
  }
  if (state->view == nullptr) {
    CLI_VectorFree(buffers);
    VOS_Free_X(state);
    CFG_DeleteReplyQueue(queue);
    return nullptr;
  }
  state->reply_queue = queue;
  return state;
}

uint32_t CLI_DeleteTermState(CliTermState* state) {
  if (state == nullptr) return 0;
  if (CFG_DeleteReplyQueue(state->reply_queue) != 0) return 1;
  CLI_RemoveTermAccessInfo(state);
  if (state->view != nullptr) CLI_CountOutOfMode(*state->view);
  CLI_FreeValueBuffers(*state);
  CLI_VectorFree(state->value_buffers);
  explicit_bzero(state, sizeof *state);
  VOS_Free_X(state);
  return 0;
}

void CLI_FreeValueBuffers(CliTermState& state) {
  if (state.value_buffers == nullptr) return;
  CLI_VectorForEach<uint8_t>(*state.value_buffers, [](uint8_t* buffer) {
    explicit_bzero(buffer, kCliValueBufferSize);
    VOS_Free_X(buffer);
  });
  CLI_VectorClear(*state.value_buffers);
}

void CLI_SetInputLine(uint32_t terminal, std::string_view text) {
  CliTermState* state = EXEC_GetCliState(terminal);
  if (state == nullptr) return;
  state->terminal = terminal;
  state->language = EXEC_GetLangId(terminal);
  state->privilege = EXEC_GetUserLevel(terminal);
  const size_t length = std::min(text.size(), kCliLineMax);
  explicit_bzero(state->input_line, sizeof state->input_line);
  if (length != 0) std::memcpy(state->input_line, text.data(), length);
}

void CLI_SetPromptEnable(uint32_t terminal, uint32_t on) {
  set_flag(terminal, on, &CliTermState::prompt_enable);
}

void CLI_SetErrorReportEnable(uint32_t terminal, uint32_t on) {
  set_flag(terminal, on, &CliTermState::error_report_enable);
}

void CLI_SetCompleteBlank(uint32_t terminal, uint32_t on) {
  set_flag(terminal, on, &CliTermState::complete_blank);
}

uint32_t CLI_GetCurTempletName(uint32_t terminal, std::string& name) {
  const CliTermState* state = EXEC_GetCliState(terminal);
  if (state == nullptr || state->view == nullptr) return 1;
  const CmdTemplet* view_type = CLI_GetCmdTemplet(state->view->view_type);
  if (view_type == nullptr) return 1;
  name = view_type->name;
  return 0;
}

}  // namespace yrn
