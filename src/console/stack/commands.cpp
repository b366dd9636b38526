// The stack's commands, their module and their configuration lines. Registration runs in the
// starter's task; the handlers in the task of the terminal that sent the command, where they take
// the global section for every setting, filter and table that the stack reads.

#include "console/stack/commands.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "base/format.h"
#include "console/cli/builtin_texts.h"
#include "console/cli/command_handler.h"
#include "console/cli/elements.h"
#include "console/cli/templates.h"
#include "console/config_file/build_run.h"
#include "console/plane/registry.h"
#include "console/stack/displays.h"
#include "console/terminal/output.h"
#include "console/terminal/session_access.h"
#include "console/terminal/text_tables.h"
#include "net/socket/debug.h"
#include "net/socket/host_table.h"
#include "net/socket/kit.h"
#include "net/tcp/connection.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
const std::array<StackText, kStackTextCount> kStackTexts = {{
    {"\r\nThis TCP packet debugging switch is on!", "\r\n此TCP报文调试开关已打开！"},
    {"\r\nThe number of TCP packet debugging switch is too much!", "\r\nTCP报文调试开关数目过多！"},
    {"\r\nThis TCP event debugging switch is on!", "\r\n此TCP事件调试开关已打开！"},
    {"\r\nThe number of TCP event debugging switch is too much!", "\r\nTCP事件调试开关数目过多！"},
    {"\r\nThis UDP packet debugging switch is on!", "\r\n此UDP报文调试开关已打开！"},
    {"\r\nThe number of UDP packet debugging switch is too much!", "\r\nUDP报文调试开关数目过多！"},
    {"\r\nThis SOCKET debugging switch is on!", "\r\n此SOCKET调试开关已打开！"},
    {"\r\nThe number of SOCKET debugging switch is too much!", "\r\nSOCKET调试开关数目过多！"},
    {"\r\n As much as 50 host names can be set\n", "\r\n 最多可以设置50个主机名\n"},
    {"\r\n You have added the host before!\n", "\r\n 此主机名已经添加过！\n"},
    {"\r\n Invalid host name format!\n", "\r\n 主机名格式无效！\n"},
    {"\r\n Invalid host name or IP address does not exist with that host!\n",
     "\r\n 主机名无效或该主机没有此IP地址！\n"},
    {"\r\nMany IP addresses with same host name, you must input an address after the host name",
     "\r\n同一主机名有多个IP地址，必须在主机名后输入地址"},
}};

