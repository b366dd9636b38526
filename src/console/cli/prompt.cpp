// Prompts and the per-line flags of a terminal's command-line state.

#include "console/cli/prompt.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "console/cli/command_line.h"
#include "console/cli/device_settings.h"
#include "console/cli/view_changes.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/output.h"
#include "console/terminal/session_access.h"
#include "os/memory/allocate.h"

namespace yrn {

// Builds and writes the prompt of a terminal's current view and keeps the per-line flags and
// access records that go with the terminal. CLI_ShowPrompt drives the output: it writes pending
// notices, refreshes the privilege, settles the view, and then takes the text from the view type's
// callback or from CLI_BuildPrompt. The notices and the view tables belong to the shared
// command_line() object and are worked on under its mutex.
size_t CLI_BuildPrompt(const CliTermState& state, char (&prompt)[kCliPromptSize]) {
  prompt[0] = '\0';
  const CmdTemplet* view_type =
      state.view == nullptr ? nullptr : CLI_GetCmdTemplet(state.view->view_type);
  if (view_type == nullptr) return 0;
  if (view_type->prompt != nullptr) {
    view_type->prompt(prompt);
    prompt[kCliPromptSize - 1] = '\0';
    return std::strlen(prompt);
  }
  const std::string name_of_system = CLI_GetSysname();
  const char* sysname = name_of_system.c_str();
  const char* name =
      state.prompt_name_mode == kPromptGivenName ? state.view_name : state.view->name;
  int length = 0;
  if (view_type->kind == kViewTop) {
    if (std::strcmp(view_type->name, "shell") == 0) {
      length = std::snprintf(prompt, kCliPromptSize, "\r\n%s%s%s", "<", sysname, ">");
    } else if (std::strcmp(view_type->name, "ftp-client") == 0) {
      length = std::snprintf(prompt, kCliPromptSize, "\r\n%sftp%s", "[", "]");
    }
  } else if (view_type->kind == kViewSystem) {
    length = std::snprintf(prompt, kCliPromptSize, "\r\n%s%s%s", "[", sysname, "]");
  } else {
    length = std::snprintf(prompt, kCliPromptSize, "\r\n%s%s-%s%s", "[", sysname, name, "]");
  }
  // snprintf returns the length it wanted, which may exceed the buffer, so the length of the text
  // that really fitted is measured instead.
  return length < 0 ? 0 : std::strlen(prompt);
}

namespace {

// The notices are the producer's texts: they are written once and left to it.
void write_notices(uint32_t terminal) {
  // The pointers are collected and the vector emptied under the mutex, and the writing follows
  // after its release, so a slow terminal does not hold up other users of command_line().
  std::vector<const char*> texts;
  {
    const MutexLock lock(command_line().mutex);
    CliVector* notices = command_line().notices;
    if (notices == nullptr || CLI_VectorCount(*notices) == 0) return;
    CLI_VectorForEach<const char>(*notices, [&](const char* text) { texts.push_back(text); });
    CLI_VectorClear(*notices);
  }
  for (const char* text : texts) EXEC_OutString(terminal, text);
}

}  // namespace

void CLI_ShowPrompt(uint32_t terminal) {
  CliTermState* state = EXEC_GetCliState(terminal);
  if (state == nullptr) return;
  // Skips one prompt and switches the next one on again. Notices stay pending and the privilege is
  // not refreshed on this path.
  if (state->prompt_enable == 0) {
    state->prompt_enable = 1;
    return;
  }
  if (terminal != kCfgFileTerminal) write_notices(terminal);
  state->privilege = EXEC_GetUserLevel(terminal);
  // Comes before state->view is read below, so that the prompt is made from the view the state
  // holds afterwards.
  CLI_LeaveDeletedView(*state);

  char prompt[kCliPromptSize] = "";
  const CmdTemplet* view_type =
      state->view == nullptr ? nullptr : CLI_GetCmdTemplet(state->view->view_type);
  size_t length = 0;
  if (view_type != nullptr && view_type->prompt != nullptr) {
    // A nonzero result means no prompt at all, whereas CLI_BuildPrompt ignores the callback's
    // result.
    if (view_type->prompt(prompt) != 0) return;
    prompt[kCliPromptSize - 1] = '\0';
    length = std::strlen(prompt);
  } else {
    length = CLI_BuildPrompt(*state, prompt);
  }
  EXEC_OutString(terminal, std::string_view(prompt, length));
  // Takes off the leading CR LF: "\r\n<R1>" has 6 characters and is told as 4. A shorter text
  // gives 0 instead of wrapping round.
  EXEC_SetPromptLen(terminal, length >= 2 ? static_cast<uint32_t>(length - 2) : 0);
}

void CLI_ResetTermFlags(CliTermState& state) {
  state.prompt_enable = 1;
  state.error_report_enable = 1;
  state.complete_blank = 1;
  state.parser_cache_hit = 0;
}

uint32_t CLI_RemoveTermAccessInfo(CliTermState* state) {
  if (state == nullptr) return 1;
  const CliVector* table = command_line().view_types;
  if (table == nullptr) return 0;
  const MutexLock lock(command_line().mutex);
  CLI_VectorForEach<CmdTemplet>(*table, [&](const CmdTemplet* view_type) {
    if (kEveryViewType == view_type->name) return;
    CLI_VectorForEach<CmdMode>(*view_type->modes, [&](CmdMode* mode) {
      for (size_t i = 0; i < mode->access->used; ++i) {
        auto* record = static_cast<UserAccessInfor*>(mode->access->slots[i]);
        if (record == nullptr || record->terminal != state->terminal) continue;
        // The slot is emptied before the record is freed, so the list keeps no pointer to freed
        // memory.
        CLI_VectorUnset(*mode->access, i);
        VOS_Free_X(record);
        break;
      }
    });
  });
  return 0;
}

}  // namespace yrn
