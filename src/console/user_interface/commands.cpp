// The user-interface command tree. Runs once in the starter's task, before any session; the
// command line keeps what it installs.

#include "console/user_interface/commands.h"

#include <array>

#include "console/cli/builtin_texts.h"
#include "console/cli/registration.h"
#include "console/plane/registry.h"
#include "console/user_interface/access_settings.h"
#include "console/user_interface/ranges.h"
#include "console/vty/line_types.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr std::array<CliMessageRow, kLineCmdHelpRows> g_astLineCmdHelp{{
    {0, " Configure the user terminal interface ", " 配置用户终端界面 ", " "},
    {1, " Type of user terminal interface ", " 用户终端界面类型 ", " "},
    {2, " First user terminal interface number to be configured", " 要配置的第一个用户终端界面编号",
     " "},
    {3,
     " User terminal interface type and the first User terminal interface number to be configured",
     " 要配置的用户终端界面类型及第一个用户终端界面编号", " "},
    {4, " The last user terminal interface number to be configured",
     " 要配置的最后一个用户终端界面编号", " "},
    {5, " Config authentication mode of user terminal interface", " 配置用户终端界面的认证方式",
     " "},
    {6, " Login without checking ", " 登录时不作检查 ", " "},
    {7, " Authentication use local database", " 使用本地数据库认证", " "},
    {8, " Authentication use password of user terminal interface", " 使用用户终端界面的密码认证",
     " "},
    {9, " Authentication use aaa", " 使用aaa认证", " "},
    {10, " Specify the password of user interface", " 指定用户界面的密码", " "},
    {11, " Display the current password with plain text", " 以明文显示当前密码", " "},
    {12, " Display the current password with cipher text", " 以密文显示当前密码", " "},
    {13, " Plain text password", " 明文密码", " "},
    {14, " Plain text/cipher text password", " 明文或密文密码", " "},
    {15, " Specify user terminal interface parameters", " 指定用户终端界面参数", " "},
    {16, " Specify the authentication parameters for user terminal interface",
     " 指定用户终端界面的认证参数", " "},
    {17, " Enable terminal user service", " 启用终端用户服务", " "},
    {18, " Specify the connection idle timeout for login user", " 指定登录用户的连接空闲超时时间",
     " "},
    {19, " Specify the timeout minutes of connection idle for login user",
     " 指定登录用户连接空闲超时的分钟数", " "},
    {20, " Specify the timeout seconds of connection idle for login user",
     " 指定登录用户连接空闲超时的秒数", " "},
    {21, " Record history command ", " 记录历史命令 ", " "},
    {22, " The MAX buffer size of command history record", " 历史命令记录缓冲区的最大容量", " "},
    {23, " The size of command history record buffer ", " 历史命令记录缓冲区的容量 ", " "},
    {24, " Specify the login priority of user terminal interface", " 指定用户终端界面的登录优先级",
     " "},
    {25, " Specify the privilege level of user interface", " 指定用户界面的优先级", " "},
    {26, " Specify privilege level", " 指定优先级", " "},
    {27, " Specify user's parameter of terminal interface", " 指定终端界面的用户参数", " "},
    {28, " Specify the TX/RX rate of user terminal interface", " 指定用户终端界面的收发速率", " "},
    {29, " TX/RX rate of user terminal interface", " 用户终端界面的收发速率", " "},
    {30, " Specify the flow control mode of user terminal interface", " 指定用户终端界面的流控方式",
     " "},
    {31, " None flow control mode", " 无流控方式", " "},
    {32, " Software flow control mode", " 软件流控方式", " "},
    {33, " Hardware flow control mode", " 硬件流控方式", " "},
    {34, " Specify the parity mode of user interface", " 指定用户界面的校验方式", " "},
    {35, " Even check mode", " 偶校验方式", " "},
    {36, " Mark check mode", " 标记校验方式", " "},
    {37, " None check mode", " 无校验方式", " "},
    {38, " Odd check mode ", " 奇校验方式 ", " "},
    {39, " Space check mode", " 空格校验方式", " "},
    {40, " Specify the stop bit of user terminal interface", " 指定用户终端界面的停止位", " "},
    {41, " One-bit stop bit ", " 1位停止位 ", " "},
    {42, " One-and-half-bit stop bit ", " 1.5位停止位 ", " "},
    {43, " Two-bit stop bit ", " 2位停止位 ", " "},
    {44, " Specify the databits of user terminal interface", " 指定用户终端界面的数据位", " "},
    {45, " 5-bit databits ", " 5位数据位 ", " "},
    {46, " 6-bit databits ", " 6位数据位 ", " "},
    {47, " 7-bit databits ", " 7位数据位 ", " "},
    {48, " 8-bit databits", " 8位数据位", " "},
    {49, " Specify the lines displayed on one screen", " 指定一屏显示的行数", " "},
    {50, " Show lines on one screen (0 indicates none split screen)",
     " 一屏显示的行数（0表示不分屏）", " "},
    {51, " Login users status and configuration information", " 登录用户的状态和配置信息", " "},
    {52, " The information of all user terminal interface", " 所有用户终端界面的信息", " "},
    {53, " Terminal user interface status and configuration information",
     " 终端用户界面的状态和配置信息", " "},
    {54, " Type of user terminal interface", " 用户终端界面类型", " "},
    {55, " First user terminal interface number to be configured",
     " 要配置的第一个用户终端界面编号", " "},
    {56,
     " User terminal interface type and the first User terminal interface number to be configured",
     " 要配置的用户终端界面类型及第一个用户终端界面编号", " "},
    {57, "Quick user interface status summary ", "用户界面状态简要信息 ", " "},
    {58, " Clear user terminal interface", " 清除用户终端界面", " "},
    {59, " User terminal interface", " 用户终端界面", " "},
    {60, " Type of user terminal interface ", " 用户终端界面类型 ", " "},
    {61, " The specified user terminal interface number", " 指定的用户终端界面编号", " "},
    {62, " Send information to other user terminal interface", " 向其他用户终端界面发送信息", " "},
    {63, " All user terminal interface", " 所有用户终端界面", " "},
    {64, " Type of user terminal interface", " 用户终端界面类型", " "},
    {65, " The specified user terminal interface number", " 指定的用户终端界面编号", " "},
    {66, " Lock current user terminal interface", " 锁住当前用户终端界面", " "},
    {67, " Commands executed automatically after login", " 登录后自动执行的命令", " "},
    {68, " The command to be execute ", " 要执行的命令 ", " "},
    {69, " Do something automatically", " 自动执行操作", " "},
    {70, " Enable the function of locking terminal user interface ", " 允许锁住终端用户界面 ", " "},
    {71, " Display debug information about terminal user interface", " 显示终端用户界面的调试信息",
     " "},
    {72, " Specify the characteristic of modem ", " 指定调制解调器的特性 ", " "},
    {73, " Enable incoming only ", " 只允许呼入 ", " "},
    {74, " Enable incoming/outgoing ", " 允许呼入和呼出 ", " "},
    {75, " Specify the characteristic of modem ", " 指定调制解调器的特性 ", " "},
    {76, " Specify the automatic answer function ", " 指定自动应答功能 ", " "},
    {77, " Configure the Modem Control user interface ", " 配置调制解调器控制的用户界面 ", " "},
    {78, " Specify the interval of MODEM response timeout (in second)",
     " 指定调制解调器应答超时的间隔（秒）", " "},
    {79, " Timeout interval", " 超时间隔", " "},
    {80, " Timer for modem interval", " 调制解调器间隔定时器", " "},
    {81, " The historical command information", " 历史命令信息", " "},
    {82, " The command history of current terminal user", " 当前终端用户的历史命令", " "},
    {83, " The command history of current terminal interface", " 当前终端界面的历史命令", " "},
    {84, " Display all the sessions command history", " 显示所有会话的历史命令", " "},
    {85, " Specify the acl filtering ", " 指定访问控制列表过滤 ", " "},
    {86, " Acl number", " 访问控制列表编号", " "},
    {87, " Filter login connections from current UI", " 过滤从当前用户界面登录的连接", " "},
    {88, " Filter logout connections from current UI", " 过滤从当前用户界面退出的连接", " "},
    {89, " Primary user terminal interface", " 主用户终端界面", " "},
    {90, " Aux user terminal interface ", " 辅助用户终端界面 ", " "},
    {91, " Sync serial user terminal interface ", " 同步串口用户终端界面 ", " "},
    {92, " Async serial user terminal interface ", " 异步串口用户终端界面 ", " "},
    {93, " Virtual user terminal interface ", " 虚拟用户终端界面 ", " "},
    {94, " First user terminal interface number to be configured",
     " 要配置的第一个用户终端界面编号", " "},
    {95, " Select one user terminal interface to configure ", " 选择要配置的一个用户终端界面 ",
     " "},
    {96, " Last user terminal interface number to be configured",
     " 要配置的最后一个用户终端界面编号", " "},
    {97, " Only async serial user terminal interface can be configured",
     " 只能配置异步串口用户终端界面", " "},
    {98, " Display the current password with plain text", " 以明文显示当前密码", " "},
    {99, " Display the current password with cipher text", " 以密文显示当前密码", " "},
    {100, " Plain text password", " 明文密码", " "},
    {101, " <cr> ", " <cr> ", " "},
    {102, " Set user interface protocol ", " 设置用户界面协议 ", " "},
    {103, " Incomming protocol ", " 呼入协议 ", " "},
    {104, " All protocol ", " 所有协议 ", " "},
    {105, " Telnet protocol ", " Telnet协议 ", " "},
    {106, " SSH protocol ", " SSH协议 ", " "},
    {107, " Enable TTY or AUX UI redirect function ", " 启用TTY或AUX用户界面的重定向功能 ", " "},
    {108, "\r\n System is in slave status, there will be no response to your command.",
     "\r\n 系统处于备用状态，不会响应您的命令。", " "},
    {109, "\r\n System is busy with warm backup, please wait for a moment...",
     "\r\n 系统正忙于热备份，请稍候...", " "},
    {110,
     "\r\n System is busy with recovering the configuration of interface boards, please wait "
     "for a moment...",
     "\r\n 系统正忙于恢复接口板配置，请稍候...", " "},
    {111, "\r\n System is busy with configuration building up, please wait for a moment...",
     "\r\n 系统正忙于生成配置，请稍候...", " "},
    {112, " ", " ", " "},
}};