namespace {

// Parameter OIDs; the second byte chooses the handler.
enum StackOid : uint32_t {
  kOidFinTimeout = 0x03910101,
  kOidSynTimeout = 0x03910102,
  kOidWindow = 0x03910103,
  kOidTcpDebugKind = 0x03910104,
  kOidTcpDebugOperation = 0x03910105,
  kOidTcpcbAddress = 0x03910107,
  kOidTcpStatus = 0x03910108,
  kOidTcpStatistics = 0x03910109,
  kOidTcpReset = 0x0391010A,
  kOidTcpTask = 0x0391010B,
  kOidTcpSocket = 0x0391010C,
  kOidUdpOperation = 0x03910201,
  kOidUdpTask = 0x03910202,
  kOidUdpSocket = 0x03910203,
  kOidUdpStatistics = 0x03910204,
  kOidUdpReset = 0x03910205,
  kOidSockOperation = 0x03910303,
  kOidHostOperation = 0x03910304,
  kOidHostName = 0x03910305,
  kOidHostAddress = 0x03910306,
  kOidSockTask = 0x03910307,
  kOidSockSocket = 0x03910308,
  kOidShowSockets = 0x03910309,
  kOidSocketType = 0x0391030A,
};

enum HandlerByte : uint32_t { kTcpHandler = 1, kUdpHandler = 2, kIpHandler = 3 };
constexpr uint32_t kFirstSilentHandler = 16;
constexpr uint32_t kLastSilentHandler = 19;

constexpr uint32_t kNoReply = 0xFFFFFFFF;
constexpr uint32_t kRefused = 1;  // the reply's error beside a refusal's text
constexpr uint32_t kHostTextFailed = 1002;

constexpr uint32_t kKindPackets = 1;
constexpr uint32_t kKindEvents = 16;
constexpr uint32_t kKindMd5 = 256;
constexpr uint32_t kNoOperation = 2;  // what the UDP and socket handlers start with

// The settings' defaults, in the units that the stack keeps.
constexpr uint32_t kDefaultWindowBytes = 8192;
constexpr uint32_t kStartWindowBytes =
    65536;  // the stack's own start, which the command cannot set
constexpr int16_t kDefaultKeepInterval = 150;
constexpr int16_t kDefaultMaxIdle = 1200;
constexpr uint32_t kFinWaitBase = 75;
constexpr uint32_t kTicksPerSecond = 2;

constexpr uint32_t kLevelHidden = 0;
constexpr uint32_t kLevelMonitor = 1;
constexpr uint32_t kLevelSystem = 2;

// --- Help ---

constexpr uint32_t kCommon = 0x100;  // added to a row of the common table
constexpr uint32_t kResetRow = 34;

constexpr CliMessageRow kHelp[] = {
    {0, " Specify TCP(Transmission Control Protocol) configuration information ",
     " 指定TCP（传输控制协议）配置信息 ", ""},
    {1, " Timer ", " 定时器 ", ""},
    {2, " Specify timeout of new TCP connections ", " 指定新TCP连接的超时时间 ", ""},
    {3, " Wait time (default: 75 seconds) ", " 等待时间（缺省：75秒） ", ""},
    {4, " Wait for a FIN for closed connections ", " 已关闭连接等待FIN的时间 ", ""},
    {5, " Wait time(default: 675 seconds ) ", " 等待时间（缺省：675秒） ", ""},
    {6, " Specify TCP sending and receiving window size ", " 指定TCP发送和接收窗口大小 ", ""},
    {7, " Window size(kBytes) ", " 窗口大小（千字节） ", ""},
    {8, " TCP module ", " TCP模块 ", ""},
    {9, " Packet debugging functions ", " 报文调试功能 ", ""},
    {10, " Event debugging functions ", " 事件调试功能 ", ""},
    {11, " Md5 authentication data ", " MD5认证数据 ", ""},
    {12, " TCP status and configuration information ", " TCP状态和配置信息 ", ""},
    {13, " Brief status ", " 简要状态 ", ""},
    {14, " UDP module ", " UDP模块 ", ""},
    {15, " Specify IP(Internet Protocol) configuration information ",
     " 指定IP（网际协议）配置信息 ", ""},
    {16, " Add a new IP host name and address to the IP host name table ",
     " 向IP主机名表中添加新的主机名和地址 ", ""},
    {17, " Host name ", " 主机名 ", ""},
    {18, " Host IP address", " 主机IP地址", ""},
    {19, " Host table(s) ", " 主机表 ", ""},
    {20, " Task id ", " 任务号 ", ""},
    {21, " Socket id ", " 套接字号 ", ""},
    {22, " TCP statistics ", " TCP统计信息 ", ""},
    {23, " TCP control block ", " TCP控制块 ", ""},
    {24, " TCPCB address ", " TCP控制块地址 ", ""},
    {25, " Packet debugging functions ", " 报文调试功能 ", ""},
    {26, " IP module ", " IP模块 ", ""},
    {27, " Socket event ", " 套接字事件 ", ""},
    {28, " Display information of created sockets ", " 显示已创建套接字的信息 ", ""},
    {29, " Socket type ", " 套接字类型 ", ""},
    {30, " Socket type: SOCK_STREAM(1),SOCK_DGRAM(2),SOCK_RAW(3) ",
     " 套接字类型：SOCK_STREAM(1)，SOCK_DGRAM(2)，SOCK_RAW(3) ", ""},
    {31, " IP status and configuration information ", " IP状态和配置信息 ", ""},
    {32, " UDP status and configuration information ", " UDP状态和配置信息 ", ""},
    {33, " UDP statistics ", " UDP统计信息 ", ""},
    {kResetRow, "Reset operation", "复位操作", ""},
};

// --- Definitions ---

// One element of a group: a keyword or a parameter, and what it sends. A keyword with values
// sends `normal` (its undo form `undo`); one with an OID but no values sends its text.
struct Word {
  std::string_view text;
  uint32_t help;
  uint32_t oid = kCliNone;
  uint32_t normal = kCliNone;
  uint32_t undo = kCliNone;
};

struct Extended {
  uint32_t oid;
  uint32_t rule;
  uint32_t normal;
  uint32_t undo;
};

struct Command {
  std::string_view view_type;
  std::string_view text;
  uint32_t level;
  uint32_t flag;
};

// Defines the words as $1, $2 ... and the extended element, and installs the commands. Gives the
// number of refused definitions and installations.
uint32_t define_group(std::span<const Word> words, std::optional<Extended> extended,
                      std::span<const Command> commands) {
  CliVector* elements = CLI_VectorInit(1);
  CliVector* extras = extended ? CLI_VectorInit(1) : nullptr;
  if (elements == nullptr || (extended && extras == nullptr)) {
    if (elements != nullptr) CLI_FreeCmdElementVec(elements);
    if (extras != nullptr) CLI_FreeExtendCmdElementVec(extras);
    return 1;
  }
  uint32_t failures = 0;
  for (const Word& word : words) {
    const bool common = word.help >= kCommon;
    const CliHelpTable table = common ? CliHelpTable(cli_common_texts()) : CliHelpTable(kHelp);
    const uint32_t rule = word.normal == kCliNone ? kCliNone : kCmdSendAlways;
    failures += CLI_DefineCmdElement(word.text, word.oid, kCliNone, kCliNone, nullptr, nullptr,
                                     rule, word.normal, word.undo, table,
                                     common ? word.help - kCommon : word.help, *elements) == kCliOk
                    ? 0
                    : 1;
  }
  if (extended) {
    failures += CLI_DefineExtendCmdElement(kExtendValue, extended->oid, *extras, extended->rule, "",
                                           "", extended->normal, extended->undo) == kCliOk
                    ? 0
                    : 1;
  }
  uint32_t installed = 0;
  for (const Command& command : commands) {
    if (CLI_InstallCmd(command.view_type, command.text, command.level, *elements, extras, nullptr,
                       0, command.flag) == kCliOk) {
      ++installed;
    } else {
      ++failures;
    }
  }
  CLI_FreeCmdElementVec(elements);
  // The installed commands keep the extended elements.
  if (extras != nullptr && installed == 0) CLI_FreeExtendCmdElementVec(extras);
  return failures;
}

constexpr Word kUndo{"undo", kCommon + kCommonUndo};
constexpr Word kDisplay{"display", kCommon + kCommonDisplay};
constexpr Word kDebugging{"debugging", kCommon + kCommonDebugging};
constexpr Word kReset{"reset", kResetRow};

// A TCP setting and its undo form, which sends the default.
uint32_t define_tcp_setting(std::span<const Word> words, uint32_t oid, uint32_t fallback,
                            std::string_view set, std::string_view undo) {
  const Command commands[] = {{"system", set, kLevelSystem, 1}, {"system", undo, kLevelSystem, 1}};
  return define_group(words, Extended{oid, kCmdSendUndoOnly, fallback, fallback}, commands);
}

uint32_t define_syn_timeout() {
  const Word words[] = {
      {"tcp", 0}, {"timer", 1}, {"syn-timeout", 2}, {"INTEGER<2-600>", 3, kOidSynTimeout}, kUndo};
  return define_tcp_setting(words, kOidSynTimeout, 75, " $1 $2 $3 $4 ", " $5 $1 $2 $3 ");
}

uint32_t define_fin_timeout() {
  const Word words[] = {
      {"tcp", 0}, {"timer", 1}, {"fin-timeout", 4}, {"INTEGER<76-3600>", 5, kOidFinTimeout}, kUndo};
  return define_tcp_setting(words, kOidFinTimeout, 675, " $1 $2 $3 $4 ", " $5 $1 $2 $3 ");
}

uint32_t define_window() {
  const Word words[] = {{"tcp", 0}, {"window", 6}, {"INTEGER<1-32>", 7, kOidWindow}, kUndo};
  return define_tcp_setting(words, kOidWindow, 8, " $1 $2 $3 ", " $4 $1 $2 ");
}

uint32_t define_tcp_debugging() {
  const Word words[] = {kDebugging,
                        {"tcp", 8},
                        {"packet", 9, kOidTcpDebugKind, kKindPackets, kKindPackets},
                        {"event", 10, kOidTcpDebugKind, kKindEvents, kKindEvents},
                        {"INTEGER<1-100>", 20, kOidTcpTask},
                        {"INTEGER<0-3072>", 21, kOidTcpSocket},
                        {"md5", 11, kOidTcpDebugKind, kKindMd5, kKindMd5},
                        kUndo};
  const Command commands[] = {{"shell", " $1 $2 { $3 | $4 } [ $5 $6 ] ", kLevelMonitor, 0},
                              {"shell", " $8 $1 $2 { $3 | $4 } [ $5 $6 ] ", kLevelMonitor, 0},
                              {"shell", " $1 $2 $7 ", kLevelMonitor, 0},
                              {"shell", " $8 $1 $2 $7 ", kLevelMonitor, 0}};
  return define_group(words, Extended{kOidTcpDebugOperation, kCmdSendAlways, 1, 0}, commands);
}

uint32_t define_tcp_status() {
  const Word words[] = {kDisplay, {"tcp", 12}, {"status", 13}};
  const Command commands[] = {{"cli_8f", " $1 $2 $3 ", kLevelMonitor, 0}};
  return define_group(words, Extended{kOidTcpStatus, kCmdSendAlways, 1, 1}, commands);
}

uint32_t define_tcp_statistics() {
  const Word words[] = {kDisplay, {"tcp", 12}, {"statistics", 22, kOidTcpStatistics}};
  const Command commands[] = {{"cli_8f", " $1 $2 $3 ", kLevelMonitor, 0}};
  return define_group(words, std::nullopt, commands);
}

uint32_t define_tcp_reset() {
  const Word words[] = {kReset, {"tcp", 8}, {"statistics", 22, kOidTcpReset}};
  const Command commands[] = {{"shell", " $1 $2 $3 ", kLevelSystem, 0}};
  return define_group(words, std::nullopt, commands);
}

uint32_t define_tcpcb() {
  const Word words[] = {
      kDisplay, {"tcp", 12}, {"tcpcb", 23}, {"HEX<0-FFFFFFFF>", 24, kOidTcpcbAddress}};
  const Command commands[] = {{"hidecmd", " $1 $2 $3 $4 ", kLevelHidden, 0}};
  return define_group(words, std::nullopt, commands);
}

uint32_t define_udp_debugging() {
  const Word words[] = {kDebugging,
                        {"udp", 14},
                        {"packet", 25},
                        {"INTEGER<1-100>", 20, kOidUdpTask},
                        {"INTEGER<0-3072>", 21, kOidUdpSocket},
                        kUndo};
  const Command commands[] = {{"shell", " $1 $2 $3 [ $4 $5 ] ", kLevelMonitor, 0},
                              {"shell", " $6 $1 $2 $3 ", kLevelMonitor, 0}};
  return define_group(words, Extended{kOidUdpOperation, kCmdSendAlways, 1, 0}, commands);
}

uint32_t define_udp_statistics() {
  const Word words[] = {kDisplay, {"udp", 32}, {"statistics", 33, kOidUdpStatistics}};
  const Command commands[] = {{"cli_8f", " $1 $2 $3 ", kLevelMonitor, 0}};
  return define_group(words, std::nullopt, commands);
}

uint32_t define_udp_reset() {
  const Word words[] = {kReset, {"udp", 14}, {"statistics", 33, kOidUdpReset}};
  const Command commands[] = {{"shell", " $1 $2 $3 ", kLevelSystem, 0}};
  return define_group(words, std::nullopt, commands);
}

uint32_t define_ip_host() {
  const Word words[] = {{"ip", 15},
                        {"host", 16},
                        {"STRING<1-20>", 17, kOidHostName},
                        {"X.X.X.X", 18, kOidHostAddress},
                        kUndo,
                        kDisplay,
                        {"ip", 31},
                        {"host", 19}};
  const Command commands[] = {{"system", " $1 $2 $3 $4 ", kLevelSystem, 1},
                              {"cli_8f", " $6 $7 $8 ", kLevelMonitor, 0},
                              {"system", " $5 $1 $2 $3 [ $4 ] ", kLevelSystem, 1}};
  return define_group(words, Extended{kOidHostOperation, kCmdSendAlways, 1, 0}, commands);
}

uint32_t define_socket_debugging() {
  const Word words[] = {kDebugging,
                        {"ip", 26},
                        {"socket", 27},
                        {"INTEGER<1-100>", 20, kOidSockTask},
                        {"INTEGER<0-3072>", 21, kOidSockSocket},
                        kUndo};
  const Command commands[] = {{"hidecmd", " $1 $2 $3 [ $4 $5 ] ", kLevelHidden, 0},
                              {"hidecmd", " $6 $1 $2 $3 ", kLevelHidden, 0}};
  return define_group(words, Extended{kOidSockOperation, kCmdSendAlways, 1, 0}, commands);
}

uint32_t define_show_sockets() {
  const Word words[] = {kDisplay,
                        {"ip", 15},
                        {"socket", 28, kOidShowSockets},
                        {"socktype", 29},
                        {"INTEGER<1-3>", 30, kOidSocketType},
                        {"INTEGER<1-100>", 20, kOidSockTask},
                        {"INTEGER<0-3072>", 21, kOidSockSocket}};
  const Command commands[] = {{"cli_8f", " $1 $2 $3 [ $4 $5 ] [ $6 $7 ] ", kLevelMonitor, 0}};
  return define_group(words, std::nullopt, commands);
}

// --- Handling ---

// The request's parameters, read in order.
struct Parameter {
  uint32_t oid;
  uint32_t value;
  uint32_t index;
};

// The frame of every handler: the checks, the reply, the parameters handed to `act`, whose error
// goes into the reply, and the request's end.
template <typename Act>
uint32_t handle(CfgMsg* request, CfgMsg*& reply, Act act) {
  const uint32_t operation = CFG_GetMsgOpType(request);
  VOS_Assert_X(CFG_GetBlockCount(request) == 1 && (operation & 0x3) != 0);
  if (const uint32_t created = CFG_CreateReplyMsg(request, reply); created != 0) {
    reply = request;
    CFG_SetMsgError(reply, created, kCfgWholeRequest);
    return kNoReply;
  }
  uint32_t error = 0;
  if (operation == 1 || operation == 2) {
    const uint32_t count = CFG_GetParaCount(request);
    for (uint32_t index = 0; index < count; ++index) {
      VOS_Assert_X(CFG_GetParaLen(request, 0, index) != 0);
      const Parameter parameter{CFG_GetParaOID(request, 0, index),
                                CFG_GetParaUlong(request, 0, index), index};
      if (!act(parameter)) VOS_Assert_X(false);
    }
    error = act.finish(*request);
  }
  if (error != 0) CFG_SetMsgError(reply, error, kCfgWholeRequest);
  CFG_FreeMsg(request);
  return 0;
}

// Writes the refusal in the terminal's language and gives the error that goes beside it.
uint32_t refuse(uint32_t terminal, StackText text) {
  EXEC_OutString(terminal, CLI_InLanguage(terminal, text.english, text.chinese));
  return kRefused;
}

struct FilterTexts {
  StackText already_on;
  StackText too_many;
};

// Adds the pair to the filter or empties it, and sets the switch by the answer.
uint32_t change_filter(uint32_t operation, SOCK_DEBUG_FILTER_S& filter, uint32_t task,
                       uint32_t socket, std::atomic<uint32_t>& word, uint32_t bits,
                       const FilterTexts& texts, uint32_t terminal) {
  uint32_t answer = 0;
  {
    const GlobalSection section;
    answer = SOCK_DebugFilter(operation, filter, task, socket);
    if (answer == kFilterEmptied) word.fetch_and(~bits);
    if (answer == kFilterAdded) word.fetch_or(bits);
  }
  if (answer == kFilterHasPair) return refuse(terminal, texts.already_on);
  if (answer == kFilterFull) return refuse(terminal, texts.too_many);
  return 0;
}

std::string parameter_text(const CfgMsg& request, uint32_t index) {
  std::array<char, 64> text{};
  CFG_GetParaString(&request, 0, index, text);
  return std::string(text.data(), ::strnlen(text.data(), text.size()));
}

class TcpRequest {
 public:
  explicit TcpRequest(const CfgMsg& request)
      : request_(request), terminal_(CFG_GetTermIndex(&request)) {}

