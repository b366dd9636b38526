// View changes of a terminal. The record that a terminal gets in an instance says which instance
// it came from, and with which prompt name; leaving the view follows it back.

#include "console/cli/view_changes.h"

#include <cstring>

#include "console/cli/command_line.h"
#include "console/cli/term_state.h"
#include "console/cli/text.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/lines.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

// A chain of records longer than this would be a loop.
constexpr uint32_t kMaxViewChain = 256;

UserAccessInfor* record_in(const CmdMode& mode, uint32_t terminal) {
  for (size_t i = 0; i < mode.access->used; ++i) {
    auto* record = static_cast<UserAccessInfor*>(mode.access->slots[i]);
    if (record != nullptr && record->terminal == terminal) return record;
  }
  return nullptr;
}

void copy_name(char (&target)[kViewNameMax + 1], std::string_view name) {
  const size_t length = std::min(name.size(), kViewNameMax);
  if (length != 0) std::memcpy(target, name.data(), length);
  target[length] = '\0';
}

// A new record in the instance, or null without memory.
UserAccessInfor* add_record(CmdMode& mode, const UserAccessInfor& initial) {
  auto* record =
      static_cast<UserAccessInfor*>(VOS_Malloc_X(kCliMemAccessInfo, sizeof(UserAccessInfor)));
  if (record == nullptr) return nullptr;
  *record = initial;
  if (CLI_VectorSet(*mode.access, record) == kCliNoSlot) {
    VOS_Free_X(record);
    return nullptr;
  }
  return record;
}

UserAccessInfor plain_record(uint32_t terminal, std::string_view previous) {
  UserAccessInfor record{.terminal = terminal, .prompt_name_mode = kPromptInstanceName};
  copy_name(record.previous_view, previous);
  return record;
}

// The record of a terminal entering the instance of a view type below the top: on the way down
// from the parent view type it remembers where the terminal stands now, otherwise a record made
// earlier stays. False without memory.
bool note_entry(const CliTermState& state, CmdMode& target, const CmdTemplet& type,
                const CmdTemplet* current_type) {
  const CmdMode* current = state.view;
  UserAccessInfor* record = record_in(target, state.terminal);
  if (current_type != nullptr && current_type->index == type.parent) {
    if (record == nullptr) {
      record = add_record(target, UserAccessInfor{.terminal = state.terminal});
      if (record == nullptr) return false;
    }
    record->prompt_name_mode = state.prompt_name_mode;
    copy_name(record->prompt_name, state.prompt_name_mode != kPromptInstanceName
                                       ? std::string_view(state.view_name)
                                       : std::string_view());
    copy_name(record->previous_view, current->name);
    return true;
  }
  if (record != nullptr) return true;
  if (type.kind == kViewSystem) {
    // The user view that "system" returns to.
    return add_record(target, plain_record(state.terminal,
                                           state.privilege > 0 ? "monitor" : "visit")) != nullptr;
  }
  const UserAccessInfor* sibling =
      current == nullptr ? nullptr : record_in(*current, state.terminal);
  if (sibling != nullptr && current_type != nullptr && current_type->parent == type.parent) {
    return add_record(target, *sibling) != nullptr;
  }
  return add_record(target, plain_record(state.terminal, "system")) != nullptr;
}

uint32_t enter_named(uint32_t terminal, std::string_view name, std::string_view prompt_name,
                     uint32_t mode) {
  CliTermState* state = EXEC_GetCliState(terminal);
  if (state == nullptr || prompt_name.empty() || prompt_name.size() > kViewNameMax ||
      CLI_FindCmdMode(name) == nullptr) {
    return kCliRefused;
  }
  if (CLI_EnterCmdMode(terminal, name) != kCliOk) return kCliRefused;
  copy_name(state->view_name, prompt_name);
  state->prompt_name_mode = mode;
  return kCliOk;
}

}  // namespace