// The help of "maximum-vty" and its display.
constexpr CliMessageRow kMaxVtyHelp[] = {
    {0, " Maximum of vty users ", " VTY用户的最大数目 ", " "},
    {1, " Maximum of vty users ", " VTY用户的最大数目 ", " "},
    {2, " Display current system information", " 显示当前系统信息", " "},
    {3, " Display maximum of vty users ", " 显示VTY用户的最大数目 ", " "},
};

CliHelpTable help() { return g_astLineCmdHelp; }
CliHelpTable common() { return cli_common_texts(); }

// The levels and flags of the tree.
constexpr uint32_t kLevelVisit = 0;
constexpr uint32_t kLevelMonitor = 1;
constexpr uint32_t kLevelSystem = 2;
constexpr uint32_t kLevelManage = 3;
constexpr uint32_t kConfigures = 1;
constexpr uint32_t kShows = 0;

constexpr const char* kView = "user-interface";

// A registration in the user-interface view: the range name under `range_oid`, and the undo flag
// under `undo_oid` unless it is kCliNone.
CmdRegistration& in_view(CmdRegistration& r, uint32_t range_oid, uint32_t undo_oid) {
  r.extend(kExtendPromptName, range_oid);
  if (undo_oid != kCliNone) r.extend(kExtendValue, undo_oid, 0, 1);
  return r;
}