  bool operator()(const Parameter& parameter) {
    switch (parameter.oid) {
      case kOidFinTimeout:
        return set([&](TcpSettings& settings) {
          settings.max_idle =
              static_cast<int16_t>((parameter.value - kFinWaitBase) * kTicksPerSecond);
        });
      case kOidSynTimeout:
        return set([&](TcpSettings& settings) {
          settings.keep_interval = static_cast<int16_t>(parameter.value * kTicksPerSecond);
        });
      case kOidWindow:
        return set([&](TcpSettings& settings) {
          settings.send_space = settings.receive_space = parameter.value * 1024;
        });
      case kOidTcpDebugKind:
        kind_ = parameter.value;
        return true;
      case kOidTcpDebugOperation:
        operation_ = parameter.value;
        return true;
      case kOidTcpcbAddress:
        show_tcpcb(parameter_text(request_, parameter.index));
        return true;
      case kOidTcpStatus:
        TCP_ShowStatus(terminal_);
        return true;
      case kOidTcpStatistics:
        TCP_ShowStatistics(terminal_);
        return true;
      case kOidTcpReset:
        TCP_ResetStatistics();
        return true;
      case kOidTcpTask:
        task_ = parameter.value;
        return true;
      case kOidTcpSocket:
        socket_ = parameter.value;
        return true;
      default:
        return false;
    }
  }

