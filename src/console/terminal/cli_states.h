// The command-line state that each terminal's session holds, by line index. Until the executive
// runs no line has a session, so the only state is that of the configuration file's
// pseudo-terminal 999, which the configuration file's task makes before it replays the saved
// configuration and frees when it stops.

#pragma once

#include <cstdint>

namespace yrn {

struct CliTermState;
struct CmdMode;

// 0, or 1 when the state of terminal 999 could not be made. A state already made is kept.
uint32_t EXEC_CreateCfgFileState();
// 0, or 1 when its reply queue could not be deleted (the state is then kept). 0 without a state.
uint32_t EXEC_DeleteCfgFileState();

// The line's state: 999's for 999, null for a line without session.
CliTermState* EXEC_GetCliState(uint32_t line);
// The view instance in which the line's state stands, or null.
CmdMode* EXEC_GetCmdMode(uint32_t line);

}  // namespace yrn
