// The login dialogue of a session's start, the greetings and the SHELL reports. Runs in the
// session's task; the typed password lives in the session only until the start has checked it,
// and the prompt leaves none of it in the editor, the input ring or the driver.

#include "console/terminal/login.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/cli/password_words.h"
#include "console/terminal/line_texts.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/terminal/prompts.h"
#include "log/info_center.h"
#include "os/kernel/assert.h"
#include "os/kernel/tasks.h"

namespace yrn {

constinit std::atomic<uint32_t> g_ulTelnetUserNum{0};

// Each rights notice is five lines of 57 bytes with their line end; a GBK character takes two
// bytes and two columns.
constinit const std::array<ExecMsgRow, kLoginRows> g_astLoginMsg = {{
    {0, "\r\nUsername:", "\r\n用户名:", " "},
    {0, "\r\nPassword:", "\r\n密码:", " "},
    {0, "\r\n% Username:  timeout expired!", "\r\n% 用户名:  超时!", " "},
    {0, "\r\n% Password:  timeout expired!", "\r\n% 密码:  超时!", " "},
    {0, "\r\nLogin password has not been set !\r\n", "\r\n登录密码尚未设置 !\r\n", " "},
    {0,
     "\r\n*******************************************************\r\n"
     "*  This system is private property. Access is allowed *\r\n"
     "*  to authorised users only, and every session may be *\r\n"
     "*  recorded. Disconnect now if you are not authorised.*\r\n"
     "*******************************************************\r\n",
     "\r\n*******************************************************\r\n"
     "*  本系统为私有财产，仅允许经授权的用户访问，         *\r\n"
     "*  每次会话都可能被记录。如果您未经授权，             *\r\n"
     "*  请立即断开连接。                                   *\r\n"
     "*******************************************************\r\n",
     " "},
    {0, "\r\nUser interface %s is available\r\n", "\r\n用户界面 %s 可用\r\n", " "},
    {0, "\r\n\r\n\r\nPlease Press ENTER.\r\n", "\r\n\r\n\r\n请按回车键。\r\n", " "},
    {0,
     "\r\nNote: The max number of VTY users is %u, and the current number\r\n      of VTY users "
     "on line is %u.",
     "\r\n注意: VTY用户的最大数目是 %u, 当前在线的\r\n      VTY用户数目是 %u.", " "},
}};

namespace {

constexpr uint32_t kLoginAnswerSeconds = 30;
constexpr uint32_t kEchoed = 2;
constexpr uint32_t kNoReportPause = 100;

constexpr const char* kClearScreen = "\x1b[2J";
constexpr size_t kGreetingMax = 2048;

const char* text_of(const ExecSession& session, LoginRow row) {
  return EXEC_GetText(session.ulLineIndex, &g_astLoginMsg[row]);
}

// The row's text in the session's language, filled in like printf; empty when it would not fit.
template <typename... Args>
std::string formatted(const ExecSession& session, LoginRow row, Args... args) {
  std::array<char, kGreetingMax> text{};
  // Both twins take the same arguments, which the text tables' test checks.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int length = std::snprintf(text.data(), text.size(), text_of(session, row), args...);
#pragma GCC diagnostic pop
  if (length < 0 || static_cast<size_t>(length) >= text.size()) return {};
  return {text.data(), static_cast<size_t>(length)};
}

constexpr std::array<InfoDesc, 5> kShellInfo = {{
    {kInfoShellLogin, 5, "LOGIN", " [string] login from [string]", " [string] 从 [string] 登录"},
    {kInfoShellLogout, 5, "LOGOUT", " [string] logout from [string]", " [string] 从 [string] 退出"},
    {kInfoShellCli, 6, "CLI", "'[string]' from [string] by [string]",
     "'[string]' 来自 [string] 用户是 [string]"},
    {0x1419003, 5, "CMD", "task:[string] ip:[string] user:[string] command:[string]",
     "任务:[string] 地址:[string] 用户:[string] 命令:[string]"},
    {kInfoShellLoginFailed, 5, "LOGINFAIL", " Login failed on [string] from [string]",
     " [string] 登录失败, 来自 [string]"},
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
  std::string where =
      session.ulTermKind == kTermVty ? std::string(session.szPeerAddr) : line_name(line);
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
  // Hidden before the prompt shows: a client answers at once, and the VTY server keeps out of its
  // traces only the bytes that come while the input is hidden.
  if (state == kInputPassword) session.no_echo = true;
  return write_through_buffer(
      session, text_of(session, state == kInputUserName ? kRowUserNamePrompt : kRowPasswordPrompt));
}

uint32_t EXEC_LoginTimeoutMsg(ExecSession& session) {
  const uint32_t state = session.ulInputState;
  if (state != kInputUserName && state != kInputPassword) return 1;
  return write_through_buffer(
      session,
      text_of(session, state == kInputUserName ? kRowUserNameTimeout : kRowPasswordTimeout));
}

uint32_t EXEC_Login(ExecSession& session) {
  const uint32_t line = session.ulLineIndex;
  EXEC_LoginPrompt(session);
  const Line* record = LINE_GetLine(line);
  if (record == nullptr) {
    session.no_echo = false;
    return kLoginRefused;
  }
  while (session.ulInputState == kInputUserName) {
    // Typed aside and stored whole: the displays of other terminals copy the name.
    std::array<char, kExecUserNameSize> name{};
    const uint32_t got = EXEC_GetInput(line, name, kExecUserNameMax, kEchoed, kLoginAnswerSeconds);
    exec_set_user_name(session, name.data());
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
  // A command of another task may set the password meanwhile: the answer meets a whole one.
  const LineTextCopy password(line->szPassword);
  if ((session.ulTermKind == kTermVty || session.ulTermKind == kTermModem) && password.empty()) {
    EXEC_OutString(session.ulLineIndex, text_of(session, kRowPasswordNotSet));
    return 1;
  }
  return std::strncmp(session.szPassword, password.c_str(), sizeof line->szPassword) == 0 ? 0 : 1;
}

const char* EXEC_RightsNotice(uint32_t line) {
  return EXEC_GetText(line, &g_astLoginMsg[kRowRightsNotice]);
}

void EXEC_Greeting(ExecSession& session) {
  const Line* line = LINE_GetLine(session.ulLineIndex);
  if (session.ulTermKind == kTermVty || line == nullptr) return;
  VOS_Assert_X(write_through_buffer(session, kClearScreen) == 0);
  VOS_Assert_X(write_through_buffer(session, text_of(session, kRowRightsNotice)) == 0);
  const std::string name = line_name(*line);
  std::string text = formatted(session, kRowAvailable, name.c_str());
  VOS_Assert_X(!text.empty());
  text += text_of(session, kRowPressEnter);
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
  EXEC_OutString(session.ulLineIndex,
                 formatted(session, kRowVtyNote, g_ulMaxVtyUser.load(), users));
}

void EXEC_ReportLoginFailure(const ExecSession& session) {
  const Line* line = LINE_GetLine(session.ulLineIndex);
  if (line == nullptr) return;
  send_info(kInfoShellLoginFailed, {line_name(*line), location_of(session, *line)});
}

void EXEC_ReportCommandLine(const ExecSession& session, std::string_view command,
                            const CmdMatch& match) {
  const Line* line = LINE_GetLine(session.ulLineIndex);
  if (line == nullptr) return;
  const std::string masked = CLI_MaskPasswordWords(command, match);
  send_info(kInfoShellCli, {masked, location_of(session, *line), user_of(session)});
}

}  // namespace yrn