  uint32_t finish(const CfgMsg& /*request*/) {
    StackDebug& debug = g_stack_debug;
    if (kind_ == kKindPackets) {
      return change_filter(operation_, debug.g_stTcpPktDebugFilter, task_, socket_,
                           debug.g_ulTcpDebugFlag, kTcpDebugPackets,
                           {kStackTexts[kTcpPacketOn], kStackTexts[kTcpPacketFull]}, terminal_);
    }
    if (kind_ == kKindEvents) {
      return change_filter(operation_, debug.g_stTcpEvtDebugFilter, task_, socket_,
                           debug.g_ulTcpDebugFlag, kTcpDebugEvents,
                           {kStackTexts[kTcpEventOn], kStackTexts[kTcpEventFull]}, terminal_);
    }
    if (kind_ == kKindMd5) {
      const GlobalSection section;
      if (operation_ != 0) {
        debug.g_ulTcpDebugFlag.fetch_or(kTcpDebugMd5);
      } else {
        debug.g_ulTcpDebugFlag.fetch_and(~kTcpDebugMd5);
      }
    }
    return 0;
  }

 private:
  template <typename Change>
  static bool set(Change change) {
    const GlobalSection section;
    change(g_tcp->settings);
    return true;
  }

  void show_tcpcb(const std::string& text) const {
    unsigned int address = 0;
    if (std::sscanf(text.c_str(), "%x", &address) != 1) address = 0;
    if (address != 0) return TCP_ShowTcpcb(address, terminal_);
    const bool chinese = EXEC_GetLanguage(terminal_) == kExecChinese;
    EXEC_OutString(terminal_, chinese ? exec_gbk_text("\r\nTCPCB 0x00000000 不存在！")
                                      : "\r\nTCPCB 0x00000000 not found!");
  }

