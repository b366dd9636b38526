// The information center's configuration handler: the dispatch by OID group and the handler of
// each group. They run in the task of the terminal that sent the command. A refused command
// writes its text and stores an error in the reply, so that a replayed line that fails says so.

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>

#include "console/info_center/info_center.h"
#include "console/info_center/oids.h"
#include "console/info_center/texts.h"
#include "console/interface/info_center_interfaces.h"
#include "console/terminal/output.h"
#include "console/terminal/paging.h"
#include "console/terminal/session_access.h"
#include "log/channels.h"
#include "log/debug_switches.h"
#include "log/info_buffers.h"
#include "log/info_line.h"
#include "log/info_outputs.h"
#include "log/info_registry.h"
#include "log/info_task.h"
#include "log/log_hosts.h"
#include "log/terminal_records.h"
#include "net/ip/address.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr uint32_t kOpShow = 1;
constexpr uint32_t kOpSet = 2;
constexpr uint32_t kRefused = 1;
constexpr size_t kLongestString = 256;  // the filter's pattern; every other word is shorter

struct Para {
  uint32_t value = 0;
  std::string text;
  uint32_t index = 0;
};

// One request, its parameters collected by OID (the last of an OID counts), and its reply. The
// request is freed when this goes. It is the frame that every group's handler (IC_LogHostCfgProc
// and the others below) shares: each gets the collected request in place of (request, &reply).
class Command {
 public:
  Command(CfgMsg* request, CfgMsg*& reply) : request_(request), reply_(reply) {
    const uint32_t created = CFG_CreateReplyMsg(request, reply);
    if (created != 0) {
      CFG_SetMsgError(request, created, kCfgWholeRequest);
      reply = request;
      request_ = nullptr;
      return;
    }
    op_ = CFG_GetMsgOpType(request);
    terminal_ = CFG_GetTermIndex(request);
    VOS_Assert_X(CFG_GetBlockCount(request) == 1);
    const uint32_t count = CFG_GetParaCount(request);
    for (uint32_t index = 0; index < count; ++index) collect(index);
  }
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;
  ~Command() {
    if (request_ != nullptr) CFG_FreeMsg(request_);
  }

  bool ok() const { return request_ != nullptr && !too_long_; }
  uint32_t op() const { return op_; }
  uint32_t terminal() const { return terminal_; }
  bool has(uint32_t oid) const { return paras_.contains(oid); }
  uint32_t value(uint32_t oid, uint32_t fallback = 0) const {
    const auto found = paras_.find(oid);
    return found == paras_.end() ? fallback : found->second.value;
  }
  std::string text(uint32_t oid) const {
    const auto found = paras_.find(oid);
    return found == paras_.end() ? std::string() : found->second.text;
  }
  uint32_t index_of(uint32_t oid) const {
    const auto found = paras_.find(oid);
    return found == paras_.end() ? kCfgWholeRequest : found->second.index;
  }
  const std::map<uint32_t, Para>& paras() const { return paras_; }

  void refuse(uint32_t code, uint32_t index = kCfgWholeRequest) const {
    CFG_SetMsgError(reply_, code, index);
  }
  void refuse_at(uint32_t oid) const { refuse(kRefused, index_of(oid)); }
  void say(size_t text) const { EXEC_OutString(terminal_, ic_text(terminal_, text)); }

 private:
  void collect(uint32_t index) {
    const uint32_t oid = CFG_GetParaOID(request_, 0, index);
    Para para{.index = index};
    if (is_by_value_type(CFG_GetParaType(request_, 0, index))) {
      para.value = CFG_GetParaUlong(request_, 0, index);
    } else {
      const uint32_t length = CFG_GetParaLen(request_, 0, index);
      if (length > kLongestString) {
        too_long_ = true;
        CFG_SetMsgError(reply_, kRefused, kCfgWholeRequest);
        return;
      }
      para.text.resize(length);
      CFG_GetParaString(request_, 0, index, para.text);
    }
    paras_[oid] = std::move(para);
  }

  CfgMsg* request_;
  CfgMsg*& reply_;
  uint32_t op_ = 0;
  uint32_t terminal_ = 0;
  bool too_long_ = false;
  std::map<uint32_t, Para> paras_;
};

// The channel that a number or a name gives.
std::optional<uint32_t> channel_of(const Command& command, uint32_t number_oid, uint32_t name_oid) {
  if (command.has(number_oid)) return command.value(number_oid);
  if (!command.has(name_oid)) return std::nullopt;
  uint32_t number = 0;
  if (IC_ChannelNameToNo(command.text(name_oid), number) != 0) return std::nullopt;
  return number;
}

