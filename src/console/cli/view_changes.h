// Moving a terminal from one view instance to another, with the access records that let it return
// to where it came from, and out of a view that went away. Runs in the task that serves the
// terminal: a task that deletes a view only marks it (views.h), and the terminals standing in it
// leave it before their next line and prompt.

#pragma once

#include <cstdint>
#include <string_view>

#include "console/cli/term_state.h"
#include "console/cli/views.h"

namespace yrn {

// 0, or 1 when the terminal has no state, no instance has the name, or memory fails.
uint32_t CLI_EnterCmdMode(uint32_t terminal, std::string_view name);
// The same, then the prompt shows the given name (1 to 80 characters); 1 for a name outside that.
uint32_t CLI_EnterCmdModeWithName(uint32_t terminal, std::string_view name,
                                  std::string_view prompt_name);
// The same, with the name kept as an alias while the prompt shows the instance's name.
uint32_t CLI_EnterCmdModeWithAlias(uint32_t terminal, std::string_view name,
                                   std::string_view alias);

// Enters the view that the record names, with its prompt name or alias, or "system" without a
// record. 0, or the failure of the entry.
uint32_t CLI_EnterPreviousView(uint32_t terminal, const UserAccessInfor* record);

// Moves every terminal that stands in the named view, or in a view entered from it, back to the
// view from which the named one was entered.
void CLI_LeaveCmdModeForAll(std::string_view name);
// Moves a terminal that stands in a deleted instance to its previous view, or to "system" when it
// has no record there or the previous view cannot be entered; nothing for any other terminal.
void CLI_LeaveDeletedView(CliTermState& state);
// Whether the view in which the terminal stands was deleted since it entered it. Its instance
// stays readable until the terminal leaves it, but its section and its name are gone.
bool CLI_IsInDeletedView(const CliTermState& state);

}  // namespace yrn