  const CfgMsg& request_;
  uint32_t terminal_;
  uint32_t kind_ = 0;
  uint32_t operation_ = 0;
  uint32_t task_ = kAnyTask;
  uint32_t socket_ = kAnySocket;
};

class UdpRequest {
 public:
  explicit UdpRequest(const CfgMsg& request) : terminal_(CFG_GetTermIndex(&request)) {}

  bool operator()(const Parameter& parameter) {
    switch (parameter.oid) {
      case kOidUdpOperation:
        operation_ = parameter.value;
        return true;
      case kOidUdpTask:
        task_ = parameter.value;
        return true;
      case kOidUdpSocket:
        socket_ = parameter.value;
        return true;
      case kOidUdpStatistics:
        UDP_DisplayStatistics(terminal_);
        return true;
      case kOidUdpReset:
        UDP_ResetStatistics();
        return true;
      default:
        return false;
    }
  }

  uint32_t finish(const CfgMsg& /*request*/) const {
    if (operation_ == kNoOperation) return 0;
    StackDebug& debug = g_stack_debug;
    return change_filter(operation_, debug.g_stUdpDebugFilter, task_, socket_,
                         debug.g_ulUdpDebugFlag, 1,
                         {kStackTexts[kUdpPacketOn], kStackTexts[kUdpPacketFull]}, terminal_);
  }

