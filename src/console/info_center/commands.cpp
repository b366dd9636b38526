// The definitions and templates of the information center's commands, and the checks of their
// words. Runs in the task that registers the commands, at start-up.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/format.h"
#include "base/strings.h"
#include "console/cli/elements.h"
#include "console/cli/help.h"
#include "console/cli/registration.h"
#include "console/cli/templates.h"
#include "console/cli/tree_walk.h"
#include "console/info_center/info_center.h"
#include "console/info_center/oids.h"
#include "console/info_center/texts.h"
#include "console/interface/info_center_interfaces.h"
#include "console/interface/name_parameters.h"
#include "console/terminal/output.h"
#include "console/terminal/prompts.h"
#include "console/terminal/session_access.h"
#include "log/channels.h"
#include "log/debug_switches.h"
#include "log/info_outputs.h"
#include "log/info_registry.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

using namespace ic_oid;

// Row numbers of kHelp, which the registrations below pass with each word. The numbering starts at
// 0 and runs on by one, except that kHelpSeverity, which is 29, stands for eight consecutive rows.
// A new entry needs a row in kHelp under the same number, and inserting one shifts the numbers
// after it, so code must use the enumerators and not plain numbers.
enum HelpRow : uint32_t {
  kHelpUndo,
  kHelpInfoCenter,
  kHelpInfoCenterOutput,
  kHelpEnable,
  kHelpTimestamp,
  kHelpTimestampLog,
  kHelpTimestampTrap,
  kHelpTimestampDebug,
  kHelpNone,
  kHelpDate,
  kHelpBoot,
  kHelpDisplay,
  kHelpReset,
  kHelpShowInfoCenter,
  kHelpStatistics,
  kHelpChannel,
  kHelpChannelNumber,
  kHelpChannelName,
  kHelpName,
  kHelpSource,
  kHelpModuleName,
  kHelpDefault,
  kHelpLog,
  kHelpTrap,
  kHelpDebug,
  kHelpState,
  kHelpOn,
  kHelpOff,
  kHelpLevel,
  kHelpSeverity,  // eight rows, one per level
  // The severity rows take kHelpSeverity + 0 to + 7, that is 29 to 36, so this one is set to 37 by
  // hand. Left to count on by itself it would be 30 and share its number with the text of
  // "alerts".
  kHelpDisplayChannel = kHelpSeverity + 8,
  kHelpConsole,
  kHelpConsoleChannel,
  kHelpMonitorChannelWord,
  kHelpMonitorChannel,
  kHelpTerminal,
  kHelpTermMonitor,
  kHelpTermDebugging,
  kHelpTermTrapping,
  kHelpTermLogging,
  kHelpHiddenTerminal,
  kHelpHiddenInfo,
  kHelpDebugging,
  kHelpAll,
  kHelpTimeout,
  kHelpTimeoutNumber,
  kHelpDisplayDebugging,
  kHelpDebugModule,
  kHelpLogHost,
  kHelpHostAddress,
  kHelpHostChannel,
  kHelpMaskNumber,
  kHelpMaskName,
  kHelpLanguage,
  kHelpEnglish,
  kHelpChinese,
  kHelpFacility,
  kHelpLocal,
  kHelpType,
  kHelpWindows,
  kHelpLinux,
  kHelpUnix,
  kHelpOther,
  kHelpLogBufReset,
  kHelpLogBuf,
  kHelpLogBufChannel,
  kHelpBufNumber,
  kHelpBufName,
  kHelpLogBufSize,
  kHelpLogBufSizeNumber,
  kHelpLogBufShow,
  kHelpShowSize,
  kHelpShowSizeNumber,
  kHelpShowLevel,
  kHelpShowLevelNumber,
  kHelpModifiers,
  kHelpBegin,
  kHelpInclude,
  kHelpExclude,
  kHelpRegex,
  kHelpSummary,
  kHelpSummaryLevel,
  kHelpTrapBufReset,
  kHelpTrapBuf,
  kHelpTrapBufChannel,
  kHelpTrapBufSize,
  kHelpTrapBufSizeNumber,
  kHelpTrapBufShow,
  kHelpOutputName,
  kHelpOutputChannel,
  kHelpLogHostSource,
  kHelpIfType,
  kHelpIfNumber,
  kHelpIfName,
  kHelpDebugInterface,
  kHelpSubIfType,
};

