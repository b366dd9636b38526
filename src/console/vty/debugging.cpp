// The VTY server's debugging switches, their command and their traces. The command's handler runs
// in the sender's task, the traces in the VTY task; the switches are read without a lock.

#include "console/vty/debugging.h"

#include <array>
#include <atomic>
#include <span>

#include "console/cli/builtin_texts.h"
#include "console/cli/elements.h"
#include "console/cli/templates.h"
#include "console/cli/vector.h"
#include "console/plane/registry.h"
#include "log/debug_switches.h"
#include "log/info_center.h"
#include "log/info_registry.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr uint32_t kDebugLevel = 8;
constexpr uint32_t kLogLevel = 5;
constexpr uint32_t kHandledCommand = 0x01;  // bits 8 to 15 of the module's command OIDs
constexpr uint32_t kOpSet = 2;
constexpr uint32_t kErrorIndex = 65535;
constexpr size_t kNegotiationTextLimit = 2048;

std::array<std::atomic<uint32_t>, 3> g_aulVtyDebug{};

constexpr InfoDesc kDebugTable[] = {
    {0x1803000, kDebugLevel, "debug_NVT",
     "\r\nThe telnet NVT FSM :           \r\nthe current state  :[string]           \r\nthe input "
     "character:[string] \t\t  \r\nthe next state     :[string] \t\t  \r\nthe action         "
     ":[string]",
     "\r\n远程登录NVT状态机 :           \r\n当前状态  :[string]           \r\n输入字符:[string] "
     "\t\t  \r\n下一状态     :[string] \t\t  \r\n动作         :[string]"},
    {0x1803001, kDebugLevel, "debug_NVT",
     "\r\nThe telnet NVT FSM :           \r\nthe current state  :[string]           \r\nthe input "
     "character:[string] \t\t  \r\nthe next state     :[string]",
     "\r\n远程登录NVT状态机 :           \r\n当前状态  :[string]           \r\n输入字符:[string] "
     "\t\t  \r\n下一状态     :[string]"},
    {0x1803002, kDebugLevel, "debug_NVT_CMD",
     "\r\nThe telnet NVT FSM :           \r\nthe current state               :[string]           "
     "\r\nthe option negotiate command is :[string] \t\t  \r\nthe input character             "
     ":[string] \t\t  \r\nthe next state                  :[string] \t\t  \r\nthe action         "
     "             :[string]",
     "\r\n远程登录NVT状态机 :           \r\n当前状态               :[string]           "
     "\r\n选项协商命令 :[string] \t\t  \r\n输入字符             :[string] \t\t  \r\n下一状态       "
     " "
     "          :[string] \t\t  \r\n动作                      :[string]"},
    {0x1803003, kDebugLevel, "debug_NVT_STATE",
     "\r\nThe telnet NVT FSM :           \r\nthe current state               :[string]           "
     "\r\nthe input character             :[string]           \r\nthe option negotiate command is "
     ":[string]           \r\nthe ECHO option state           :[string] \t\t  \r\nthe next state "
     "                 :[string] \t\t  \r\nthe action                      :[string]",
     "\r\n远程登录NVT状态机 :           \r\n当前状态               :[string]           \r\n输入字符"
     "             :[string]           \r\n选项协商命令 :[string]           \r\n回显选项状态       "
     "    :[string] \t\t  \r\n下一状态                  :[string] \t\t  \r\n动作                 "
     "     :[string]"},
    {0x1803004, kDebugLevel, "debug_SubNeg",
     "\r\nThe telnet SubNeg NVT: \t\t  \r\nthe current state   :[string] \t\t  \r\nthe input "
     "character :[string] \t\t  \r\nthe next state      :[string]",
     "\r\n远程登录子协商NVT: \t\t  \r\n当前状态   :[string] \t\t  \r\n输入字符 :[string] \t\t  "
     "\r\n下一状态      :[string]"},
    {0x1803005, kDebugLevel, "debug_SubTerm",
     "\r\nThe telnet SubNeg FSM: \t\t  \r\nthe current state  :[string] \t\t  \r\nthe input "
     "character:[string] \t\t  \r\nthe term type      :[string] \t\t  \r\nthe first term "
     "type:[string] \t\t  \r\nthe action         :[string] \t\t  \r\nthe next state     :[string]",
     "\r\n远程登录子协商状态机: \t\t  \r\n当前状态  :[string] \t\t  \r\n输入字符:[string] \t\t  "
     "\r\n终端类型      :[string] \t\t  \r\n第一个终端类型:[string] \t\t  \r\n动作         "
     ":[string] "
     "\t\t  \r\n下一状态     :[string]"},
    {0x1803006, kDebugLevel, "debug_SubTerm",
     "\r\nThe telnet SubNeg FSM: \t\t  \r\nthe current state   :[string] \t\t  \r\nthe input "
     "character :[string] \t\t  \r\nthe term type       :[string] \t\t  \r\nthe first term type "
     ":[string] \t\t  \r\nthe term type is    :[string] \t\t  \r\nthe action          :[string] "
     "\t\t  \r\nthe next state      :[string]",
     "\r\n远程登录子协商状态机: \t\t  \r\n当前状态   :[string] \t\t  \r\n输入字符 :[string] \t\t  "
     "\r\n终端类型       :[string] \t\t  \r\n第一个终端类型 :[string] \t\t  \r\n终端类型判定    "
     ":[string] \t\t  \r\n动作          :[string] \t\t  \r\n下一状态      :[string]"},
    {0x1803007, kDebugLevel, "Debug_send", " VTY send to client: [string] ",
     " VTY发送给客户端: [string] "},
    {0x1803008, kDebugLevel, "Debug_recv", " VTY recv from client: [string]",
     " VTY从客户端接收: [string]"},
    {0x1803009, kDebugLevel, "Debug_Stat", " [string]", " [string]"},
};
constexpr InfoDesc kLogTable[] = {{kVtyInfoLog, kLogLevel, "VTY_LOG", "[string]", "[string]"}};