 private:
  uint32_t terminal_;
  uint32_t operation_ = kNoOperation;
  uint32_t task_ = kAnyTask;
  uint32_t socket_ = kAnySocket;
};

class IpRequest {
 public:
  explicit IpRequest(const CfgMsg& request)
      : request_(request), terminal_(CFG_GetTermIndex(&request)) {}

  bool operator()(const Parameter& parameter) {
    switch (parameter.oid) {
      case kOidSockOperation:
        operation_ = parameter.value;
        return true;
      case kOidHostOperation:
        host_error_ = change_hosts();
        return true;
      case kOidHostName:
      case kOidHostAddress:
        return true;
      case kOidSockTask:
        task_ = parameter.value;
        return true;
      case kOidSockSocket:
        socket_ = parameter.value;
        return true;
      case kOidShowSockets:
        show_ = true;
        return true;
      case kOidSocketType:
        type_ = parameter.value;
        return true;
      default:
        return false;
    }
  }

  uint32_t finish(const CfgMsg& /*request*/) const {
    uint32_t error = host_error_;
    if (operation_ != kNoOperation) {
      StackDebug& debug = g_stack_debug;
      const uint32_t answer = change_filter(
          operation_, debug.g_stSockDebugFilter, task_, socket_, debug.g_ulSockDebugFlag, 1,
          {kStackTexts[kSocketOn], kStackTexts[kSocketFull]}, terminal_);
      if (error == 0) error = answer;
    }
    if (show_) SOCK_ShowSockets(type_, task_, socket_, terminal_);
    return error;
  }