// --- Log hosts (group 2) ---

bool valid_host(uint32_t address) {
  constexpr uint32_t kLoopbackNet = 127;
  return !IP_IsInvalidHostAddr(address) && address != 0xFFFFFFFF && (address >> 24) != kLoopbackNet;
}

void IC_LogHostCfgProc(const Command& command) {
  using namespace ic_oid;
  if (command.has(kHostAddress) && !valid_host(command.value(kHostAddress))) {
    command.say(kIcTextInvalidAddress);
    command.refuse_at(kHostAddress);
    return;
  }
  const std::pair<uint32_t, LogHostType> types[] = {{kHostWindows, LogHostType::kWindows},
                                                    {kHostLinux, LogHostType::kLinux},
                                                    {kHostUnix, LogHostType::kUnix},
                                                    {kHostOther, LogHostType::kOther}};
  for (const auto& [oid, type] : types) {
    if (command.has(oid)) set_log_host_type(type);
  }
  if (command.has(kHostType)) {
    if (command.value(kHostTypeForm) == 1) set_log_host_type(LogHostType::kWindows);
    return;
  }
  if (command.op() != kOpSet) return;
  VOS_Assert_X(command.has(kHostForm));
  if (!command.has(kHostAddress)) {
    command.refuse(kIcMissingAddress, command.index_of(kHostForm));
    return;
  }
  const uint32_t address = command.value(kHostAddress);
  if (command.value(kHostForm) == kHostRemove) {
    if (IC_DelLogHost(address) != 0) {
      command.say(kIcTextHostCloseFailed);
      command.refuse_at(kHostAddress);
    }
    return;
  }
  const std::optional<uint32_t> channel = channel_of(command, kHostChannelNumber, kHostChannelName);
  const uint32_t added = IC_AddLogHost(address, command.has(kHostLanguage),
                                       static_cast<uint8_t>(command.value(kHostLanguage)),
                                       command.has(kHostFacility), command.value(kHostFacility),
                                       channel.has_value(), channel.value_or(kLogHostChannel));
  if (added != 0) {
    command.say(kIcTextHostOpenFailed);
    command.refuse_at(kHostAddress);
  }
}

// --- Buffers (groups 3 and 4) ---

struct BufferCalls {
  uint32_t (*oid)(uint32_t item);
  uint32_t default_channel;
  void (*reset)();
  void (*set_enabled)(bool);
  void (*set_channel)(uint32_t);
  uint32_t (*set_size)(uint32_t);
};

constexpr BufferCalls kLogBuffer = {ic_oid::log_buffer,  kLogBufferChannel,   IC_LogBufReset,
                                    IC_LogBufSetEnabled, IC_LogBufSetChannel, IC_LogBufSetSize};
constexpr BufferCalls kTrapBuffer = {ic_oid::trap_buffer,  kTrapBufferChannel,   IC_TrapBufReset,
                                     IC_TrapBufSetEnabled, IC_TrapBufSetChannel, IC_TrapBufSetSize};

void buffer_command(const Command& command, const BufferCalls& buffer) {
  using namespace ic_oid;
  if (command.op() != kOpSet) return;
  if (command.has(buffer.oid(kBufReset))) {
    buffer.reset();
    return;
  }
  const bool plain = command.value(buffer.oid(kBufForm)) == 1;
  const bool channel_word = command.has(buffer.oid(kBufChannel));
  const bool size_word = command.has(buffer.oid(kBufSize));
  if (!channel_word && !size_word) {
    buffer.set_enabled(plain);
    return;
  }
  if (channel_word) {
    if (!plain) {
      buffer.set_channel(buffer.default_channel);
    } else if (const std::optional<uint32_t> channel = channel_of(
                   command, buffer.oid(kBufChannelNumber), buffer.oid(kBufChannelName))) {
      buffer.set_channel(*channel);
    } else {
      command.refuse_at(buffer.oid(kBufChannelName));
    }
  }
  if (size_word) {
    buffer.set_size(plain ? command.value(buffer.oid(kBufSizeNumber)) : kIcBufferSize);
  }
}

void IC_LogBufCfgProc(const Command& command) { buffer_command(command, kLogBuffer); }
void IC_TrapBufCfgProc(const Command& command) { buffer_command(command, kTrapBuffer); }

// --- Terminals (group 5) ---