// A setting with one word and a number: "$1 $2" and "undo $1".
uint32_t number_setting(const char* word, uint32_t word_row, const char* number, uint32_t oid,
                        uint32_t number_row, uint32_t undo_oid, CmdCheckCallback check = nullptr,
                        CmdHelpCallback helper = nullptr) {
  CmdRegistration r;
  return in_view(r, (oid & ~0xFFU) | 1U, undo_oid)
      .keyword(word, help(), word_row)
      .parameter(number, oid, help(), number_row, kCliNone, check, helper)
      .keyword("undo", common(), kCommonUndo)
      .install(kView, "  $1 $2  ", kLevelSystem, nullptr, kConfigures)
      .install(kView, " $3 $1 ", kLevelSystem, nullptr, kConfigures)
      .result();
}

// A keyword's OID and value, with its help row.
struct Choice {
  const char* word;
  uint32_t oid;
  uint32_t value;
  uint32_t row;
};

// A setting with a choice of keywords: the typable ones in `form`, then "undo $1" with the undo
// keyword defined last.
uint32_t choice_setting(const char* word, uint32_t word_row, std::span<const Choice> choices,
                        const char* form, const char* undo_form, uint32_t undo_oid) {
  CmdRegistration r;
  in_view(r, (undo_oid & ~0xFFU) | 1U, undo_oid);
  r.keyword(word, help(), word_row);
  for (const Choice& choice : choices)
    r.keyword(choice.word, help(), choice.row, choice.oid, choice.value);
  return r.keyword("undo", common(), kCommonUndo)
      .install(kView, form, kLevelSystem, nullptr, kConfigures)
      .install(kView, undo_form, kLevelSystem, nullptr, kConfigures)
      .result();
}

}  // namespace

