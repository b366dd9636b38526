// The login of a line with a password, the texts that greet a terminal, and the reports of logins,
// logouts and command lines to the information center under the module "SHELL". Runs in the
// session's own task.

#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "console/terminal/session.h"

namespace yrn {

struct CmdMatch;

inline constexpr uint32_t kInfoShellLogin = 0x1411000;
inline constexpr uint32_t kInfoShellLogout = 0x1411001;
inline constexpr uint32_t kInfoShellCli = 0x1411002;

// Results of EXEC_Login.
inline constexpr uint32_t kLoginAccepted = 0;
inline constexpr uint32_t kLoginRefused = 1;  // also: no line
inline constexpr uint32_t kLoginTimedOut = 2;
inline constexpr uint32_t kLoginBroken = 3;  // the session is ending, or Ctrl-C

inline constexpr size_t kExecUserNameMax = 32;
inline constexpr size_t kExecPasswordMax = 16;

// The telnet users connected, which the VTY server counts.
extern std::atomic<uint32_t> g_ulTelnetUserNum;

uint32_t EXEC_Login(ExecSession& session);
uint32_t EXEC_CheckPassword(ExecSession& session);
uint32_t EXEC_LoginPrompt(ExecSession& session);
uint32_t EXEC_LoginTimeoutMsg(ExecSession& session);

// The notice of the owner's rights that a VTY session gets at its start.
const char* EXEC_RightsNotice();
void EXEC_Greeting(ExecSession& session);
// 1 for null or a text of only blanks, TABs, CRs and LFs.
uint32_t EXEC_IsBlank(const char* text);

// 0, or 1 when the registration failed.
uint32_t EXEC_RegInfoDesc();
void EXEC_ReportLogin(ExecSession& session, uint32_t info_id);
// Reports a typed line with its password words masked.
void EXEC_ReportCommandLine(const ExecSession& session, std::string_view command,
                            const CmdMatch& match);

}  // namespace yrn