uint32_t CLI_EnterCmdMode(uint32_t terminal, std::string_view name) {
  CliTermState* state = EXEC_GetCliState(terminal);
  if (state == nullptr) return kCliRefused;
  const MutexLock lock(command_line().mutex);
  CmdMode* target = CLI_FindCmdMode(name);
  const CmdTemplet* type = target == nullptr ? nullptr : CLI_GetCmdTemplet(target->view_type);
  if (type == nullptr) return kCliRefused;
  CmdMode* current = state->view;
  const CmdTemplet* current_type =
      current == nullptr ? nullptr : CLI_GetCmdTemplet(current->view_type);

  if (type->depth != 0 && !note_entry(*state, *target, *type, current_type)) return kCliRefused;
  ++target->terminals;
  state->view = target;
  std::memcpy(state->view_name, target->name, sizeof state->view_name);
  if (type->depth != 0) state->prompt_name_mode = kPromptInstanceName;
  // Last: a deleted instance may go with its records, one of which note_entry has copied.
  if (current != nullptr) CLI_CountOutOfMode(*current);
  return kCliOk;
}

uint32_t CLI_EnterCmdModeWithName(uint32_t terminal, std::string_view name,
                                  std::string_view prompt_name) {
  return enter_named(terminal, name, prompt_name, kPromptGivenName);
}

uint32_t CLI_EnterCmdModeWithAlias(uint32_t terminal, std::string_view name,
                                   std::string_view alias) {
  return enter_named(terminal, name, alias, kPromptAlias);
}

uint32_t CLI_EnterPreviousView(uint32_t terminal, const UserAccessInfor* record) {
  if (record == nullptr) return CLI_EnterCmdMode(terminal, "system");
  // The entry may change the record, so the names are read first.
  const UserAccessInfor saved = *record;
  if (saved.prompt_name[0] == '\0') return CLI_EnterCmdMode(terminal, saved.previous_view);
  if (saved.prompt_name_mode == kPromptAlias) {
    return CLI_EnterCmdModeWithAlias(terminal, saved.previous_view, saved.prompt_name);
  }
  return CLI_EnterCmdModeWithName(terminal, saved.previous_view, saved.prompt_name);
}

void CLI_LeaveCmdModeForAll(std::string_view name) {
  const MutexLock lock(command_line().mutex);
  const auto leave = [&](uint32_t terminal) {
    const CliTermState* state = EXEC_GetCliState(terminal);
    if (state == nullptr || state->view == nullptr) return;
    const char* shown =
        state->prompt_name_mode != kPromptInstanceName ? state->view_name : state->view->name;
    const UserAccessInfor* found = nullptr;
    if (CLI_EqualIgnoringCase(shown, name)) {
      found = record_in(*state->view, terminal);
    } else {
      const UserAccessInfor* record = record_in(*state->view, terminal);
      for (uint32_t step = 0; record != nullptr && step < kMaxViewChain; ++step) {
        const char* named =
            record->prompt_name[0] != '\0' ? record->prompt_name : record->previous_view;
        if (CLI_EqualIgnoringCase(named, name)) {
          found = CLI_GetUserAccessInfor(record->previous_view, terminal);
          break;
        }
        record = CLI_GetUserAccessInfor(record->previous_view, terminal);
      }
    }
    if (found != nullptr) CLI_EnterPreviousView(terminal, found);
  };
  // The configuration file's terminal too, as a view's deletion moves it.
  for (uint32_t terminal = 0; terminal < kLineCount; ++terminal) leave(terminal);
  leave(kCfgFileTerminal);
}

void CLI_LeaveDeletedView(CliTermState& state) {
  const MutexLock lock(command_line().mutex);
  const CmdMode* deleted = state.view;
  if (deleted == nullptr || deleted->deleted == 0) return;
  // The entry copies the record before the instance can go with it; after it the instance's
  // address is only compared.
  if (CLI_EnterPreviousView(state.terminal, record_in(*deleted, state.terminal)) != kCliOk ||
      state.view == deleted) {
    CLI_EnterCmdMode(state.terminal, "system");
  }
}

bool CLI_IsInDeletedView(const CliTermState& state) {
  const MutexLock lock(command_line().mutex);
  return state.view != nullptr && state.view->deleted != 0;
}

}  // namespace yrn