std::span<const CliMessageRow, kLineCmdHelpRows> line_cmd_help() { return g_astLineCmdHelp; }

void LINE_RegisterCmds() {
  if (!VOS_Assert_X(CFG_RegModule(kLineModuleId, 0, 0, 0, LINE_CfgMsgProc) == 0)) return;
  constexpr uint32_t (*kRegistrations[])() = {
      LINE_RegCmdUserInterface,
      LINE_RegCmdAuthMode,
      LINE_RegCmdPassword,
      LINE_RegCmdShell,
      LINE_RegCmdIdleTimeout,
      LINE_RegCmdHistorySize,
      LINE_RegCmdPrivilege,
      LINE_RegCmdSpeed,
      LINE_RegCmdFlowControl,
      LINE_RegCmdParity,
      LINE_RegCmdStopbits,
      LINE_RegCmdDatabits,
      LINE_RegCmdScreenLength,
      LINE_RegCmdAutoExecute,
      LINE_RegCmdDisplayUsers,
      LINE_RegCmdDisplayUserInterface,
      LINE_RegCmdFree,
      LINE_RegCmdSend,
      LINE_RegCmdLock,
      LINE_RegCmdDisplayHistory,
      LINE_RegCmdDisplayHistoryAll,
      LINE_RegCmdProtocolInbound,
      LINE_RegCmdMaxVty,
      LINE_RegCmdDisplayMaxVty,
      LINE_RegCmdRedirect,
  };
  // A command that fails is reported; the others are still registered.
  for (const auto registration : kRegistrations) VOS_Assert_X(registration() == kCliOk);
}

uint32_t LINE_RegCmdUserInterface() {
  CmdRegistration r;
  return r.keyword("user-interface", help(), 0)
      .parameter("STRING", 0x1400101, help(), 1, kCliNone, LINE_CheckTypeName, LINE_HelpTypeName)
      .parameter("INTEGER", 0x1400102, help(), 2, kCliNone, LINE_CheckNumber, LINE_HelpFirstNumber)
      .parameter("STRING", 0x1400103, help(), 3, kCliNone, LINE_CheckTypeNumber,
                 LINE_HelpTypeNumber)
      .parameter("INTEGER", 0x1400104, help(), 4, kCliNone, LINE_CheckLastNumber,
                 LINE_HelpLastNumber)
      .install("system", "  $1 { [ $2 ] $3 | $4 } [ $5 ] ", kLevelSystem, nullptr, kConfigures)
      .result();
}

uint32_t LINE_RegCmdAuthMode() {
  CmdRegistration r;
  return in_view(r, 0x1400201, kCliNone)
      .keyword("authentication-mode", help(), 5)
      .keyword("none", help(), 6, 0x1400202)
      .keyword("password", help(), 8, 0x1400204)
      .keyword("undo", common(), kCommonUndo, 0x1400205, 1, 1)
      .install(kView, " $1 { $2 | $3 } ", kLevelManage, nullptr, kConfigures)
      .install(kView, " $4 $1 ", kLevelManage, nullptr, kConfigures)
      .result();
}