void IC_TermCfgProc(const Command& command) {
  using namespace ic_oid;
  VOS_Assert_X(command.op() == kOpShow || command.op() == kOpSet);
  if (command.op() != kOpSet) return;
  using Setter = uint32_t (*)(uint32_t, uint16_t);
  const std::pair<uint32_t, Setter> switches[] = {{kTermMonitor, IC_SetTermMonitor},
                                                  {kTermLogging, IC_SetTermLogging},
                                                  {kTermDebugging, IC_SetTermDebugging},
                                                  {kTermTrapping, IC_SetTermTrapping},
                                                  {kTermHiddenInfo, IC_SetTermHiddenInfo}};
  for (const auto& [oid, setter] : switches) {
    if (!command.has(oid)) continue;
    if (setter(command.terminal(), static_cast<uint16_t>(command.value(oid))) != 0) {
      command.refuse(kIcTerminalUnknown, command.index_of(oid));
    }
  }
  const struct {
    uint32_t form, number, name, fallback;
    void (*set)(uint32_t);
  } channels[] = {
      {kConsoleChannel, kConsoleChannelNumber, kConsoleChannelName, 0, set_console_channel},
      {kMonitorChannel, kMonitorChannelNumber, kMonitorChannelName, 1, set_monitor_channel}};
  for (const auto& channel : channels) {
    if (!command.has(channel.form)) continue;
    if (command.value(channel.form) == 0) {
      channel.set(channel.fallback);
    } else if (const std::optional<uint32_t> number =
                   channel_of(command, channel.number, channel.name)) {
      channel.set(*number);
    } else {
      command.refuse_at(channel.name);
    }
  }
}

// --- Debugging (group 6) ---

constexpr Twin kDebugTimerError = {"\r\n%The command cannot be excuted : Timer error ",
                                   "\r\n%命令无法执行 : 定时器错误 "};
constexpr Twin kDebugAllOn = {"\r\nAll possible debugging has been turned on",
                              "\r\n所有可能的调试功能已打开"};
constexpr Twin kDebugAllOff = {"\r\nAll possible debugging has been turned off",
                               "\r\n所有可能的调试功能已关闭"};
constexpr uint32_t kDefaultTimeoutMinutes = 1;

// Language 0 English, 1 Chinese, and nothing for another.
void say_in_language(uint32_t terminal, const Twin& text) {
  const uint32_t language = EXEC_GetLanguage(terminal);
  if (language == kExecEnglish) EXEC_OutString(terminal, text.english);
  if (language == kExecChinese) EXEC_OutString(terminal, exec_gbk_text(text.chinese));
}

// One interface alone; for every interface the module level first, then, when that was written
// whole, the interface level.
void IC_DisplayDebugging(uint32_t terminal, uint32_t if_index, uint32_t module_id) {
  if (if_index != kIcEveryInterface) {
    IC_DisplayIfDebugging(module_id, if_index, terminal);
  } else if (IC_DisplayModuleDebugging(terminal, module_id) == kExecGoOn) {
    IC_DisplayIfDebugging(module_id, kIcEveryInterface, terminal);
  }
}

void IC_DebugCfgProc(const Command& command) {
  using namespace ic_oid;
  if (command.op() != kOpSet) return;
  if (command.has(kDebugDisplay)) {
    const std::string type = command.text(kDebugIfType);
    const std::string number = command.text(kDebugIfNumber);
    const std::string name = command.text(kDebugIfName);
    // An interface that does not exist ends the command without output.
    const std::optional<uint32_t> if_index =
        IC_DebugInterfaceIndex({.type_word = type, .number = number, .whole_name = name});
    if (!if_index) {
      command.refuse_at(command.has(kDebugIfName) ? kDebugIfName : kDebugIfType);
      return;
    }
    const uint32_t module =
        command.has(kDebugModule) ? IC_DebugModuleNameToId(command.text(kDebugModule)) : 0;
    if (command.has(kDebugModule) && module == 0) {
      command.refuse_at(kDebugModule);
      return;
    }
    IC_DisplayDebugging(command.terminal(), *if_index, module);
    return;
  }
  if (command.value(kDebugAll) == 1) {
    if (IC_DebuggingAll(command.value(kDebugTimeout, kDefaultTimeoutMinutes)) != 0) {
      say_in_language(command.terminal(), kDebugTimerError);
      command.refuse(kRefused);
      return;
    }
    say_in_language(command.terminal(), kDebugAllOn);
    return;
  }
  IC_UndoDebuggingAll();
  say_in_language(command.terminal(), kDebugAllOff);
}

// --- Sources of a channel (group 7) ---

