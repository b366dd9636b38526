// Who may use a line and what a user gets there: the authentication mode, the line password, the
// shell switch, the privilege level, the command run at login, the lockable switch and the inbound
// protocols of a VTY line. Each handler runs in the task of the typing terminal, holds
// g_ulLineCfgSem from its pending text to its last line, and walks the view's range of lines.
// The two pre-checks run in the same task before the command line sends its command.

#pragma once

#include <cstdint>

#include "console/plane/message.h"

namespace yrn {

struct CliVector;

// ulProtocolInbound.
inline constexpr uint32_t kLineProtocolAll = 0;
inline constexpr uint32_t kLineProtocolTelnet = 1;
inline constexpr uint32_t kLineProtocolSsh = 2;

// The level value that stands for the type's default (3 on the console, else 0).
inline constexpr uint32_t kLineDefaultPrivilege = 4;

uint32_t LINE_CfgAuthMode(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgPassword(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgShell(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgPrivilege(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgAutoExecute(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgLockable(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgProtocolInbound(CfgMsg* request, CfgMsg*& reply);

// Per-line setters (see LINE_ForEachInRange). The value is a uint32_t but for LINE_SetPassword
// and LINE_SetAutoExecute (a terminated text) and LINE_SetPasswordForm (an int32_t).
uint32_t LINE_SetLoginMode(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetPassword(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetPasswordForm(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetShell(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetPrivilege(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetAutoExecute(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetLockable(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetProtocolInbound(uint32_t index, uint32_t terminal, const void* value);

// Range checks: 0 pass, 1 refuse; a missing record refuses.
uint32_t LINE_CheckSshProtocol(uint32_t type, uint32_t first, uint32_t last);
uint32_t LINE_CheckVtyRange(uint32_t type, uint32_t first, uint32_t last);
uint32_t LINE_CheckSshAuth(uint32_t type, uint32_t first, uint32_t last);

// Pre-checks of "undo shell" and "auto-execute command": 0 lets the command go, 1 drops it. They
// refuse console lines (and AUX lines unless both types exist), "undo shell" the typing line
// itself, and ask for a Y.
uint32_t LINE_CheckUndoShell(CliVector** words, uint32_t terminal);
uint32_t LINE_CheckAutoExecute(CliVector** words, uint32_t terminal);

}  // namespace yrn