uint32_t LINE_RegCmdPassword() {
  CmdRegistration r;
  return in_view(r, 0x1400301, 0x1400304)
      .keyword("password", help(), 10)
      .keyword("simple", help(), 11, 0x1400302, 0)
      .keyword("cipher", help(), 12, 0x1400302, 7)
      .parameter("STRING<1-16>", 0x1400303, help(), 13)
      .parameter("STRING", 0x1400303, help(), 14, kCliNone, LINE_CheckPassword, LINE_HelpPassword)
      .keyword("undo", common(), kCommonUndo)
      .keyword("set", help(), 15)
      .keyword("authentication", help(), 16)
      .install(kView, " $7 $8 $1 { $2 $4 | $3 $5 } ", kLevelManage, nullptr, kConfigures)
      .install(kView, " $6 $7 $8 $1 ", kLevelManage, nullptr, kConfigures)
      .result();
}

uint32_t LINE_RegCmdShell() {
  CmdRegistration r;
  return in_view(r, 0x1400401, 0x1400402)
      .keyword("shell", help(), 17)
      .keyword("undo", common(), kCommonUndo)
      .install(kView, " $1 ", kLevelManage, nullptr, kConfigures)
      .install(kView, " $2 $1  ", kLevelManage, LINE_CheckUndoShell, kConfigures)
      .result();
}

uint32_t LINE_RegCmdIdleTimeout() {
  CmdRegistration r;
  return in_view(r, 0x1400501, 0x1400504)
      .keyword("idle-timeout", help(), 18)
      .parameter("INTEGER<0-35791>", 0x1400502, help(), 19)
      .parameter("INTEGER<0-59>", 0x1400503, help(), 20)
      .keyword("undo", common(), kCommonUndo)
      .install(kView, "  $1 $2 [ $3 ] ", kLevelSystem, nullptr, kConfigures)
      .install(kView, " $4 $1 ", kLevelSystem, nullptr, kConfigures)
      .result();
}

uint32_t LINE_RegCmdHistorySize() {
  CmdRegistration r;
  return in_view(r, 0x1400601, 0x1400603)
      .keyword("history-command", help(), 21)
      .keyword("max-size", help(), 22)
      .parameter("INTEGER<0-256>", 0x1400602, help(), 23)
      .keyword("undo", common(), kCommonUndo)
      .install(kView, " $1 $2 $3 ", kLevelSystem, nullptr, kConfigures)
      .install(kView, " $4 $1 $2 ", kLevelSystem, nullptr, kConfigures)
      .result();
}

uint32_t LINE_RegCmdPrivilege() {
  CmdRegistration r;
  return in_view(r, 0x1400701, 0x1400703)
      .keyword("privilege", help(), 24)
      .keyword("level", help(), 25)
      .parameter("INTEGER<0-3>", 0x1400702, help(), 26)
      .keyword("undo", common(), kCommonUndo)
      .keyword("user", help(), 27)
      .install(kView, " $5 $1 $2 $3 ", kLevelManage, nullptr, kConfigures)
      .install(kView, " $4 $5 $1 $2 ", kLevelManage, nullptr, kConfigures)
      .result();
}

uint32_t LINE_RegCmdSpeed() {
  return number_setting("speed", 28, "INTEGER<0-4294967295>", 0x1400802, 29, 0x1400803,
                        LINE_CheckSpeed, LINE_HelpSpeed);
}

uint32_t LINE_RegCmdFlowControl() {
  // Software carries the OID of the third code and hardware that of the second.
  constexpr Choice kChoices[] = {
      {"none", 0x1400902, 1, 31}, {"software", 0x1400904, 2, 32}, {"hardware", 0x1400903, 3, 33}};
  return choice_setting("flow-control", 30, kChoices, "  $1 { $2 | $3 | $4 } ", " $5 $1 ",
                        0x1400905);
}

