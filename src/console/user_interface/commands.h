// The user-interface module's command tree: the "user-interface" view and its settings, the
// displays of lines, users and histories, and the free, send and lock commands, each with the
// configuration message that the command line sends to the module. Registered once by the
// console's starter, before any session runs.

#pragma once

#include <cstdint>
#include <span>

#include "console/cli/elements.h"

namespace yrn {

inline constexpr size_t kLineCmdHelpRows = 113;

// The module's help texts, by row.
std::span<const CliMessageRow, kLineCmdHelpRows> line_cmd_help();

// Registers module 0x1400000 with the plane and then every command below but lockable and
// debugging user-interface; a failed module registration registers no command.
void LINE_RegisterCmds();

uint32_t LINE_RegCmdUserInterface();
uint32_t LINE_RegCmdAuthMode();
uint32_t LINE_RegCmdPassword();
uint32_t LINE_RegCmdShell();
uint32_t LINE_RegCmdIdleTimeout();
uint32_t LINE_RegCmdHistorySize();
uint32_t LINE_RegCmdPrivilege();
uint32_t LINE_RegCmdSpeed();
uint32_t LINE_RegCmdFlowControl();
uint32_t LINE_RegCmdParity();
uint32_t LINE_RegCmdStopbits();
uint32_t LINE_RegCmdDatabits();
uint32_t LINE_RegCmdScreenLength();
uint32_t LINE_RegCmdAutoExecute();
uint32_t LINE_RegCmdDisplayUsers();
uint32_t LINE_RegCmdDisplayUserInterface();
uint32_t LINE_RegCmdFree();
uint32_t LINE_RegCmdSend();
uint32_t LINE_RegCmdLock();
uint32_t LINE_RegCmdDisplayHistory();
uint32_t LINE_RegCmdDisplayHistoryAll();
uint32_t LINE_RegCmdProtocolInbound();
uint32_t LINE_RegCmdMaxVty();
uint32_t LINE_RegCmdDisplayMaxVty();
uint32_t LINE_RegCmdRedirect();
// Built like the others, but registered by nothing.
uint32_t LINE_RegCmdLockable();
uint32_t LINE_RegCmdDebugging();

}  // namespace yrn
