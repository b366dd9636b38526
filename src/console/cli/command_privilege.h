// The command-privilege setting: a command of a view type given a level of its own, and the
// configuration lines that give every such level again when the configuration is replayed. The
// change runs in the task of the terminal that typed it; the lines are built by the
// configuration file's build-run of "post-system".

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/cli/term_state.h"
#include "console/plane/message.h"

namespace yrn {

inline constexpr uint32_t kCliLevelMax = 15;

// The view type named by its first letters (the first in index order, "cli_8f" aside; the name
// as given when none begins with it) gets the command's level, or with kCmdLevelUndo back its
// installed one, matched as the terminal types it. A level above 15 is refused. 0, or 1 when
// refused or not found; a refusal meant for the terminal is appended to `notice`.
uint32_t CLI_ApplyCmdPrivilege(std::string_view view_name, uint32_t level, std::string_view text,
                               CliTermState& state, std::string& notice);

// "command-privilege level N view VIEW TEXT" and its undo form: CLI_ApplyCmdPrivilege for the
// terminal of the request, whose refusal texts it writes there. 1 when refused.
uint32_t CLI_CmdPrivilegeProc(CfgMsg* request, CfgMsg*& reply);

// A line per command-privilege record, in their order:
// "\r\n command-privilege level N view NAME TEXT". A null text when there is none.
uint32_t CLI_BdnCmdPrivilege(std::string_view section, char*& text);

}  // namespace yrn