void IC_SourceCfgProc(const Command& command) {
  using namespace ic_oid;
  if (command.op() != kOpSet) return;
  if (command.has(kDisplayChannel)) {
    if (command.has(kDisplayChannelNumber)) {
      IC_DisplayChannels(command.terminal(), true, command.value(kDisplayChannelNumber));
      return;
    }
    if (!command.has(kDisplayChannelName)) {
      IC_DisplayChannels(command.terminal(), false, 0);
      return;
    }
    uint32_t number = 0;
    if (IC_ChannelNameToNo(command.text(kDisplayChannelName), number) != 0) {
      command.refuse(kIcBadChannelName, command.index_of(kDisplayChannelName));
      return;
    }
    IC_DisplayChannels(command.terminal(), true, number);
    return;
  }
  const uint32_t channel =
      channel_of(command, kSourceChannelNumber, kSourceChannelName).value_or(0);
  uint32_t module = kIcDefaultMaskId;
  if (command.has(kSourceModule) && IC_ModuleNameToId(command.text(kSourceModule), module) != 0) {
    command.refuse(kIcUnknownModule, command.index_of(kSourceModule));
    return;
  }
  if (command.value(kSourceForm) == 0) {
    if (IC_DelChannelMask(channel, module) != 0) {
      command.refuse(kIcUnknownModule, command.index_of(kSourceForm));
    }
    return;
  }
  IcMask mask =
      module == kIcDefaultMaskId ? IC_ChannelDefaultMask(channel) : IC_ModuleDefaultMask(module);
  mask.module_id = module;
  for (uint32_t kind = 0; kind < kInfoKinds; ++kind) {
    if (command.has(source_state(kind))) {
      mask.kinds[kind].state = static_cast<uint16_t>(command.value(source_state(kind)));
    }
    if (command.has(source_level(kind))) {
      mask.kinds[kind].level = static_cast<uint8_t>(command.value(source_level(kind)));
    }
  }
  if (IC_SetChannelMask(channel, mask) != 0) command.refuse(kRefused);
}

// --- The information center's own (group 8) ---

// The undo restores the default form of that timestamp. False for a "which" other than 1 to 3.
bool IC_SetTimestamp(uint32_t which, uint32_t form, bool undo) {
  if (!VOS_Assert_X(which >= 1 && which <= kInfoKinds)) return false;
  const auto kind = static_cast<InfoKind>(which);
  const TimestampForm fallback =
      kind == InfoKind::kDebug ? TimestampForm::kBoot : TimestampForm::kDate;
  set_timestamp_form(kind, undo ? fallback : static_cast<TimestampForm>(form));
  return true;
}

void IC_InfoCenterCfgProc(const Command& command) {
  using namespace ic_oid;
  VOS_Assert_X(command.op() == kOpShow || command.op() == kOpSet);
  // These two act whatever the operation.
  if (command.has(kDisplayStatistics)) IC_DisplayStatistics(command.terminal());
  if (command.has(kResetStatistics)) IC_ResetStatistics();
  if (command.op() != kOpSet) return;
  if (command.has(kDisplayInfoCenter)) IC_DisplayInfoCenter(command.terminal());
  if (command.has(kTimestamp)) {
    if (!command.has(kTimestampWhich)) {
      command.refuse(kIcMissingWhich, command.index_of(kTimestamp));
    } else if (!command.has(kTimestampForm)) {
      command.refuse(kIcMissingForm, command.index_of(kTimestampWhich));
    } else {
      if (!IC_SetTimestamp(command.value(kTimestampWhich), command.value(kTimestampForm),
                           command.value(kTimestamp) == 1)) {
        command.refuse_at(kTimestampWhich);
      }
    }
  }
  if (command.has(kEnable)) {
    const bool enabled = (command.value(kEnable) & 0xFFFF) != 0;
    set_info_center_enabled(enabled);
    command.say(enabled ? kIcTextEnabled : kIcTextDisabled);
  }
}

// --- Outputs (group 10) ---

void IC_OutCfgProc(const Command& command) {
  using namespace ic_oid;
  if (command.op() != kOpSet) return;
  const std::optional<IcOutput> output = IC_FindOutput(command.text(kOutputName));
  if (!output) {
    command.refuse_at(kOutputName);
    return;
  }
  if (command.value(kOutputForm) == 0) {
    set_output_channel(output->name, output->default_channel);
  } else if (const std::optional<uint32_t> channel =
                 channel_of(command, kOutputChannelNumber, kOutputChannelName)) {
    set_output_channel(output->name, *channel);
  } else {
    command.refuse_at(kOutputChannelName);
  }
}

// --- Log-buffer displays (groups 11 and 12) and the trap buffer's (13) ---