constexpr CliMessageRow kVtyHelp[] = {
    {0, " NO Command Group ", " 取消命令组 ", ""},
    {1, " Debugging functions  ", " 调试功能  ", ""},
    {2, " VTY module ", " VTY模块 ", ""},
    {3, " TELNET State machine debugging functions", " TELNET状态机调试功能", ""},
    {4, " VTY negotiate debugging functions ", " VTY协商调试功能 ", ""},
};

// The names of the negotiate trace: option codes and commands by name, any other byte by value.
struct ByteName {
  uint8_t byte;
  const char* name;
};
constexpr ByteName kByteNames[] = {
    {0, " (0)BINARY/IS"},  {1, " (1)ECHO/SEND"},   {3, " (3)SUPPRESS GO AH"},
    {5, " (5)STATUS"},     {6, " (6)TIMING MARK"}, {24, " (24)TERMINAL TYPE"},
    {31, " (31)NAWS"},     {32, " (32)TSPEED"},    {33, " (33)LOCAL-FLOW"},
    {34, " (34)LINEMODE"}, {36, " (36)ENVIRON"},   {236, " (236)EOF"},
    {237, " (237)SUSP"},   {238, " (238)ABORT"},   {239, " (239)EOR"},
    {240, " (240)SE"},     {241, " (241)NOP"},     {242, " (242)DM"},
    {243, " (243)BRK"},    {244, " (244)IP"},      {245, " (245)AO"},
    {246, " (246)AYT"},    {247, " (247)EC"},      {248, " (248)EL"},
    {249, " (249)GA"},     {250, " (250)SB"},      {251, " (251)WILL"},
    {252, " (252)WONT"},   {253, " (253)DO"},      {254, " (254)DONT"},
    {255, " (255)IAC"},
};

void append_byte_name(std::string& text, uint8_t byte) {
  for (const ByteName& entry : kByteNames) {
    if (entry.byte == byte) {
      text += entry.name;
      return;
    }
  }
  text += ' ';
  text += std::to_string(byte);
  text += ' ';
}

struct ElementRow {
  const char* text;
  CliHelpTable table;
  uint32_t help;
  uint32_t oid = kCliNone;
  uint32_t value = kCliNone;
};

}  // namespace

bool vty_debugging(VtyDebugSwitch which) { return g_aulVtyDebug[which].load() != 0; }

uint32_t VTY_DebugInit() {
  if (!VOS_Assert_X(IC_RegInfoDesc("VTY", kDebugTable) == 0)) return 1;
  if (!VOS_Assert_X(IC_RegInfoDesc("VTY", kLogTable) == 0)) return 1;
  const uint32_t registered =
      IC_RegDebugSwitch(kVtyModule, "VTY", nullptr, VTY_DebugAllOn, VTY_DebugAllOff, VTY_DebugShow);
  return VOS_Assert_X(registered == 0) ? 0 : 1;
}

uint32_t VTY_RegDebugCmd() {
  const CliHelpTable common = cli_common_texts();
  const ElementRow rows[] = {
      {"undo", common, kCommonUndo},
      {"debugging", common, kCommonDebugging},
      {"vty", kVtyHelp, 2},
      {"fsm", kVtyHelp, 3, kVtyOidSwitch, kVtyDebugFsm},
      {"negotiate", kVtyHelp, 4, kVtyOidSwitch, kVtyDebugNegotiate},
  };
  CliVector* elements = CLI_VectorInit(1);
  CliVector* extended = CLI_VectorInit(1);
  if (elements == nullptr || extended == nullptr) {
    VOS_Assert_X(false);
    CLI_VectorFree(elements);
    CLI_VectorFree(extended);
    return kCliRefused;
  }
  for (const ElementRow& row : rows) {
    VOS_Assert_X(CLI_DefineCmdElement(row.text, row.oid, kCliNone, kCliNone, nullptr, nullptr,
                                      kCliNone, row.value, kCliNone, row.table, row.help,
                                      *elements) == kCliOk);
  }
  VOS_Assert_X(CLI_DefineExtendCmdElement(kExtendValue, kVtyOidUndo, *extended, kCliNone, "", "",
                                          kCliNone, kCliNone) == kCliOk);
  uint32_t result = kCliOk;
  for (const std::string_view text : {" $2 $3 { $4 | $5 } ", " $1 $2 $3 { $4 | $5 } "}) {
    const uint32_t installed = CLI_InstallCmd("shell", text, 1, *elements, extended, nullptr, 0, 0);
    VOS_Assert_X(installed == kCliOk);
    if (installed != kCliOk) result = installed;
  }
  CLI_FreeCmdElementVec(elements);
  return result;
}

