// The login of a line with a password, the texts that greet a terminal, and the reports of logins,
// logouts and command lines to the information center under the module "SHELL". Runs in the
// session's own task.

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "console/terminal/session.h"
#include "console/terminal/text_tables.h"

namespace yrn {

struct CmdMatch;

inline constexpr uint32_t kInfoShellLogin = 0x1411000;
inline constexpr uint32_t kInfoShellLogout = 0x1411001;
inline constexpr uint32_t kInfoShellCli = 0x1411002;
// A refused login: the line and where from, never what was typed.
inline constexpr uint32_t kInfoShellLoginFailed = 0x1411004;

// Results of EXEC_Login.
inline constexpr uint32_t kLoginAccepted = 0;
inline constexpr uint32_t kLoginRefused = 1;  // also: no line
inline constexpr uint32_t kLoginTimedOut = 2;
inline constexpr uint32_t kLoginBroken = 3;  // the session is ending, or Ctrl-C

inline constexpr size_t kExecUserNameMax = 32;
inline constexpr size_t kExecPasswordMax = 16;

// The limit of a whole login, all its tries together, on the library's clock.
inline constexpr uint32_t kExecLoginLimitMs = 60'000;

// The telnet users connected, which the VTY server counts.
extern std::atomic<uint32_t> g_ulTelnetUserNum;

uint32_t EXEC_Login(ExecSession& session);
uint32_t EXEC_CheckPassword(ExecSession& session);
uint32_t EXEC_LoginPrompt(ExecSession& session);
uint32_t EXEC_LoginTimeoutMsg(ExecSession& session);

// The login's texts, in both languages. The greeting's and the note's are formats: the line's
// name, then the maximum and the current number of VTY users.
enum LoginRow : size_t {
  kRowUserNamePrompt = 0,
  kRowPasswordPrompt = 1,
  kRowUserNameTimeout = 2,
  kRowPasswordTimeout = 3,
  kRowPasswordNotSet = 4,
  kRowRightsNotice = 5,
  kRowAvailable = 6,
  kRowPressEnter = 7,
  kRowVtyNote = 8,
  kLoginRows = 9,
};
extern const std::array<ExecMsgRow, kLoginRows> g_astLoginMsg;

// The notice of the owner's rights, in the line's language, that a VTY session gets at its start.
const char* EXEC_RightsNotice(uint32_t line);
void EXEC_Greeting(ExecSession& session);
// 1 for null or a text of only blanks, TABs, CRs and LFs.
uint32_t EXEC_IsBlank(const char* text);

// 0, or 1 when the registration failed.
uint32_t EXEC_RegInfoDesc();
void EXEC_ReportLogin(ExecSession& session, uint32_t info_id);
void EXEC_ReportLoginFailure(const ExecSession& session);
// Reports a typed line with its password words masked.
void EXEC_ReportCommandLine(const ExecSession& session, std::string_view command,
                            const CmdMatch& match);

}  // namespace yrn