 private:
  uint32_t change_hosts() const {
    const uint32_t count = CFG_GetParaCount(&request_);
    if (count == 1) {
      IP_ShowHosts(0, terminal_);
      return 0;
    }
    std::array<char, kMaxHostName + 2> name{};
    uint32_t length = 0;
    uint32_t operation = 0;
    uint32_t address = 0;
    const bool named =
        CFG_GetParaStringByOID(&request_, 0, kOidHostName, name, length) == 0 && length > 0;
    const bool operated = CFG_GetParaUlongByOID(&request_, 0, kOidHostOperation, operation) == 0;
    const bool addressed = CFG_GetParaUlongByOID(&request_, 0, kOidHostAddress, address) == 0;
    if (!VOS_Assert_X(named && operated && (addressed || count < 3))) return 0;
    const std::string_view host(name.data(), ::strnlen(name.data(), name.size()));
    const std::string text = SOCK_AddrToText(address);
    if (operation == 1) return added(IP_AddHost(host, text));
    return removed(IP_DelHost(count >= 3 ? kDelByNameAndAddress : kDelByName, host, text));
  }

  uint32_t added(uint32_t answer) const {
    switch (answer) {
      case kHostTableFull:
        return refuse(terminal_, kStackTexts[kHostsFull]);
      case kHostKnown:
        return refuse(terminal_, kStackTexts[kHostKnownText]);
      case kHostBadName:
        return refuse(terminal_, kStackTexts[kHostBadNameText]);
      default:
        return 0;
    }
  }

  uint32_t removed(HostRemoval answer) const {
    if (answer == HostRemoval::kNotFound) {
      return refuse(terminal_, kStackTexts[kHostNotFound]);
    }
    if (answer == HostRemoval::kNeedsAddress) {
      return refuse(terminal_, kStackTexts[kHostNeedsAddress]);
    }
    return 0;
  }

  const CfgMsg& request_;
  uint32_t terminal_;
  uint32_t operation_ = kNoOperation;
  uint32_t task_ = kAnyTask;
  uint32_t socket_ = kAnySocket;
  uint32_t type_ = 0;
  uint32_t host_error_ = 0;
  bool show_ = false;
};

// A request that no handler takes comes back as its own reply, so that it is neither lost nor
// left unanswered.
uint32_t hand_back(CfgMsg* request, CfgMsg*& reply) {
  reply = request;
  CFG_SetMsgError(reply, kRefused, kCfgWholeRequest);
  return 0;
}

// Copies the lines into a text of exactly their length, from the pool.
uint32_t give_text(const std::string& lines, uint32_t module, char*& text, uint32_t failure) {
  text = nullptr;
  if (lines.empty()) return 0;
  auto* copy = static_cast<char*>(VOS_Malloc_X(module, lines.size() + 1));
  if (copy == nullptr) return failure;
  std::memcpy(copy, lines.data(), lines.size());
  copy[lines.size()] = '\0';
  text = copy;
  return 0;
}

}  // namespace