// Each row carries its own number, then the English and the Chinese text. The rows stand in the
// order of HelpRow, and the severity rows in the order of kSeverityWords, since define_kind adds
// the level to kHelpSeverity. ic_chinese_help_texts walks this table, so the Chinese text of a new
// row is collected there without another change.
constexpr CliMessageRow kHelp[] = {
    {kHelpUndo, "Cancel current setting", "取消当前设置", ""},
    {kHelpInfoCenter, "Specify information center configuration information",
     "指定信息中心配置信息", ""},
    {kHelpInfoCenterOutput, "Specify message output configuration information",
     "指定信息输出配置信息", ""},
    {kHelpEnable, "Enable the infomation center ", "使能信息中心 ", ""},
    {kHelpTimestamp, "Set the time stamp type of information", "设置信息的时间戳类型", ""},
    {kHelpTimestampLog, "Set the time stamp type of the log information",
     "设置日志信息的时间戳类型", ""},
    {kHelpTimestampTrap, "Set the time stamp type of the alarm information",
     "设置告警信息的时间戳类型", ""},
    {kHelpTimestampDebug, "Set the time stamp type of the debug information",
     "设置调试信息的时间戳类型", ""},
    {kHelpNone, "None information time stamp", "信息无时间戳", ""},
    {kHelpDate, "Information time stamp of date type", "日期类型的信息时间戳", ""},
    {kHelpBoot, "Information time stamp of absolute time type", "绝对时间类型的信息时间戳", ""},
    {kHelpDisplay, "Display current system information", "显示当前系统信息", ""},
    {kHelpReset, "Reset operation", "复位操作", ""},
    {kHelpShowInfoCenter, "Show informational center configuration and contents",
     "显示信息中心的配置和内容", ""},
    {kHelpStatistics, "information statistics data of all modules", "所有模块的信息统计数据", ""},
    {kHelpChannel, "Set the information channel ", "设置信息通道 ", ""},
    {kHelpChannelNumber, "Channel number ", "通道号 ", ""},
    {kHelpChannelName, "Channel name  ", "通道名  ", ""},
    {kHelpName, "Set the name of the channel ", "设置通道名 ", ""},
    {kHelpSource, "Set the information source of the channel ", "设置通道的信息源 ", ""},
    {kHelpModuleName, "Information source <1-6> ", "信息源 <1-6> ", ""},
    {kHelpDefault, "Default information source of the channel ", "通道的缺省信息源 ", ""},
    {kHelpLog, "Log information ", "日志信息 ", ""},
    {kHelpTrap, "Trap information ", "告警信息 ", ""},
    {kHelpDebug, "Debug information ", "调试信息 ", ""},
    {kHelpState, "Set the state of the information output ", "设置信息输出的状态 ", ""},
    {kHelpOn, "Output the information ", "输出信息 ", ""},
    {kHelpOff, "Do not output the information ", "不输出信息 ", ""},
    {kHelpLevel, "Set the highest level of the information output ", "设置输出信息的最高级别 ", ""},
    {kHelpSeverity, "Emergencies ", "紧急 ", ""},
    {kHelpSeverity + 1, "Alerts ", "告警 ", ""},
    {kHelpSeverity + 2, "Critical ", "严重 ", ""},
    {kHelpSeverity + 3, "Errors ", "错误 ", ""},
    {kHelpSeverity + 4, "Warnings ", "警告 ", ""},
    {kHelpSeverity + 5, "Notifications ", "通知 ", ""},
    {kHelpSeverity + 6, "Informational ", "信息 ", ""},
    {kHelpSeverity + 7, "Debugging ", "调试 ", ""},
    {kHelpDisplayChannel, "Information channel setting ", "信息通道设置 ", ""},
    {kHelpConsole, "Setting of console configuration ", "控制台配置 ", ""},
    {kHelpConsoleChannel, "Assign channel to the console", "为控制台分配通道", ""},
    {kHelpMonitorChannelWord, "Setting of monitor configuration ", "监视终端配置 ", ""},
    {kHelpMonitorChannel, "Assign channel to the monitor ", "为监视终端分配通道 ", ""},
    {kHelpTerminal, "Set the terminal line characteristics ", "设置终端线路特性 ", ""},
    {kHelpTermMonitor, "Out information to terminal ", "向终端输出信息 ", ""},
    {kHelpTermDebugging, "Debug information to terminal ", "向终端输出调试信息 ", ""},
    {kHelpTermTrapping, "Trap information to terminal ", "向终端输出告警信息 ", ""},
    {kHelpTermLogging, "Log information to terminal ", "向终端输出日志信息 ", ""},
    {kHelpHiddenTerminal, "Setting of terminal ", "终端设置 ", ""},
    {kHelpHiddenInfo, "Hidden information to terminal ", "向终端输出隐藏信息 ", ""},
    {kHelpDebugging, "Enable system debugging functions", "使能系统调试功能", ""},
    {kHelpAll, "All debugging functions", "所有调试功能", ""},
    {kHelpTimeout, "After what time the command will be stopped ", "命令在多长时间后停止 ", ""},
    {kHelpTimeoutNumber, "The time when the command will be stopped", "命令停止的时间", ""},
    {kHelpDisplayDebugging, "Current setting of debugging switches ", "调试开关的当前设置 ", ""},
    {kHelpDebugModule, "Information source <1-6> ", "信息源 <1-6> ", ""},
    {kHelpLogHost, "Setting of logging host configuration", "日志主机配置", ""},
    {kHelpHostAddress, "Logging host ip address", "日志主机IP地址", ""},
    {kHelpHostChannel, "Assign channel to the logging host", "为日志主机分配通道", ""},
    {kHelpMaskNumber, "Mask table number <0-9> ", "屏蔽表号 <0-9> ", ""},
    {kHelpMaskName, "Mask table name <1-30> ", "屏蔽表名 <1-30> ", ""},
    {kHelpLanguage, "Set the language environment of logging host", "设置日志主机的语言环境", ""},
    {kHelpEnglish, "Language environment is English", "语言环境为英文", ""},
    {kHelpChinese, "Language environment is Chinese ", "语言环境为中文 ", ""},
    {kHelpFacility, "Set logging host facility ", "设置日志主机的设施 ", ""},
    {kHelpLocal, "Logging host facility ", "日志主机的设施 ", ""},
    {kHelpType, " Set loghost OS type (default Windows)",
     " 设置日志主机的操作系统类型(缺省为Windows)", ""},
    {kHelpWindows, " Windows OS", " Windows操作系统", ""},
    {kHelpLinux, " Linux OS", " Linux操作系统", ""},
    {kHelpUnix, " Unix OS", " Unix操作系统", ""},
    {kHelpOther, " Other OS", " 其他操作系统", ""},
    {kHelpLogBufReset, "Log buffer", "日志缓冲区", ""},
    {kHelpLogBuf, "Setting of log buffer configuration ", "日志缓冲区配置 ", ""},
    {kHelpLogBufChannel, "Assign channel to logging buffered", "为日志缓冲区分配通道", ""},
    {kHelpBufNumber, "Channel number <0-9> ", "通道号 <0-9> ", ""},
    {kHelpBufName, "Channel name <1-30> ", "通道名 <1-30> ", ""},
    {kHelpLogBufSize, "Set the buffer size of log buffer", "设置日志缓冲区的大小", ""},
    {kHelpLogBufSizeNumber, "The size of logging buffer", "日志缓冲区的大小", ""},
    {kHelpLogBufShow, "Logbuffer status and configuration information",
     "日志缓冲区的状态和配置信息", ""},
    {kHelpShowSize, "Limited size is set for the buffer", "为缓冲区设置的限定大小", ""},
    {kHelpShowSizeNumber, "The information quantity of buffer", "缓冲区的信息数量", ""},
    {kHelpShowLevel, "Only show items whose level match the designated level",
     "只显示级别与指定级别相符的信息", ""},
    {kHelpShowLevelNumber, "The designated level", "指定的级别", ""},
    {kHelpModifiers, "Output modifiers", "输出过滤", ""},
    {kHelpBegin, "Begin with the line that matches", "从匹配的行开始", ""},
    {kHelpInclude, "Include lines that match", "包含匹配的行", ""},
    {kHelpExclude, "Exclude lines that match", "排除匹配的行", ""},
    {kHelpRegex, "Regular Expression", "正则表达式", ""},
    {kHelpSummary, "A summary of the logging buffer", "日志缓冲区的摘要", ""},
    {kHelpSummaryLevel, "A summary for the designated level", "指定级别的摘要", ""},
    {kHelpTrapBufReset, "Trap buffer", "告警缓冲区", ""},
    {kHelpTrapBuf, "Setting of trap buffer configuration ", "告警缓冲区配置 ", ""},
    {kHelpTrapBufChannel, "Assign channel to the trap buffer", "为告警缓冲区分配通道", ""},
    {kHelpTrapBufSize, "Set the buffer size of trap buffer", "设置告警缓冲区的大小", ""},
    {kHelpTrapBufSizeNumber, "The size of trapping buffer", "告警缓冲区的大小", ""},
    {kHelpTrapBufShow, "Trapbuffer status and configuration information",
     "告警缓冲区的状态和配置信息", ""},
    {kHelpOutputName, "Information output name ", "信息输出名 ", ""},
    {kHelpOutputChannel, "Assign channel to the information output ", "为信息输出分配通道 ", ""},
    {kHelpLogHostSource, " Set the source address of packets sent to loghost ",
     " 设置发往日志主机的报文的源地址 ", ""},
    {kHelpIfType, "Interface type", "接口类型", ""},
    {kHelpIfNumber, "Interface number", "接口编号", ""},
    {kHelpIfName, "Interface name", "接口名", ""},
    {kHelpDebugInterface,
     " Display current setting of debugging switches of interface information ",
     " 显示接口信息的调试开关的当前设置 ", ""},
    {kHelpSubIfType, " SubInterface type  ", " 子接口类型  ", ""},
};

// The level that each install() below passes: the templates of the "system" view use kLevelSystem,
// those of "cli_8f" and "shell" use kLevelMonitor, and the "hidecmd" one uses kLevelHidden.
constexpr uint32_t kLevelMonitor = 1;
constexpr uint32_t kLevelSystem = 2;
constexpr uint32_t kLevelHidden = 0;

// The order is part of the command's meaning: define_kind sends the position plus one as the
// level, so "emergencies" is 1, "warnings" is 5 and "debugging" is 8. The rows from kHelpSeverity
// on must keep the same order, or a level would show another level's help.
constexpr std::array<const char*, 8> kSeverityWords = {"emergencies",   "alerts",   "critical",
                                                       "errors",        "warnings", "notifications",
                                                       "informational", "debugging"};

// --- Word checks: 0 accepts ---

std::string_view bare(const char* word) {
  // A null word becomes an empty text, so callers may call this first and test the pointer
  // afterwards.
  std::string_view text = word != nullptr ? word : "";
  // One question mark at the end is the request for help and not part of the name: "lo?" gives
  // "lo", and "?" alone gives an empty text. The view points into the caller's word and lives no
  // longer than that does.
  if (text.ends_with('?')) text.remove_suffix(1);
  return text;
}