uint32_t LINE_RegCmdParity() {
  constexpr Choice kChoices[] = {{"even", 0x1401002, 1, 35},
                                 {"mark", 0x1401003, 2, 36},
                                 {"none", 0x1401004, 3, 37},
                                 {"odd", 0x1401005, 4, 38},
                                 {"space", 0x1401006, 5, 39}};
  return choice_setting("parity", 34, kChoices, "  $1 { $2 | $3 | $4 | $5 | $6 } ", " $7 $1 ",
                        0x1401007);
}

uint32_t LINE_RegCmdStopbits() {
  // "1.5" has its word and help but no form takes it.
  constexpr Choice kChoices[] = {
      {"1", 0x1401102, 1, 41}, {"1.5", 0x1401103, 2, 42}, {"2", 0x1401104, 3, 43}};
  return choice_setting("stopbits", 40, kChoices, "  $1 { $2 | $4 } ", " $5 $1 ", 0x1401105);
}

uint32_t LINE_RegCmdDatabits() {
  // Only 7 and 8 can be typed.
  constexpr Choice kChoices[] = {{"5", 0x1401202, 1, 45},
                                 {"6", 0x1401203, 2, 46},
                                 {"7", 0x1401204, 3, 47},
                                 {"8", 0x1401205, 4, 48}};
  return choice_setting("databits", 44, kChoices, "  $1 { $4 | $5 } ", " $6 $1 ", 0x1401206);
}

uint32_t LINE_RegCmdScreenLength() {
  return number_setting("screen-length", 49, "INTEGER<0-512>", 0x1401302, 50, 0x1401303);
}

uint32_t LINE_RegCmdAutoExecute() {
  CmdRegistration r;
  return in_view(r, 0x1401401, 0x1401403)
      .keyword("command", help(), 67)
      .parameter("TEXT", 0x1401402, help(), 68)
      .keyword("undo", common(), kCommonUndo)
      .keyword("auto-execute", help(), 69)
      .install(kView, " $4 $1 $2  ", kLevelManage, LINE_CheckAutoExecute, kConfigures)
      .install(kView, " $3 $4 $1 ", kLevelManage, nullptr, kConfigures)
      .result();
}

uint32_t LINE_RegCmdDisplayUsers() {
  CmdRegistration r;
  return r.keyword("display", common(), kCommonDisplay)
      .keyword("users", help(), 51, 0x1401601)
      .keyword("all", help(), 52, 0x1401602)
      .install("cli_8f", "  $1 $2 [ $3 ]", kLevelMonitor, nullptr, kShows)
      .result();
}

uint32_t LINE_RegCmdDisplayUserInterface() {
  CmdRegistration r;
  return r.keyword("display", common(), kCommonDisplay)
      .keyword("user-interface", help(), 53, 0x1401701)
      .parameter("STRING", 0x1401702, help(), 54, kCliNone, LINE_CheckTypeName, LINE_HelpTypeName)
      .parameter("INTEGER", 0x1401703, help(), 55, kCliNone, LINE_CheckNumber, LINE_HelpOneNumber)
      .parameter("STRING", 0x1401704, help(), 56, kCliNone, LINE_CheckTypeNumber,
                 LINE_HelpTypeNumber)
      .keyword("summary", help(), 57, 0x1401705)
      .install("cli_8f", "  $1 $2 [ [ $3 ] $4 | $5 ] [ $6 ] ", kLevelMonitor, nullptr, kShows)
      .result();
}

uint32_t LINE_RegCmdFree() {
  CmdRegistration r;
  return r.keyword("free", help(), 58)
      .keyword("user-interface", help(), 59, kCliNone, 1)
      .parameter("STRING", 0x1401901, help(), 60, kCliNone, LINE_CheckTypeName, LINE_HelpTypeName)
      .parameter("INTEGER", 0x1401902, help(), 61, kCliNone, LINE_CheckNumber, LINE_HelpOneNumber)
      .install("shell", "  $1 $2 [ $3 ] $4 ", kLevelManage, nullptr, kShows)
      .result();
}

uint32_t LINE_RegCmdSend() {
  CmdRegistration r;
  return r.keyword("send", help(), 62)
      .keyword("all", help(), 63, 0x1402001)
      .parameter("STRING", 0x1402002, help(), 64, kCliNone, LINE_CheckTypeName, LINE_HelpTypeName)
      .parameter("INTEGER", 0x1402003, help(), 65, kCliNone, LINE_CheckNumber, LINE_HelpOneNumber)
      .install("shell", "  $1 { $2 | [ $3 ] $4 } ", kLevelMonitor, nullptr, kShows)
      .result();
}