void IC_LogBufDisplayProc(const Command& command) {
  using namespace ic_oid;
  if (command.op() != kOpSet) return;
  const LogBufSelection selection{.size_given = command.has(kLogBufDisplaySize),
                                  .size = command.value(kLogBufDisplaySize),
                                  .slot_given = command.has(kLogBufDisplaySlot),
                                  .slot = command.value(kLogBufDisplaySlot),
                                  .level_given = command.has(kLogBufDisplayLevel),
                                  .level = command.value(kLogBufDisplayLevel)};
  IC_DisplayLogBuf(command.terminal(), selection, command.value(kLogBufFilterKind, kExecFilterNone),
                   command.text(kLogBufFilterText));
}

void IC_LogBufSummaryProc(const Command& command) {
  using namespace ic_oid;
  if (command.op() != kOpSet || !command.has(kLogBufSummary)) return;
  IC_DisplayLogBufSummary(command.terminal(), command.has(kLogBufSummaryLevel),
                          command.value(kLogBufSummaryLevel));
}

void IC_TrapBufDisplayProc(const Command& command) {
  using namespace ic_oid;
  if (command.op() != kOpSet || !command.has(kTrapBufDisplay)) return;
  IC_DisplayTrapBuf(command.terminal(), command.has(kTrapBufDisplaySize),
                    command.value(kTrapBufDisplaySize));
}

// --- The log hosts' source interface (group 14) ---

void IC_LogHostSourceProc(const Command& command) {
  using namespace ic_oid;
  const std::string type = command.text(kHostSourceType);
  const std::string number = command.text(kHostSourceNumber);
  const std::string name = command.text(kHostSourceName);
  const bool undo = command.value(kHostSourceForm) == 1;
  if (IC_SetLogHostSource(undo, {.type_word = type, .number = number, .whole_name = name},
                          command.terminal()) != 0) {
    command.refuse_at(command.has(kHostSourceName) ? kHostSourceName : kHostSourceType);
  }
}

// --- Channel names (group 15) ---

void IC_ChannelNameCfgProc(const Command& command) {
  using namespace ic_oid;
  if (command.op() != kOpSet) return;
  const uint32_t channel = command.value(kChannelNumber);
  const uint32_t result = command.value(kChannelNameForm) == 0
                              ? IC_RestoreChannelName(channel)
                              : IC_SetChannelName(channel, command.text(kChannelName));
  constexpr std::array<size_t, 4> kTexts = {0, kIcTextNameExists, kIcTextNameBadCharacter,
                                            kIcTextNameBeginsWithDigit};
  if (result == 0) return;
  if (result < kTexts.size()) command.say(kTexts[result]);
  command.refuse(kRefused,
                 command.index_of(command.has(kChannelName) ? kChannelName : kChannelNumber));
}

using GroupHandler = void (*)(const Command& command);

struct GroupRow {
  uint32_t group;
  GroupHandler handler;
};

constexpr GroupRow kGroups[] = {
    {kIcGroupLogHost, IC_LogHostCfgProc},
    {kIcGroupLogBuf, IC_LogBufCfgProc},
    {kIcGroupTrapBuf, IC_TrapBufCfgProc},
    {kIcGroupTerminal, IC_TermCfgProc},
    {kIcGroupDebugging, IC_DebugCfgProc},
    {kIcGroupSource, IC_SourceCfgProc},
    {kIcGroupInfoCenter, IC_InfoCenterCfgProc},
    {kIcGroupOutput, IC_OutCfgProc},
    {kIcGroupLogBufDisplay, IC_LogBufDisplayProc},
    {kIcGroupLogBufSummary, IC_LogBufSummaryProc},
    {kIcGroupTrapBufDisplay, IC_TrapBufDisplayProc},
    {kIcGroupLogHostSource, IC_LogHostSourceProc},
    {kIcGroupChannelName, IC_ChannelNameCfgProc},
};

}  // namespace

uint32_t IC_CfgMsgProc(CfgMsg* request, CfgMsg*& reply) {
  const uint32_t oid = CFG_GetLastParaOID(request);
  VOS_Assert_X((oid >> 16) == 0x175);
  const uint32_t group = (oid >> 8) & 0xFF;
  const auto row = std::ranges::find(kGroups, group, &GroupRow::group);
  if (row == std::end(kGroups)) {
    VOS_Assert_X(false);
    CFG_SetMsgError(request, kIcUnknownGroup, kCfgWholeRequest);
    reply = request;
    return 0;
  }
  const Command command(request, reply);
  if (command.ok()) row->handler(command);
  return 0;
}

}  // namespace yrn
