// The login dialogue of a session's start, the greetings and the SHELL reports. Runs in the
// session's task; the typed password lives in the session only until the start has checked it.

#include "console/terminal/login.h"

#include <array>
#include <cstring>
#include <string>

#include "console/cli/password_words.h"
#include "console/terminal/output.h"
#include "console/terminal/prompts.h"
#include "log/info_center.h"
#include "os/kernel/assert.h"
#include "os/kernel/tasks.h"

namespace yrn {

constinit std::atomic<uint32_t> g_ulTelnetUserNum{0};

namespace {

constexpr uint32_t kLoginAnswerSeconds = 30;
constexpr uint32_t kEchoed = 2;
constexpr uint32_t kNoReportPause = 100;

constexpr const char* kUserNamePrompt = "\r\nUsername:";
constexpr const char* kPasswordPrompt = "\r\nPassword:";
constexpr const char* kUserNameTimeout = "\r\n% Username:  timeout expired!";
constexpr const char* kPasswordTimeout = "\r\n% Password:  timeout expired!";
constexpr const char* kPasswordNotSet = "\r\nLogin password has not been set !\r\n";
constexpr const char* kClearScreen = "\x1b[2J";

// Five lines of 57 characters.
constexpr const char* kRightsNotice =
    "\r\n*******************************************************\r\n"
    "*  This system is private property. Access is allowed *\r\n"
    "*  to authorised users only, and every session may be *\r\n"
    "*  recorded. Disconnect now if you are not authorised.*\r\n"
    "*******************************************************\r\n";

constexpr std::array<InfoDesc, 4> kShellInfo = {{
    {kInfoShellLogin, 5, "LOGIN", " [string] login from [string]", " [string] 从 [string] 登录"},
    {kInfoShellLogout, 5, "LOGOUT", " [string] logout from [string]", " [string] 从 [string] 退出"},
    {kInfoShellCli, 6, "CLI", "'[string]' from [string] by [string]",
     "'[string]' 来自 [string] 用户是 [string]"},
    {0x1419003, 5, "CMD", "task:[string] ip:[string] user:[string] command:[string]",
     "任务:[string] 地址:[string] 用户:[string] 命令:[string]"},
}};

constexpr std::array<const char*, 5> kKindNames = {"Console", "TTY", "TTY", "VTY", "MODEM"};

// Replaces the output buffer by the text and sends it.
uint32_t write_through_buffer(ExecSession& session, std::string_view text) {
  const size_t length = std::min(text.size(), sizeof session.szOutBuf - 1);
  std::memcpy(session.szOutBuf, text.data(), length);
  session.szOutBuf[length] = '\0';
  session.ulOutLen = static_cast<uint32_t>(length);
  return EXEC_FlushOutput(session);
}

std::string location_of(const ExecSession& session, const Line& line) {
  std::string where = session.ulTermKind == kTermVty
                          ? std::string(session.szPeerAddr)
                          : std::string(line.szLineName, strnlen(line.szLineName, 16));
  if (session.ulTermKind == kTermModem) where += " by MODEM";
  return where;
}

std::string user_of(const ExecSession& session) {
  if (session.szUserName[0] != '\0') return session.szUserName;
  return kKindNames[std::min<uint32_t>(session.ulTermKind, kTermModem)];
}

}  // namespace

uint32_t EXEC_LoginPrompt(ExecSession& session) {
  const uint32_t state = session.ulInputState;
  if (state != kInputUserName && state != kInputPassword) return 1;
  return write_through_buffer(session, state == kInputUserName ? kUserNamePrompt : kPasswordPrompt);
}

uint32_t EXEC_LoginTimeoutMsg(ExecSession& session) {
  const uint32_t state = session.ulInputState;
  if (state != kInputUserName && state != kInputPassword) return 1;
  return write_through_buffer(session,
                              state == kInputUserName ? kUserNameTimeout : kPasswordTimeout);
}

uint32_t EXEC_Login(ExecSession& session) {
  const uint32_t line = session.ulLineIndex;
  EXEC_LoginPrompt(session);
  const Line* record = LINE_GetLine(line);
  if (record == nullptr) return kLoginRefused;
  while (session.ulInputState == kInputUserName) {
    const uint32_t got =
        EXEC_GetInput(line, session.szUserName, kExecUserNameMax, kEchoed, kLoginAnswerSeconds);
    session.ulInputState = kInputUserName;  // the prompt gave back the command state
    if (got == kExecPromptTimedOut) return kLoginTimedOut;
    if (got != kExecAnswered) return kLoginBroken;
    if (EXEC_IsBlank(session.szUserName) != 0) {
      EXEC_LoginPrompt(session);
      continue;
    }
    session.ulInputState = kInputPassword;
    EXEC_LoginPrompt(session);
  }
  const uint32_t got = EXEC_GetInput(line, session.szPassword, kExecPasswordMax, kExecPromptNoEcho,
                                     kLoginAnswerSeconds);
  session.ulInputState = kInputPassword;
  if (got == kExecPromptTimedOut) return kLoginTimedOut;
  if (got != kExecAnswered) return kLoginBroken;
  const uint32_t checked = EXEC_CheckPassword(session);
  std::memset(session.szPassword, 0, sizeof session.szPassword);
  return checked == 0 ? kLoginAccepted : kLoginRefused;
}

uint32_t EXEC_CheckPassword(ExecSession& session) {
  const Line* line = LINE_GetLine(session.ulLineIndex);
  if (line == nullptr) return 1;
  if ((session.ulTermKind == kTermVty || session.ulTermKind == kTermModem) &&
      line->szPassword[0] == '\0') {
    EXEC_OutString(session.ulLineIndex, kPasswordNotSet);
    return 1;
  }
  return std::strncmp(session.szPassword, line->szPassword, sizeof line->szPassword) == 0 ? 0 : 1;
}

const char* EXEC_RightsNotice() { return kRightsNotice; }

void EXEC_Greeting(ExecSession& session) {
  const Line* line = LINE_GetLine(session.ulLineIndex);
  if (session.ulTermKind == kTermVty || line == nullptr) return;
  VOS_Assert_X(write_through_buffer(session, kClearScreen) == 0);
  VOS_Assert_X(write_through_buffer(session, kRightsNotice) == 0);
  std::string text = "\r\nUser interface ";
  text.append(line->szLineName, strnlen(line->szLineName, 16));
  text += " is available\r\n";
  text += "\r\n\r\n\r\nPlease Press ENTER.\r\n";
  VOS_Assert_X(write_through_buffer(session, text) == 0);
}

uint32_t EXEC_IsBlank(const char* text) {
  if (text == nullptr) return 1;
  return std::strspn(text, " \t\r\n") == std::strlen(text) ? 1 : 0;
}

uint32_t EXEC_RegInfoDesc() { return IC_RegInfoDesc("SHELL", kShellInfo) == 0 ? 0 : 1; }

void EXEC_ReportLogin(ExecSession& session, uint32_t info_id) {
  const Line* line = LINE_GetLine(session.ulLineIndex);
  if (line == nullptr) return;
  if (info_id == kInfoShellLogin) {
    session.ulLoginReported = 1;
  } else if (session.ulLoginReported != 1) {
    return;
  }
  send_info(info_id, {user_of(session), location_of(session, *line)});
  if (line->ulLineType != kLineVty) return;
  VOS_T_Delay(kNoReportPause);
  uint32_t users = g_ulTelnetUserNum.load();
  if (info_id == kInfoShellLogout && users > 0) --users;
  std::string note = "\r\nNote: The max number of VTY users is ";
  note += std::to_string(g_ulMaxVtyUser.load());
  note += ", and the current number\r\n      of VTY users on line is ";
  note += std::to_string(users);
  note += ".";
  EXEC_OutString(session.ulLineIndex, note);
}

void EXEC_ReportCommandLine(const ExecSession& session, std::string_view command,
                            const CmdMatch& match) {
  const Line* line = LINE_GetLine(session.ulLineIndex);
  if (line == nullptr) return;
  const std::string masked = CLI_MaskPasswordWords(command, match);
  send_info(kInfoShellCli, {masked, location_of(session, *line), user_of(session)});
}

}  // namespace yrn