uint32_t TCP_RegisterCmds() {
  using Definer = uint32_t (*)();
  static constexpr Definer kGroups[] = {
      define_syn_timeout,      define_fin_timeout,    define_window,    define_tcp_debugging,
      define_tcp_status,       define_tcp_statistics, define_tcp_reset, define_tcpcb,
      define_udp_debugging,    define_udp_statistics, define_udp_reset, define_ip_host,
      define_socket_debugging, define_show_sockets,
  };
  uint32_t failed = 0;
  for (const Definer group : kGroups) {
    if (!VOS_Assert_X(group() == 0)) failed = 1;
  }
  if (!VOS_Assert_X(TCP_RegCfgModule() == 0)) failed = 1;
  return failed;
}

uint32_t TCP_RegCfgModule() { return CFG_RegModule(kStackModule, 0, 0, 0, TCP_CfgMsgProc); }

uint32_t TCP_CfgMsgProc(CfgMsg* request, CfgMsg*& reply) {
  if (!VOS_Assert_X(module_of_oid(CFG_GetLastParaOID(request)) == kStackModule)) {
    return hand_back(request, reply);
  }
  return TCP_CfgDispatch(request, reply);
}

uint32_t TCP_CfgDispatch(CfgMsg* request, CfgMsg*& reply) {
  const uint32_t handler = (CFG_GetLastParaOID(request) >> 8) & 0xFF;
  switch (handler) {
    case kTcpHandler:
      return TCP_CmdHandler(request, reply);
    case kUdpHandler:
      return UDP_CmdHandler(request, reply);
    case kIpHandler:
      return IP_SockCmdHandler(request, reply);
    default:
      VOS_Assert_X(handler >= kFirstSilentHandler && handler <= kLastSilentHandler);
      return hand_back(request, reply);
  }
}

uint32_t TCP_CmdHandler(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, TcpRequest(*request));
}

uint32_t UDP_CmdHandler(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, UdpRequest(*request));
}

uint32_t IP_SockCmdHandler(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, IpRequest(*request));
}

uint32_t TCP_BuildRunCfg(std::string_view /*section*/, char*& text) {
  TcpSettings settings;
  {
    const GlobalSection section;
    settings = g_tcp->settings;
  }
  std::string lines;
  // The stack starts at 64 KB, which no command can set: that start writes no line either.
  if (settings.send_space != kDefaultWindowBytes && settings.send_space != kStartWindowBytes) {
    lines += format_text("\r\n tcp window %u ", settings.send_space / 1024);
  }
  if (settings.keep_interval != kDefaultKeepInterval) {
    lines += format_text("\r\n tcp timer syn-timeout %d ", settings.keep_interval / 2);
  }
  if (settings.max_idle != kDefaultMaxIdle) {
    lines += format_text("\r\n tcp timer fin-timeout %d ", settings.max_idle / 2 + 75);
  }
  return give_text(lines, kStackModule, text, 1);
}

uint32_t IP_BuildHostRunCfg(std::string_view /*section*/, char*& text) {
  std::string lines;
  {
    const GlobalSection section;
    const HostTable& table = host_table();
    const int32_t count = table.g_lIpHostNum;
    if (count > 0 && table.g_astIpHost[count - 1].ulAddrNum > 0) {
      for (int32_t i = 0; i < count; ++i) {
        const IP_HOST_S& host = table.g_astIpHost[i];
        for (uint32_t a = 0; a < host.ulAddrNum && a < host.aszAddr.size(); ++a) {
          lines += "\r\n ip host ";
          lines += field_text(host.szHostName);
          lines += " ";
          lines += field_text(host.aszAddr[a]);
        }
      }
    }
  }
  return give_text(lines, kHostRunCfgModule, text, kHostTextFailed);
}

uint32_t TCP_RegBuildRuns() {
  if (const uint32_t result = CFM_RegBuildRun("system", kBuildRunTcp, TCP_BuildRunCfg)) {
    return result;
  }
  return CFM_RegBuildRun("system", kBuildRunHosts, IP_BuildHostRunCfg);
}

}  // namespace yrn