void VTY_CmdInit() {
  VOS_Assert_X(VTY_RegDebugCmd() == kCliOk);
  VOS_Assert_X(CFG_RegModule(kVtyModule, 0, 0, 0, VTY_CfgMsgProc) == 0);
}

uint32_t VTY_CfgMsgProc(CfgMsg* request, CfgMsg*& reply) {
  VOS_Assert_X(CFG_CheckMsg(request) == 0);
  if (((CFG_GetLastParaOID(request) >> 8) & 0xFF) != kHandledCommand) {
    VOS_Assert_X(false);
    reply = request;
    return 0;
  }
  return VTY_DebugCmdProc(request, reply);
}

uint32_t VTY_DebugCmdProc(CfgMsg* request, CfgMsg*& reply) {
  VOS_Assert_X(CFG_GetBlockCount(request) == 1 && CFG_GetMsgReserved(request) == 0 &&
               CFG_GetMsgOpType(request) == kOpSet);
  const uint32_t created = CFG_CreateReplyMsg(request, reply);
  if (created != 0) {
    CFG_SetMsgError(request, created, kErrorIndex);
    reply = request;
    return created;
  }
  uint32_t enable = 1;
  uint32_t index = 0;
  const uint32_t count = CFG_GetParaCount(request);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t oid = CFG_GetParaOID(request, 0, i);
    const uint32_t value = CFG_GetParaUlong(request, 0, i);
    if (oid == kVtyOidUndo) {
      enable = 1 - value;
    } else if (oid == kVtyOidSwitch && value < g_aulVtyDebug.size()) {
      index = value;
      g_aulVtyDebug[index] = 1;
    } else {
      VOS_Assert_X(false);
    }
  }
  if (enable == 0 && index != 0) g_aulVtyDebug[index] = 0;
  CFG_FreeMsg(request);
  return 0;
}

void VTY_DebugAllOn() {
  g_aulVtyDebug[kVtyDebugFsm] = 1;
  g_aulVtyDebug[kVtyDebugNegotiate] = 1;
}

void VTY_DebugAllOff() {
  g_aulVtyDebug[kVtyDebugFsm] = 0;
  g_aulVtyDebug[kVtyDebugNegotiate] = 0;
}

void VTY_DebugShow(std::string& text, uint32_t /*size*/, uint32_t /*if_index*/,
                   uintptr_t& /*continuation*/, uint32_t if_flag) {
  if (if_flag != 0) return;
  if (vty_debugging(kVtyDebugNegotiate)) text += "\r\nVTY negotiate Debugging switch is on";
  if (vty_debugging(kVtyDebugFsm)) text += "\r\nVTY fsm Debugging switch is on";
}

InfoItem vty_debug_item(uint32_t info_id, std::initializer_list<std::string_view> params) {
  InfoItem item = IC_CreateInfo();
  for (const std::string_view param : params) {
    if (add_info_text(item, param) != 0) return {};
  }
  if (item) item.set_id(info_id);
  return item;
}

uint32_t VTY_SendDebugInfo(const VtyFsmTrace& trace) {
  InfoItem item = IC_CreateInfo();
  for (size_t i = 0; i < trace.count && i < trace.params.size(); ++i) {
    if (add_info_text(item, trace.params[i]) != 0) return 1;
  }
  return IC_SendInfo(trace.info_id, std::move(item));
}

uint32_t VTY_DebugStat(std::string_view text) {
  return IC_SendInfo(kVtyInfoStat, vty_debug_item(kVtyInfoStat, {text}));
}

uint32_t VTY_Log(std::string_view text) {
  return IC_SendInfo(kVtyInfoLog, vty_debug_item(kVtyInfoLog, {text}));
}

std::optional<std::string> vty_negotiation_text(ByteView bytes) {
  std::string text;
  bool started = false;
  for (const uint8_t byte : bytes) {
    started = started || byte == kTelnetIac;
    if (!started) continue;
    if (byte == kTelnetIac) text += "\r\n";
    append_byte_name(text, byte);
    // A read of 1024 bytes names far more than the trace may carry: stop before it grows.
    if (text.size() >= kNegotiationTextLimit) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  return text;
}

uint32_t VTY_DebugNegotiation(VtyNegoDirection direction, ByteView bytes) {
  const std::optional<std::string> text = vty_negotiation_text(bytes);
  if (!text) return 1;
  const uint32_t info_id = direction == VtyNegoDirection::kReceived ? kVtyInfoRecv : kVtyInfoSend;
  return IC_SendInfo(info_id, vty_debug_item(info_id, {*text}));
}

}  // namespace yrn