uint32_t LINE_RegCmdLock() {
  CmdRegistration r;
  return r.keyword("lock", help(), 66, 0x1402101)
      .install("shell", " $1 ", kLevelManage, nullptr, kShows)
      .result();
}

uint32_t LINE_RegCmdDisplayHistory() {
  CmdRegistration r;
  return r.keyword("display", common(), kCommonDisplay)
      .keyword("history-command", help(), 81, 0x1402501)
      .install("cli_8f", " $1 $2 ", kLevelMonitor, nullptr, kShows)
      .result();
}

uint32_t LINE_RegCmdDisplayHistoryAll() {
  CmdRegistration r;
  return r.keyword("_display", help(), 82)
      .keyword("history", help(), 83)
      .keyword("all", help(), 84, 0x1402701)
      .install("hidecmd", " $1 $2 $3", kLevelVisit, nullptr, kShows)
      .result();
}

uint32_t LINE_RegCmdProtocolInbound() {
  CmdRegistration r;
  return in_view(r, 0x1402801, kCliNone)
      .keyword("protocol", help(), 102)
      .keyword("inbound", help(), 103)
      .keyword("all", help(), 104, 0x1402802, 1)
      .keyword("telnet", help(), 105, 0x1402803, 2)
      .keyword("ssh", help(), 106, 0x1402804, 3)
      .install(kView, "  $1 $2 { $3 | $4 | $5 } ", kLevelManage, nullptr, kConfigures)
      .result();
}

uint32_t LINE_RegCmdMaxVty() {
  CmdRegistration r;
  return r.extend(kExtendValue, 0x1403002, 0, 1)
      .keyword("undo", common(), kCommonUndo)
      .keyword("user-interface", help(), 0)
      .keyword("maximum-vty", kMaxVtyHelp, 0)
      .parameter("INTEGER<0-15>", 0x1403001, kMaxVtyHelp, 1)
      .install("system", " $1 $2 $3 ", kLevelSystem, nullptr, kConfigures)
      .install("system", " $2 $3 $4", kLevelSystem, nullptr, kConfigures)
      .result();
}

uint32_t LINE_RegCmdDisplayMaxVty() {
  CmdRegistration r;
  return r.extend(kExtendValue, 0x1403003, 0, 1)
      .keyword("display", kMaxVtyHelp, 2)
      .keyword("user-interface", help(), 0)
      .keyword("maximum-vty", kMaxVtyHelp, 3)
      .install("cli_8f", " $1 $2 $3", kLevelMonitor, nullptr, kShows)
      .result();
}

uint32_t LINE_RegCmdRedirect() {
  CmdRegistration r;
  return in_view(r, 0x1402901, 0x1402902)
      .keyword("redirect", help(), 107)
      .keyword("undo", common(), kCommonUndo)
      .install(kView, "  $1  ", kLevelSystem, nullptr, kConfigures)
      .install(kView, " $2 $1 ", kLevelSystem, nullptr, kConfigures)
      .result();
}

uint32_t LINE_RegCmdLockable() {
  CmdRegistration r;
  return in_view(r, 0x1401501, 0x1401502)
      .keyword("lockable", help(), 70)
      .keyword("undo", common(), kCommonUndo)
      .install(kView, " $1 ", kLevelSystem, nullptr, kConfigures)
      .install(kView, " $2 $1  ", kLevelSystem, nullptr, kConfigures)
      .result();
}

uint32_t LINE_RegCmdDebugging() {
  CmdRegistration r;
  return r.extend(kExtendValue, 0x1401801, 0, 1)
      .keyword("debugging", common(), kCommonDebugging)
      .keyword("user-interface", help(), 71)
      .keyword("undo", common(), kCommonUndo)
      .install("hidecmd", "  $1 $2 ", kLevelVisit, nullptr, kShows)
      .install("hidecmd", "  $3 $1 $2 ", kLevelVisit, nullptr, kShows)
      .result();
}

}  // namespace yrn