// Null is refused here, before the channel table is asked; otherwise the verdict of
// IC_CheckChannelName is passed on as it is. The unused parameters are there because the
// registration takes callbacks of this one shape.
uint32_t check_channel_name(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  return word == nullptr ? 1 : IC_CheckChannelName(word);
}

// Works as check_channel_name does, for the module word of "info-center source".
uint32_t check_module_name(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  return word == nullptr ? 1 : IC_CheckModuleName(word);
}

// Compares with the ASCII ranges and so does not depend on the locale; the bytes of a Chinese
// character fail. An empty text passes, which is why both callers test for emptiness themselves.
bool alphanumeric(std::string_view text) {
  return std::ranges::all_of(text, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// How many of the names the word is, ignoring case, and how many it begins.
struct NameMatches {
  // A name that the word matches completely is counted in both fields, so exact is never larger
  // than begun.
  uint32_t exact = 0;
  uint32_t begun = 0;
};

// With the names "IP" and "IPC", the word "ip" gives exact 1 and begun 2, and "ipc" gives 1 and 1.
// The callers decide what the counts mean; this only counts.
NameMatches match_names(std::string_view word, const std::vector<std::string>& names) {
  NameMatches matches;
  for (const std::string& name : names) {
    if (!starts_case_blind(name, word)) continue;
    ++matches.begun;
    // The name is already known to begin with the word, so equal lengths mean that the two are
    // equal apart from case.
    if (name.size() == word.size()) ++matches.exact;
  }
  return matches;
}

// Reads the switch table anew on each call, so a module registered after the commands is still
// recognised. The names are copied into strings and do not depend on the records once the loop is
// over.
std::vector<std::string> debug_module_names() {
  std::vector<std::string> names;
  for (const IcDebugSwitch& record : debug_switches())
    names.emplace_back(record.module_name.data());
  return names;
}

// One registered debugging module by its exact name first, else by a prefix of exactly one.
uint32_t IC_CheckDebugModuleName(const char* word, CliVector* /*words*/,
                                 CmdCandidate* /*context*/) {
  // The results are kept apart because IC_DebugModuleHelp tells them apart: 1 for a malformed
  // word, kIcBadDebugModule when no single module can be meant, 2 for a prefix of several modules.
  // The help gives up on the first two but goes on to list the candidates for 2.
  const std::string_view text = bare(word);
  // The limit of 8 is that of the "STRING<1-8>" element this check is registered for. The empty
  // word must be turned away here, as alphanumeric would let it pass.
  if (word == nullptr || text.empty() || text.size() > 8 || !alphanumeric(text)) return 1;
  const NameMatches matches = match_names(text, debug_module_names());
  // The exact match has to be looked at before the prefixes. With "IP" and "IPC" registered, "ip"
  // begins two names but is accepted because it is one of them completely; judged by prefixes
  // alone it could never be typed.
  if (matches.exact == 1) return 0;
  if (matches.exact > 1 || matches.begun == 0) return kIcBadDebugModule;
  // Here no name matched completely and at least one begins with the word. With "IP" and "IPC",
  // "ipc" never gets this far, while "i" begins both and returns 2.
  return matches.begun == 1 ? 0 : 2;
}

// Follows the same rule as the debugging modules, a complete name before a unique prefix, but with
// a single refusal value, since IC_OutputNameHelp does not consult this check. The outputs are
// read when the word is checked, so those registered after the commands count too.
uint32_t IC_CheckOutputName(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  constexpr size_t kLongest = 30;
  const std::string_view text = bare(word);
  if (word == nullptr || text.empty() || text.size() > kLongest || !alphanumeric(text)) return 1;
  std::vector<std::string> names;
  for (const IcOutput& output : registered_outputs()) names.push_back(output.name);
  const NameMatches matches = match_names(text, names);
  // The conditional operator binds weaker than the logical ones, so the whole condition chooses
  // between 0 and 1. One complete match wins whatever number of longer names also begin with the
  // word.
  return matches.exact == 1 || (matches.exact == 0 && matches.begun == 1) ? 0 : 1;
}

constexpr uint32_t kIfSelectDebugMode = 64;

// The interface words of "display debugging": the types of mode 64, or those of the module typed
// before when it debugs interfaces.
IF_SELECT_TYPE_S debug_interface_selection(CliVector* words, CmdCandidate* context) {
  // The selection is reset first and given its mode afterwards, so it already holds the general
  // answer when the function returns early for want of words or of a module word.
  IF_SELECT_TYPE_S selection{};
  IF_ResetSelectType(&selection);
  IF_SetSelectMode(&selection, kIfSelectDebugMode);
  const char* module = words != nullptr ? CLI_GetWordByOID(kDebugModule, *words, context) : nullptr;
  if (module == nullptr) return selection;
  // An id of 0 counts as an unknown name. The test inside the loop keeps it from matching a record
  // whose own module_id is 0.
  const uint32_t id = IC_DebugModuleNameToId(module);
  for (const IcDebugSwitch& record : debug_switches()) {
    if (id != 0 && record.module_id == id && record.if_flag != 0) {
      // Replaces the general selection by the module's own. A module that is unknown or whose
      // if_flag is 0 never gets here and leaves the general selection in place; refusing
      // "interface" after such a module is the work of IC_CheckDebugIfKeyword.
      IF_CopySelectType(&selection, &record.selection);
    }
  }
  return selection;
}

uint32_t debug_interface_op(uint32_t op, const char* word, const char* type_word, CliVector* words,
                            CmdCandidate* context, CliVector** help) {
  // The common path of the checks and helps for the three interface elements. The selection is
  // built again on each call because it depends on the words typed so far, which differ from one
  // call to the next.
  const IF_SELECT_TYPE_S selection = debug_interface_selection(words, context);
  // The type typed earlier goes first and the word being looked at second; both are plain
  // character pointers, so the compiler would not notice a swap. Null pointers become empty
  // strings. The checks pass a null help list, the helps pass the one to be filled.
  IfParaCall call{type_word != nullptr ? type_word : "", word != nullptr ? word : "", nullptr,
                  help};
  return IFC_IfNameParaTypeEx(&selection, op, call);
}

// Finds the type by its OID, not by its place in the line, so the lookup still works when a module
// word stands before "interface". Null means that no type was typed or that there are no words.
const char* debug_type_word(CliVector* words, CmdCandidate* context) {
  return words != nullptr ? CLI_GetWordByOID(kDebugIfType, *words, context) : nullptr;
}

// The checks refuse a null word themselves, because debug_interface_op would turn it into an empty
// one and ask about that.
uint32_t check_debug_if_type(const char* word, CliVector* words, CmdCandidate* context) {
  if (word == nullptr) return 1;
  return debug_interface_op(kIfParaCheckTypeWord, word, nullptr, words, context, nullptr);
}
uint32_t check_debug_if_number(const char* word, CliVector* words, CmdCandidate* context) {
  // A number has a meaning only together with its type, so it is refused while no type word can be
  // found. The type element must therefore keep the OID kDebugIfType that debug_type_word looks
  // for.
  const char* type_word = debug_type_word(words, context);
  if (word == nullptr || type_word == nullptr) return 1;
  return debug_interface_op(kIfParaCheckTypeAndNumber, word, type_word, words, context, nullptr);
}
uint32_t check_debug_if_name(const char* word, CliVector* words, CmdCandidate* context) {
  if (word == nullptr) return 1;
  return debug_interface_op(kIfParaCheckWholeName, word, nullptr, words, context, nullptr);
}
uint32_t help_debug_if_type(const char* word, CliVector* words, CmdCandidate* context,
                            CliVector** help) {
  return debug_interface_op(kIfParaHelpName, word, nullptr, words, context, help);
}
// Unlike the check, this does not stop when the type is missing: a null type word is passed on as
// an empty string and the interface code decides what to offer.
uint32_t help_debug_if_number(const char* word, CliVector* words, CmdCandidate* context,
                              CliVector** help) {
  return debug_interface_op(kIfParaHelpNumber, word, debug_type_word(words, context), words,
                            context, help);
}
// The whole name stands at the same place in the template as the type, "{ $4 $5 | $6 }", and the
// type element has a help of its own; this one passes kIfParaNothing.
uint32_t help_debug_if_name(const char* word, CliVector* words, CmdCandidate* context,
                            CliVector** help) {
  return debug_interface_op(kIfParaNothing, word, nullptr, words, context, help);
}

// What the module word typed before "interface" says of interface debugging.
enum class ModuleInterfaces : uint8_t { kNoModuleWord, kUnknownModule, kWithout, kWith };

// Four answers are needed and not two, because the check and the help of "interface" treat them
// differently: the check refuses both an unknown module and one without interfaces, while the help
// still offers the end of the command for the second.
ModuleInterfaces typed_module_interfaces(CliVector* words, CmdCandidate* context) {
  const char* module = words != nullptr ? CLI_GetWordByOID(kDebugModule, *words, context) : nullptr;
  if (module == nullptr) return ModuleInterfaces::kNoModuleWord;
  const uint32_t id = IC_DebugModuleNameToId(module);
  for (const IcDebugSwitch& record : debug_switches()) {
    // The first record with the id decides. An id of 0 matches nothing, so a name without an id
    // ends as kUnknownModule.
    if (id != 0 && record.module_id == id) {
      return record.if_flag != 0 ? ModuleInterfaces::kWith : ModuleInterfaces::kWithout;
    }
  }
  return ModuleInterfaces::kUnknownModule;
}

// "interface" of "display debugging": refused after a module word that names no module with
// interface debugging.
uint32_t IC_CheckDebugIfKeyword(const char* /*word*/, CliVector* words, CmdCandidate* context) {
  // The module is optional in the template and may also follow the interface, so finding no module
  // word is no reason to refuse. Only words typed before "interface" can be judged at this point.
  const ModuleInterfaces module = typed_module_interfaces(words, context);
  return module == ModuleInterfaces::kNoModuleWord || module == ModuleInterfaces::kWith ? 0 : 1;
}

// Kept outside kHelp because IC_DebugIfKeywordHelp adds its item itself. For the same reason
// ic_chinese_help_texts has to name its Chinese text separately.
constexpr Twin kDebugIfKeywordHelp = {
    "Display current setting of debugging switch of interface information",
    "显示接口信息的调试开关的当前设置"};

// What is offered depends on the module word before the cursor: with none, only "interface"; with
// a module that debugs interfaces, "interface" and the end of the command; with one that does not,
// only the end. An unknown module gives no help and returns 1.
uint32_t IC_DebugIfKeywordHelp(const char* word, CliVector* words, CmdCandidate* context,
                               CliVector** help) {
  const ModuleInterfaces module = typed_module_interfaces(words, context);
  if (module == ModuleInterfaces::kUnknownModule) return 1;
  const std::string_view typed = word != nullptr ? word : "";
  // This helper replaces the usual keyword help, so it has to compare the typed part itself: "?"
  // and "int" go on, "mod" returns 1.
  if (typed != "?" && !starts_case_blind("interface", typed)) return 1;
  uint32_t failed = 0;
  if (module != ModuleInterfaces::kWithout) {
    failed |= CLI_AddHelpItem("interface", kDebugIfKeywordHelp.english, kDebugIfKeywordHelp.chinese,
                              help);
  }
  // Once a module was typed, the command is complete as it stands, so the end of the line is a
  // valid choice beside or instead of the keyword.
  if (module != ModuleInterfaces::kNoModuleWord) {
    failed |= CLI_AddHelpItem(kCmdEndWord, nullptr, nullptr, help);
  }
  return failed;
}

// --- Word help ---

uint32_t IC_ChannelNameHelp(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/,
                            CliVector** help) {
  // Offers the channels whose names begin with the typed part, ignoring case. The names are read
  // from the channel table at this moment, so a renamed channel shows its present name.
  const std::string_view text = bare(word);
  std::vector<uint32_t> channels;
  for (uint32_t channel = 0; channel < kIcChannels; ++channel) {
    if (starts_case_blind(IC_ChannelNoToName(channel), text)) channels.push_back(channel);
  }
  // When no name fits, the whole list is shown instead of none, so the user sees what could have
  // been typed.
  if (channels.empty()) {
    for (uint32_t channel = 0; channel < kIcChannels; ++channel) channels.push_back(channel);
  }
  uint32_t failed = 0;
  for (const uint32_t channel : channels) {
    const std::string name = IC_ChannelNoToName(channel);
    // The formatted texts are temporaries that last until this call ends. A failed item is
    // remembered in the result but does not keep the following channels from being listed.
    failed |=
        CLI_AddHelpItem(name, format_text("%u channel's name is %s", channel, name.c_str()).c_str(),
                        format_text("%u 号通道的名称是 %s", channel, name.c_str()).c_str(), help);
  }
  return failed;
}

uint32_t help_module_name(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/,
                          CliVector** help) {
  std::vector<ModuleHelp> items;
  // The null test must come first, as the word goes on to IC_ModuleNameHelp. The item brings its
  // English text along, while the Chinese one is made below from the keyword.
  if (word == nullptr || IC_ModuleNameHelp(word, items) != 0) return 1;
  uint32_t failed = 0;
  for (const ModuleHelp& item : items) {
    failed |= CLI_AddHelpItem(item.keyword, item.english.c_str(),
                              format_text("%s 模块", item.keyword.c_str()).c_str(), help);
  }
  return failed;
}

uint32_t IC_DebugModuleHelp(const char* word, CliVector* words, CmdCandidate* context,
                            CliVector** help) {
  const std::string_view text = bare(word);
  // A lone "?" asks for the full list and would fail the check, being empty without its mark, so
  // the check is skipped for it. For other words a verdict of 2 is let through on purpose: an
  // ambiguous prefix is just where a list of candidates helps.
  if (std::string_view(word != nullptr ? word : "") != "?") {
    const uint32_t verdict = IC_CheckDebugModuleName(word, words, context);
    if (verdict == 1 || verdict == kIcBadDebugModule) return 1;
  }
  // Both passes below work on this one list, so the answer of the first still holds for the
  // records that the second shows.
  std::vector<IcDebugSwitch> records = debug_switches();
  const bool any = std::ranges::any_of(records, [&](const IcDebugSwitch& record) {
    return starts_case_blind(record.module_name.data(), text);
  });
  uint32_t failed = 0;
  for (const IcDebugSwitch& record : records) {
    const std::string name = record.module_name.data();
    if (any && !starts_case_blind(name, text)) continue;
    // The keyword is offered in lower case, while the description keeps the name as it was
    // registered. Typing the lower-case form works because the check ignores case.
    std::string keyword = name;
    std::ranges::transform(keyword, keyword.begin(), VOS_CharToLower);
    failed |= CLI_AddHelpItem(keyword, format_text("%s module", name.c_str()).c_str(),
                              format_text("%s模块", name.c_str()).c_str(), help);
  }
  return failed;
}

uint32_t IC_OutputNameHelp(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/,
                           CliVector** help) {
  const std::string_view text = bare(word);
  std::vector<IcOutput> outputs = registered_outputs();
  // There is no check of the word before this, unlike in IC_DebugModuleHelp: a word that begins no
  // output name makes this false, and the loop then lists all the outputs.
  const bool any = std::ranges::any_of(
      outputs, [&](const IcOutput& output) { return starts_case_blind(output.name, text); });
  uint32_t failed = 0;
  for (const IcOutput& output : outputs) {
    if (any && !starts_case_blind(output.name, text)) continue;
    failed |= CLI_AddHelpItem(
        output.name,
        format_text("Setting of %s configuration ", output.description.c_str()).c_str(),
        format_text("%s 配置 ", output.description.c_str()).c_str(), help);
  }
  return failed;
}

// --- "debugging all" asks first ---

constexpr Twin kDebugAllQuestion = {
    "\r\nThis may severely impact network performance. Continue?[Y/N]",
    "\r\n这可能会严重影响网络性能。继续吗?[Y/N]"};

// Registered as the pre-check of "debugging all" alone; the undo form is installed without it and
// asks nothing. The result is 0 only when the question was written and EXEC_Confirm reports
// kExecAnswered.
uint32_t IC_DebugAllConfirm(CliVector** /*words*/, uint32_t terminal) {
  const uint32_t language = EXEC_GetLanguage(terminal);
  // The texts in this file are UTF-8, and the Chinese one is converted by exec_gbk_text before it
  // goes out. A language that is neither English nor Chinese gets the English text here, but the
  // next test returns 1 before anything is written.
  const char* question = language == kExecChinese ? exec_gbk_text(kDebugAllQuestion.chinese)
                                                  : kDebugAllQuestion.english;
  if (language != kExecEnglish && language != kExecChinese) return 1;
  // The question must have reached the terminal before an answer is awaited, or the user would be
  // asked to confirm something never shown.
  if (EXEC_OutString(terminal, question) != 0) return 1;
  return EXEC_Confirm(terminal) == kExecAnswered ? 0 : 1;
}

// --- Registration ---

// The shared registration with this module's help table, whose parameters come once each, and
// whose failed installations are asserted.
class Registration {
 public:
  // A keyword; with an OID it sends its text, or with values `normal` (in the undo form `undo`).
  Registration& word(std::string_view text, uint32_t help, uint32_t oid = kCliNone,
                     uint32_t normal = kCliNone, uint32_t undo = kCliNone) {
    // Words and parameters are numbered in the order of the calls, from 1, and the templates refer
    // to them as $1, $2 and so on. Adding a word in the middle of a chain shifts the numbers of
    // those after it, so its templates must change along with it.
    chain_.keyword(text, kHelp, help, oid, normal, undo);
    return *this;
  }
  // A keyword that sends nothing, with a check and a help of its own.
  Registration& checked_word(std::string_view text, uint32_t help, CmdCheckCallback check,
                             CmdHelpCallback helper) {
    // Uses the parameter call because that is the one that takes callbacks; with kCliNone as its
    // OID the word sends nothing.
    chain_.parameter(text, kCliNone, kHelp, help, kCliNone, check, helper);
    return *this;
  }
  Registration& parameter(std::string_view text, uint32_t oid, uint32_t help,
                          CmdCheckCallback check = nullptr, CmdHelpCallback helper = nullptr) {
    // The 1 is the number of times that the parameter may come. A check and a help are passed
    // where the valid words are known only at run time, such as module or interface names.
    chain_.parameter(text, oid, kHelp, help, 1, check, helper);
    return *this;
  }
  // A value that the command always carries: `normal`, or `undo` in its undo form.
  Registration& fixed(uint32_t oid, uint32_t normal, uint32_t undo) {
    // Takes no $ number, so it may stand between words without moving the later ones: the source
    // command calls it after its eighth element, and the next word is still $9. With
    // fixed(kEnable, 1, 0), "info-center enable" sends 1 and "undo info-center enable" sends 0.
    chain_.extend(kExtendValue, oid, normal, undo);
    return *this;
  }
  Registration& install(std::string_view view_type, std::string_view text, uint32_t level,
                        CmdPreCheck pre_check = nullptr) {
    // The state before the call is kept so that a chain asserts at its first failure and stays
    // quiet in the installs that follow. A failure that came from a word or parameter is not
    // asserted here, but result() still reports it.
    const bool failed_before = chain_.result() != kCliOk;
    chain_.install(view_type, text, level, pre_check);
    if (!failed_before) VOS_Assert_X(chain_.result() == kCliOk);
    return *this;
  }
  // Reduced to 0 or 1, so that the installers can join several chains with a bitwise or.
  uint32_t result() const { return chain_.result() == kCliOk ? 0 : 1; }

 private:
  CmdRegistration chain_;
};

uint32_t IC_InfoCenterRegCmd() {
  Registration enable;
  enable.word("undo", kHelpUndo)
      .word("info-center", kHelpInfoCenterOutput)
      .word("enable", kHelpEnable)
      .fixed(kEnable, 1, 0)
      .install("system", " [ $1 ] $2 $3 ", kLevelSystem);
  // "info-center timestamp trap boot" sends kTimestampWhich 2 and kTimestampForm 2, with
  // kTimestamp 0; the undo form sends kTimestamp 1, the other way round than kEnable. Its template
  // has no word for the form, so the form's value there comes from fixed(). The two need separate
  // templates because the undo form drops $7 to $9.
  Registration timestamp;
  timestamp.word("undo", kHelpUndo)
      .word("info-center", kHelpInfoCenter)
      .word("timestamp", kHelpTimestamp)
      .word("log", kHelpTimestampLog, kTimestampWhich, 1, 1)
      .word("trap", kHelpTimestampTrap, kTimestampWhich, 2, 2)
      .word("debugging", kHelpTimestampDebug, kTimestampWhich, 3, 3)
      .word("none", kHelpNone, kTimestampForm, 0, 0)
      .word("date", kHelpDate, kTimestampForm, 1, 1)
      .word("boot", kHelpBoot, kTimestampForm, 2, 2)
      .fixed(kTimestamp, 0, 1)
      .fixed(kTimestampForm, 0, 0)
      .install("system", " $2 $3 { $4 | $5 | $6 } { $7 | $8 | $9 } ", kLevelSystem)
      .install("system", " $1 $2 $3 { $4 | $5 | $6 } ", kLevelSystem);
  Registration display;
  display.word("display", kHelpDisplay)
      .word("info-center", kHelpShowInfoCenter)
      .fixed(kDisplayInfoCenter, 1, 1)
      .install("cli_8f", " $1 $2 ", kLevelMonitor);
  // The three chains have already run at this point; this only joins their results, so one failed
  // command does not keep the others from being installed.
  return enable.result() | timestamp.result() | display.result();
}

uint32_t IC_StatisticsRegCmd() {
  Registration display;
  display.word("display", kHelpDisplay)
      .word("info-center", kHelpShowInfoCenter)
      .word("statistics", kHelpStatistics)
      .fixed(kDisplayStatistics, 1, 1)
      .install("cli_8f", " $1 $2 $3 ", kLevelMonitor);
  Registration reset;
  // The elements are not defined in the order in which they are typed: "$3 $1 $2" reads "reset
  // info-center statistics". The template decides the order of the words, the calls only their
  // numbers.
  reset.word("info-center", kHelpShowInfoCenter)
      .word("statistics", kHelpStatistics)
      .word("reset", kHelpReset)
      .fixed(kResetStatistics, 1, 1)
      .install("system", " $3 $1 $2 ", kLevelSystem);
  return display.result() | reset.result();
}

// " log [ state { on | off } ] ..." for each kind, as elements from `first` on: the kind's
// word, then "state", "on", "off", "level" and the eight levels after "state", and a second
// "level" with its eight for the form without state.
std::string define_kind(Registration& r, uint32_t kind, uint32_t first) {
  // Does two things that must agree: it adds the kind's elements to the chain and returns the
  // piece of template that names them. `first` must be the number that the chain's next element
  // will get. The order of these two tables is that of the kind index, which also selects the OIDs
  // through source_state and source_level.
  constexpr std::array<const char*, kInfoKinds> kWords = {"log", "trap", "debug"};
  constexpr std::array<uint32_t, kInfoKinds> kHelps = {kHelpLog, kHelpTrap, kHelpDebug};
  r.word(kWords[kind], kHelps[kind])
      .word("state", kHelpState)
      .word("on", kHelpOn, source_state(kind), kIcStateOn, kIcStateOn)
      .word("off", kHelpOff, source_state(kind), kIcStateOff, kIcStateOff);
  // Adds nine elements, "level" and its eight words, and returns the text for them. For `from` 13
  // that is " $13 { $14 | $15 | ... | $21 }". It must be called exactly when 13 is the chain's
  // next number.
  auto levels = [&](uint32_t from) {
    r.word("level", kHelpLevel);
    std::string choice = " {";
    // Counts from 1 because 1 to 8 are the values sent; the word and its help row are found at
    // level - 1. "errors" is word 3 and help row kHelpSeverity + 3, and sends 4.
    for (uint32_t level = 1; level <= kSeverityWords.size(); ++level) {
      r.word(kSeverityWords[level - 1], kHelpSeverity + level - 1, source_level(kind), level,
             level);
      choice += (level == 1 ? " $" : " | $") + std::to_string(from + level);
    }
    return " $" + std::to_string(from) + choice + " }";
  };
  // Four elements come before this ("log", "state", "on", "off"), and this call adds nine more,
  // hence first + 13 for the next. The calls are separate statements because each adds elements:
  // inside one long expression their order would not be guaranteed.
  const std::string after_state = levels(first + 4);
  const std::string alone = levels(first + 13);
  const std::string f = std::to_string(first);
  // For the log kind, with `first` 9, the result is " $9 { $10 { $11 | $12 } [ $13 { $14 | ... |
  // $21 } ] | $22 { $23 | ... | $30 } }". So a state may be followed by a level, and a level may
  // also stand alone.
  return " $" + f + " { $" + std::to_string(first + 1) + " { $" + std::to_string(first + 2) +
         " | $" + std::to_string(first + 3) + " } [" + after_state + " ] |" + alone + " }";
}

uint32_t IC_MaskRegCmd() {
  // The rename has no check on its name element, unlike the commands that select a channel by
  // name. The undo form needs the number only, and kChannelNameForm tells the two apart, 1 for a
  // new name and 0 for undo.
  Registration name;
  name.word("info-center", kHelpInfoCenter)
      .word("channel", kHelpChannel)
      .parameter("INTEGER<0-9>", kChannelNumber, kHelpChannelNumber)
      .word("name", kHelpName)
      .parameter("STRING<1-30>", kChannelName, kHelpChannelName)
      .word("undo", kHelpUndo)
      .fixed(kChannelNameForm, 1, 0)
      .install("system", " $1 $2 $3 $4 $5 ", kLevelSystem)
      .install("system", " $6 $1 $2 $3 ", kLevelSystem);

  Registration source;
  source.word("undo", kHelpUndo)
      .word("info-center", kHelpInfoCenter)
      .word("source", kHelpSource)
      .parameter("STRING<1-8>", kSourceModule, kHelpModuleName, check_module_name, help_module_name)
      .word("default", kHelpDefault, kSourceDefault)
      .word("channel", kHelpChannel)
      .parameter("INTEGER<0-9>", kSourceChannelNumber, kHelpChannelNumber)
      .parameter("STRING<1-30>", kSourceChannelName, kHelpChannelName, check_channel_name,
                 IC_ChannelNameHelp)
      .fixed(kSourceForm, 1, 0);
  // Eight numbered elements come before the kinds; the fixed value takes no number. A word added
  // above must raise this by one, and $1 to $8 in the templates need the same care.
  constexpr uint32_t kFirstKindElement = 9;
  // Four words and two groups of nine: 4 + 9 + 9 = 22. The log kind takes $9 to $30, trap $31 to
  // $52 and debug $53 to $74. A change in define_kind that adds elements must change this too.
  constexpr uint32_t kElementsPerKind = 22;
  std::string kinds;
  for (uint32_t kind = 0; kind < kInfoKinds; ++kind) {
    // The kinds must be defined in index order, since each start number assumes that the earlier
    // kinds are already in the chain. The pieces form " [ log | trap | debug ] * ", so one line
    // can set several kinds, as the lines of IC_MaskBuildRun do.
    kinds += (kind == 0 ? " [" : " |") +
             define_kind(source, kind, kFirstKindElement + kind * kElementsPerKind);
  }
  kinds += " ] * ";
  // Installed only after the loop, as the template refers to elements up to $74. The undo form
  // leaves the kinds out and so applies to a source and a channel as a whole.
  source.install("system", " $2 $3 { $4 | $5 } $6 { $7 | $8 }" + kinds, kLevelSystem)
      .install("system", " $1 $2 $3 { $4 | $5 } $6 { $7 | $8 } ", kLevelSystem);

  // The channel is optional. The fixed value is sent in either case, so "display channel" alone
  // still carries kDisplayChannel.
  Registration display;
  display.word("display", kHelpDisplay)
      .word("channel", kHelpDisplayChannel)
      .parameter("INTEGER<0-9>", kDisplayChannelNumber, kHelpChannelNumber)
      .parameter("STRING<1-30>", kDisplayChannelName, kHelpChannelName, check_channel_name,
                 IC_ChannelNameHelp)
      .fixed(kDisplayChannel, 1, 1)
      .install("cli_8f", " $1 $2 [ $3 | $4 ] ", kLevelMonitor);
  return name.result() | source.result() | display.result();
}

uint32_t IC_TermRegCmd() {
  uint32_t failed = 0;
  const struct {
    const char* word;
    // These columns share one type, so two values in the wrong order would compile and join a word
    // to another command's OID. They are, in turn, the help of the word, the help of "channel",
    // the OIDs of number and name, and the OID that carries set or undo.
    uint32_t help, channel_help, number, name, form;
  } channels[] = {{"console", kHelpConsole, kHelpConsoleChannel, kConsoleChannelNumber,
                   kConsoleChannelName, kConsoleChannel},
                  {"monitor", kHelpMonitorChannelWord, kHelpMonitorChannel, kMonitorChannelNumber,
                   kMonitorChannelName, kMonitorChannel}};
  for (const auto& channel : channels) {
    // Each command gets a chain of its own, so the numbers start again at $1 and one pair of
    // templates serves both rows.
    Registration r;
    r.word(channel.word, channel.help)
        .word("channel", channel.channel_help)
        .parameter("INTEGER<0-9>", channel.number, kHelpChannelNumber)
        .parameter("STRING<1-30>", channel.name, kHelpChannelName, check_channel_name,
                   IC_ChannelNameHelp)
        .word("info-center", kHelpInfoCenter)
        .word("undo", kHelpUndo)
        .fixed(channel.form, 1, 0)
        .install("system", " $5 $1 $2 { $3 | $4 } ", kLevelSystem)
        .install("system", " $6 $5 $1 $2 ", kLevelSystem);
    failed |= r.result();
  }
  const struct {
    const char* view;
    const char* lead;
    const char* word;
    uint32_t level;
    uint32_t lead_help;
    uint32_t help;
    uint32_t oid;
  } switches[] = {
      {"shell", "terminal", "monitor", kLevelMonitor, kHelpTerminal, kHelpTermMonitor,
       kTermMonitor},
      {"shell", "terminal", "debugging", kLevelMonitor, kHelpTerminal, kHelpTermDebugging,
       kTermDebugging},
      {"shell", "terminal", "trapping", kLevelMonitor, kHelpTerminal, kHelpTermTrapping,
       kTermTrapping},
      {"shell", "terminal", "logging", kLevelMonitor, kHelpTerminal, kHelpTermLogging,
       kTermLogging},
      {"hidecmd", "_terminal", "hiddeninfo", kLevelHidden, kHelpHiddenTerminal, kHelpHiddenInfo,
       kTermHiddenInfo},
  };
  // One template with an optional "undo" is enough, as both forms take the same words; the fixed
  // value tells them apart, 1 to switch on and 0 to switch off. The view and the level come from
  // the row, so the hidden switch lands in another view than the rest.
  for (const auto& entry : switches) {
    Registration r;
    r.word("undo", kHelpUndo)
        .word(entry.lead, entry.lead_help)
        .word(entry.word, entry.help)
        .fixed(entry.oid, 1, 0)
        .install(entry.view, " [ $1 ] $2 $3 ", entry.level);
    failed |= r.result();
  }
  return failed;
}

uint32_t IC_DebugRegCmd() {
  // The question belongs to the first template only. The undo form also has no timeout, so $4 and
  // $5 appear just once.
  Registration all;
  all.word("undo", kHelpUndo)
      .word("debugging", kHelpDebugging)
      .word("all", kHelpAll)
      .word("timeout", kHelpTimeout)
      .parameter("INTEGER<1-1440>", kDebugTimeout, kHelpTimeoutNumber)
      .fixed(kDebugAll, 1, 0)
      .install("shell", " $2 $3 [ $4 $5 ] ", kLevelMonitor, IC_DebugAllConfirm)
      .install("shell", " $1 $2 $3 ", kLevelMonitor);
  // The interface part and the module may come in either order, but a callback sees only what
  // stands before it. "display debugging" followed by a module and "interface" thus narrows the
  // types to that module, while "interface" first offers the general ones. The OIDs kDebugModule
  // and kDebugIfType are what the callbacks search for and must stay on these elements.
  Registration display;
  display.word("display", kHelpDisplay)
      .word("debugging", kHelpDisplayDebugging)
      .checked_word("interface", kHelpDebugInterface, IC_CheckDebugIfKeyword, IC_DebugIfKeywordHelp)
      .parameter("STRING", kDebugIfType, kHelpIfType, check_debug_if_type, help_debug_if_type)
      .parameter("STRING", kDebugIfNumber, kHelpIfNumber, check_debug_if_number,
                 help_debug_if_number)
      .parameter("STRING", kDebugIfName, kHelpIfName, check_debug_if_name, help_debug_if_name)
      .parameter("STRING<1-8>", kDebugModule, kHelpDebugModule, IC_CheckDebugModuleName,
                 IC_DebugModuleHelp)
      .fixed(kDebugDisplay, 1, 1)
      .install("cli_8f", " $1 $2 [ $3 { $4 $5 | $6 } | $7 ] * ", kLevelMonitor);
  return all.result() | display.result();
}

uint32_t IC_LogHostRegCmd() {
  // The numbers up to "facility" are $1 to $11, and the loop below adds "local0" to "local7" as
  // $12 to $19. The language words send 2 for English and 1 for Chinese, in contrast to their
  // order in the template.
  Registration host;
  host.word("undo", kHelpUndo)
      .word("info-center", kHelpInfoCenter)
      .word("loghost", kHelpLogHost)
      .parameter("X.X.X.X", kHostAddress, kHelpHostAddress)
      .word("channel", kHelpHostChannel)
      .parameter("INTEGER<0-9>", kHostChannelNumber, kHelpMaskNumber)
      .parameter("STRING<1-30>", kHostChannelName, kHelpMaskName, check_channel_name,
                 IC_ChannelNameHelp)
      .word("language", kHelpLanguage)
      .word("english", kHelpEnglish, kHostLanguage, 2, 2)
      .word("chinese", kHelpChinese, kHostLanguage, 1, 1)
      .word("facility", kHelpFacility);
  // These two values must agree with IC_LogHostBuildRun, which turns a facility back into its word
  // with (facility - 128) / 8. "local7" sends 128 + 8 * 7 = 184, and (184 - 128) / 8 gives 7
  // again. If only one side changed, a saved configuration would replay to another facility.
  constexpr uint32_t kLocal0 = 128;
  constexpr uint32_t kFacilityStep = 8;
  for (uint32_t local = 0; local < 8; ++local) {
    host.word("local" + std::to_string(local), kHelpLocal, kHostFacility,
              kLocal0 + kFacilityStep * local, kLocal0 + kFacilityStep * local);
  }
  // A host is removed by its address alone, so the undo template stops at $4. The options may come
  // in any order and each may be left out.
  host.fixed(kHostForm, kHostAdd, kHostRemove)
      .install("system",
               " $2 $3 $4 [ $5 { $6 | $7 } | $8 { $9 | $10 } | $11 { $12 | $13 | $14 | $15 | "
               "$16 | $17 | $18 | $19 } ] * ",
               kLevelSystem)
      .install("system", " $1 $2 $3 $4 ", kLevelSystem);
  // The four types are told apart by their OIDs and not by a value, since each word has its own
  // and sends its text. kHostTypeForm is 0 when a type is set and 1 for undo; the undo form names
  // no type.
  Registration type;
  type.word("undo", kHelpUndo)
      .word("info-center", kHelpInfoCenter)
      .word("loghost", kHelpLogHost)
      .word("type", kHelpType, kHostType)
      .word("windows", kHelpWindows, kHostWindows)
      .word("linux", kHelpLinux, kHostLinux)
      .word("unix", kHelpUnix, kHostUnix)
      .word("other", kHelpOther, kHostOther)
      .fixed(kHostTypeForm, 0, 1)
      .install("system", " $2 $3 $4 { $5 | $6 | $7 | $8 } ", kLevelSystem)
      .install("system", " $1 $2 $3 $4 ", kLevelSystem);
  // The source interface is typed either as type and number, $5 $6, or as one whole name, $7. The
  // callbacks of the number are bound to kHostSourceType, so the type element must keep that OID.
  // Here too, 0 means set and 1 means undo.
  Registration source;
  source.word("undo", kHelpUndo)
      .word("info-center", kHelpInfoCenter)
      .word("loghost", kHelpLogHost)
      .word("source", kHelpLogHostSource)
      .parameter("STRING", kHostSourceType, kHelpIfType,
                 IFC_CheckTypeWordElement<IFC_IfNameParaType>,
                 IFC_HelpElement<IFC_IfNameParaType, kIfParaHelpName>)
      .parameter("STRING", kHostSourceNumber, kHelpIfNumber,
                 IFC_CheckNumberElement<IFC_IfNameParaType, kHostSourceType>,
                 IFC_NumberHelpElement<IFC_IfNameParaType, kHostSourceType, false>)
      .parameter("STRING", kHostSourceName, kHelpIfName,
                 IFC_CheckWholeNameElement<IFC_IfNameParaType>,
                 IFC_HelpElement<IFC_IfNameParaType, kIfParaNothing>)
      // Defined for the sub-interface's link type, which no template names.
      .parameter("STRING", kHostSourceLinkType, kHelpSubIfType, IC_LogHostLinkTypeCheck,
                 IC_LogHostLinkTypeHelp)
      .fixed(kHostSourceForm, 0, 1)
      .install("system", " $2 $3 $4 { $5 $6 | $7 }  ", kLevelSystem)
      .install("system", " $1 $2 $3 $4 ", kLevelSystem);
  return host.result() | type.result() | source.result();
}

struct BufferWords {
  const char* name;
  // Maps an item such as kBufChannel to the OID that this buffer uses for it. That lets one
  // function register the same commands for both buffers with separate OIDs.
  uint32_t (*oid)(uint32_t item);
  // All of one type, and filled by position in the two callers, so the order here must match the
  // braces there.
  uint32_t reset_help, help, channel_help, size_help, size_number_help;
};

// Registers what the two buffers have in common, the reset and the settings; their display
// commands differ and are left to the callers.
uint32_t buffer_commands(const BufferWords& buffer) {
  Registration reset;
  reset.word("reset", kHelpReset)
      .word(buffer.name, buffer.reset_help)
      .fixed(buffer.oid(kBufReset), 1, 1)
      .install("shell", " $1 $2 ", kLevelMonitor);
  // Everything after the buffer's name is optional, so "info-center logbuffer" alone is a command,
  // with the form value 1. The undo form takes "channel" or "size" without a value; these words
  // have OIDs of their own to show which setting is meant. Neither word means the buffer itself,
  // as in the undo line that buffer_lines writes for a disabled one.
  Registration setting;
  setting.word("undo", kHelpUndo)
      .word("info-center", kHelpInfoCenter)
      .word(buffer.name, buffer.help)
      .word("channel", buffer.channel_help, buffer.oid(kBufChannel))
      .parameter("INTEGER<0-9>", buffer.oid(kBufChannelNumber), kHelpBufNumber)
      .parameter("STRING<1-30>", buffer.oid(kBufChannelName), kHelpBufName, check_channel_name,
                 IC_ChannelNameHelp)
      .word("size", buffer.size_help, buffer.oid(kBufSize))
      .parameter("INTEGER<0-1024>", buffer.oid(kBufSizeNumber), buffer.size_number_help)
      .fixed(buffer.oid(kBufForm), 1, 0)
      .install("system", " $2 $3 [ $4 { $5 | $6 } | $7 $8 ] * ", kLevelSystem)
      .install("system", " $1 $2 $3 [ $4 | $7 ] ", kLevelSystem);
  return reset.result() | setting.result();
}

uint32_t IC_LogBufRegCmd() {
  uint32_t failed = buffer_commands({"logbuffer", log_buffer, kHelpLogBufReset, kHelpLogBuf,
                                     kHelpLogBufChannel, kHelpLogBufSize, kHelpLogBufSizeNumber});
  // No fixed value is needed, as the word "logbuffer" has an OID and marks the command itself. The
  // upper limit of the size is built from kIcBufferSize and follows it. The "|" typed by the user
  // has to be an element, $7, because a bare "|" in a template separates alternatives.
  Registration display;
  display.word("display", kHelpDisplay)
      .word("logbuffer", kHelpLogBufShow, kLogBufDisplay)
      .word("size", kHelpShowSize)
      .parameter("INTEGER<1-" + std::to_string(kIcBufferSize) + ">", kLogBufDisplaySize,
                 kHelpShowSizeNumber)
      .word("level", kHelpShowLevel)
      .parameter("INTEGER<1-8>", kLogBufDisplayLevel, kHelpShowLevelNumber)
      .word("|", kHelpModifiers)
      .word("begin", kHelpBegin, kLogBufFilterKind, 1, 1)
      .word("include", kHelpInclude, kLogBufFilterKind, 2, 2)
      .word("exclude", kHelpExclude, kLogBufFilterKind, 3, 3)
      .parameter("TEXT", kLogBufFilterText, kHelpRegex)
      .install("cli_8f", " $1 $2 [ $3 $4 | $5 $6 ] * [ $7 { $8 | $9 | $10 } $11 ]", kLevelMonitor);
  // A chain of its own, although it begins with the same words: "logbuffer" here has another OID,
  // kLogBufSummaryWord, which keeps the summary apart from the plain display.
  Registration summary;
  summary.word("display", kHelpDisplay)
      .word("logbuffer", kHelpLogBufShow, kLogBufSummaryWord)
      .word("summary", kHelpSummary, kLogBufSummary)
      .word("level", kHelpSummaryLevel)
      .parameter("INTEGER<1-8>", kLogBufSummaryLevel, kHelpShowLevel)
      .install("cli_8f", " $1 $2 $3 [ $4 $5 ] ", kLevelMonitor);
  failed |= display.result() | summary.result();
  return failed;
}

uint32_t IC_TrapBufRegCmd() {
  uint32_t failed =
      buffer_commands({"trapbuffer", trap_buffer, kHelpTrapBufReset, kHelpTrapBuf,
                       kHelpTrapBufChannel, kHelpTrapBufSize, kHelpTrapBufSizeNumber});
  // "logbuffer" sends its text, but "trapbuffer" is registered with the values 0 and 0 and so
  // sends a 0 under its OID. The size limit is written out here and does not follow kIcBufferSize.
  Registration display;
  display.word("display", kHelpDisplay)
      .word("trapbuffer", kHelpTrapBufShow, kTrapBufDisplay, 0, 0)
      .word("size", kHelpShowSize)
      .parameter("INTEGER<1-1024>", kTrapBufDisplaySize, kHelpShowSizeNumber)
      .install("cli_8f", " $1 $2 [ $3 $4 ] ", kLevelMonitor);
  return failed | display.result();
}

uint32_t IC_OutRegCmd() {
  // The output's name is a parameter and not a set of keywords, so the command covers outputs that
  // are registered later. It stands where other commands have words such as "console", and
  // IC_CheckOutputName limits it to registered outputs. IC_OutBuildRun writes its lines in the
  // form of the first template.
  Registration r;
  r.word("info-center", kHelpInfoCenter)
      .parameter("STRING<1-20>", kOutputName, kHelpOutputName, IC_CheckOutputName,
                 IC_OutputNameHelp)
      .word("channel", kHelpOutputChannel)
      .parameter("INTEGER<0-9>", kOutputChannelNumber, kHelpChannelNumber)
      .parameter("STRING<1-30>", kOutputChannelName, kHelpChannelName, check_channel_name,
                 IC_ChannelNameHelp)
      .word("undo", kHelpUndo)
      .fixed(kOutputForm, 1, 0)
      .install("system", " $1 $2 $3 { $4 | $5 } ", kLevelSystem)
      .install("system", " $6 $1 $2 $3 ", kLevelSystem);
  return r.result();
}

}  // namespace

uint32_t IC_RegCmd() {
  uint32_t failed = 0;
  for (uint32_t (*installer)() :
       {IC_InfoCenterRegCmd, IC_StatisticsRegCmd, IC_MaskRegCmd, IC_TermRegCmd, IC_DebugRegCmd,
        IC_LogHostRegCmd, IC_LogBufRegCmd, IC_TrapBufRegCmd, IC_OutRegCmd}) {
    // Each installer runs even after an earlier one failed, so one broken group does not take the
    // others with it. The caller learns only that something failed; the assertion in install()
    // marks the place.
    failed |= installer();
  }
  return failed == 0 ? 0 : 1;
}

// The result holds pointers to literals that live as long as the program, so it may be kept. The
// two texts outside kHelp are added by hand, and another such text would need a line here. Chinese
// texts that are formatted at run time, such as those with a channel's name, are not in the list.
std::vector<const char*> ic_chinese_help_texts() {
  std::vector<const char*> texts;
  for (const CliMessageRow& row : kHelp) texts.push_back(row.chinese);
  texts.push_back(kDebugAllQuestion.chinese);
  texts.push_back(kDebugIfKeywordHelp.chinese);
  return texts;
}

}  // namespace yrn
