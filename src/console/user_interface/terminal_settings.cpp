// The terminal and serial settings of the user-interface view and the redirect of serial lines.
// Runs in the typing terminal's task; every handler holds g_ulLineCfgSem while it builds the
// pending text and changes its lines. The device is reached through the line's ioctl operation,
// whose handle is copied under the console mutex and used outside it.

#include "console/user_interface/terminal_settings.h"
#include "console/terminal/batch_run.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <span>
#include <string>

#include "console/cli/command_handler.h"
#include "console/terminal/history.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/terminal/text_tables.h"
#include "console/user_interface/config_text.h"
#include "console/user_interface/ranges.h"
#include "console/vty/server.h"
#include "os/kernel/assert.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "os/kernel/wait_flags.h"

namespace yrn {
namespace {

constexpr uint32_t kRangeNameByte = 0x01;
constexpr uint32_t kRefused = 1;

// Rows of the line text table.
constexpr size_t kRowNotAsync = 8;
constexpr size_t kRowOnlyTtyAux = 18;

constexpr uint32_t kDefaultIdleMinutes = 10;
constexpr uint32_t kDefaultHistorySize = 10;
constexpr uint32_t kDefaultScreenLength = 24;
constexpr uint32_t kDefaultSpeed = 9600;

constexpr uint32_t kOidIdleMinutes = 0x1400502;
constexpr uint32_t kOidIdleSeconds = 0x1400503;
constexpr uint32_t kOidIdleUndo = 0x1400504;
constexpr uint32_t kOidRedirectUndo = 0x1402902;

// The redirect request as the VTY task reads it from its queue.
struct RedirectRequest {
  uintptr_t close;  // 0 opens the line's two ports, 1 closes them
  uintptr_t reverse_slot;
  uintptr_t raw_slot;
  uintptr_t spare;
};

bool is_range_name(uint32_t oid) { return (oid & 0xFF) == kRangeNameByte; }

void write_row(uint32_t terminal, size_t row) {
  EXEC_OutString(terminal, EXEC_GetTextTables(terminal)[kExecLineTexts][row]);
}

void read_range(const CommandRecords& records, uint32_t at, LineRange& range) {
  VOS_Assert_X(LINE_ParseRangeName(records.text_at(at), range) == 0);
}

void walk(const LineRange& range, uint32_t terminal, LineSetter setter, const void* value) {
  LINE_ForEachInRange(range.ulLineTypeIndex, range.ulFirstNumber, range.ulLastNumber, terminal,
                      setter, value);
}

uint32_t value_of(const void* value) { return *static_cast<const uint32_t*>(value); }

// 1 when a line of the range is missing or refused. A typed range of a type that the check does
// not take refuses without looking at its lines.
template <typename Refuses>
uint32_t check_range(uint32_t type, uint32_t first, uint32_t last, Refuses&& refuses) {
  for (uint64_t n = first; n <= last; ++n) {
    const auto number = static_cast<uint32_t>(n);
    const Line* line =
        LINE_GetLine(type == kLineAbsolute ? number : LINE_GetAbsIndex(type, number));
    if (line == nullptr) {
      VOS_Assert_X(false);
      return 1;
    }
    if (refuses(*line)) return 1;
  }
  return 0;
}

uint32_t check_type(uint32_t type, uint32_t first, uint32_t last, uint32_t wanted) {
  if (type != kLineAbsolute && type != wanted) return 1;
  return check_range(type, first, last,
                     [wanted](const Line& line) { return line.ulLineType != wanted; });
}

std::string trace(std::string_view head, uint32_t index, std::string_view middle,
                  const std::string& values) {
  return std::string(head)
      .append(std::to_string(index))
      .append(middle)
      .append(values)
      .append("\r\n");
}

constexpr std::string_view kIndexHead = "\r\nUser-interface index = ";
constexpr std::string_view kIndexHeadZh = "\r\n用户界面索引 = ";

// A setter's trace: the head, the index, the middle and the value, in both languages.
struct TraceText {
  std::string_view english;
  std::string_view chinese;
};

void trace_value(uint32_t terminal, uint32_t index, const TraceText& middle,
                 const std::string& values) {
  LINE_TraceSetter(terminal, trace(kIndexHead, index, middle.english, values),
                   trace(kIndexHeadZh, index, middle.chinese, values));
}

// One serial setting: its device code (or kLineIoSpeed), the field it keeps, its failure text and
// its trace.
struct SerialSetting {
  uint32_t Line::*field;
  std::string_view failed;
  std::string_view failed_zh;
  TraceText trace;
};

constexpr SerialSetting kSpeed{&Line::ulSpeed,
                               "\r\n% Set UI's speed failed!",
                               "\r\n% 设置用户界面速率失败！",
                               {"   user interface speed = ", "   用户界面速率 = "}};
constexpr SerialSetting kFlowControl{
    &Line::ulFlowControl,
    "\r\n% Set UI's flowcontrol failed!",
    "\r\n% 设置用户界面流控方式失败！",
    {"   user interface Flowcontrol = ", "   用户界面流控方式 = "}};
constexpr SerialSetting kParity{&Line::ulParity,
                                "\r\n% Set UI's parity failed!",
                                "\r\n% 设置用户界面校验方式失败！",
                                {"   user interface Parity = ", "   用户界面校验方式 = "}};
constexpr SerialSetting kStopbits{&Line::ulStopbits,
                                  "\r\n% Set UI's stopbits failed!",
                                  "\r\n% 设置用户界面停止位失败！",
                                  {"   user interface stopbits = ", "   用户界面停止位 = "}};
constexpr SerialSetting kDatabits{&Line::ulDatabits,
                                  "\r\n% Set UI's Databits failed!",
                                  "\r\n% 设置用户界面数据位失败！",
                                  {"   user interface Databits = ", "   用户界面数据位 = "}};

// The device's answer to one code: a line without ioctl operation refuses like a device would.
uintptr_t line_ioctl(const Line& line, uint32_t code, uintptr_t argument) {
  uintptr_t (*ioctl)(uintptr_t, uint32_t, uintptr_t) = nullptr;
  uintptr_t driver = 0;
  {
    const std::lock_guard lock(console_mutex());
    ioctl = line.stOps.pfIoctl;
    driver = line.ulDrvHandle;
  }
  if (ioctl == nullptr) return 1;
  return ioctl(driver, code, argument);
}

uint32_t set_serial(uint32_t index, uint32_t terminal, uint32_t value, uint32_t code,
                    uintptr_t argument, const SerialSetting& setting) {
  uint32_t answer = kLineWalkOn;
  Line* line = LINE_LineToSet(index, terminal, answer);
  if (line == nullptr) return answer;
  if (line_ioctl(*line, code, argument) != 0) {
    EXEC_OutString(terminal, CLI_InLanguage(terminal, setting.failed, setting.failed_zh));
    return kLineWalkStop;
  }
  line->*setting.field = value;
  trace_value(terminal, index, setting.trace, std::to_string(value));
  return kLineWalkOn;
}

// The commands that take one number, or their undo form, and walk one setter.
struct NumberCommand {
  uint32_t value_oid;
  uint32_t undo_oid;
  uint32_t plain;   // the value before the records
  uint32_t undone;  // the value of the undo form
  uint32_t (*build)(uint32_t undo, uint32_t value);
  LineSetter setter;
  bool serial;  // refused on a range that is not all async-interactive
};

// A command whose keywords each carry their own code.
struct CodeRecord {
  uint32_t oid;
  uint32_t code;
};

uint32_t number_command(const CommandRecords& records, const NumberCommand& command,
                        std::span<const CodeRecord> keywords = {}) {
  LineRange range;
  uint32_t value = command.plain;
  uint32_t undo = 0;
  for (uint32_t at = 0; at < records.count(); ++at) {
    const uint32_t oid = records.oid(at);
    if (is_range_name(oid)) {
      read_range(records, at, range);
    } else if (oid == command.value_oid) {
      value = records.value_at(at);
    } else if (oid == command.undo_oid) {
      undo = records.value_at(at);
      if (undo == 1) value = command.undone;
    } else if (const auto keyword = std::ranges::find(keywords, oid, &CodeRecord::oid);
               keyword != keywords.end()) {
      value = keyword->code;
    } else {
      VOS_Assert_X(false);
    }
  }
  const uint32_t terminal = records.terminal();
  const LineCfgLock lock;
  if (!lock.held()) return kRefused;
  command.build(undo, value);
  if (command.serial &&
      LINE_CheckAsyncRange(range.ulLineTypeIndex, range.ulFirstNumber, range.ulLastNumber) != 0) {
    write_row(terminal, kRowNotAsync);
    return 0U;
  }
  walk(range, terminal, command.setter, &value);
  return 0U;
}

constexpr uint32_t kNoRecord = 0;

constexpr NumberCommand kHistory{
    0x1400602,           0x1400603, 0, kDefaultHistorySize, LINE_BuildHistorySizeCmd,
    LINE_SetHistorySize, false};
constexpr NumberCommand kScreen{
    0x1401302, 0x1401303, 0, kDefaultScreenLength, LINE_BuildScreenLengthCmd, LINE_SetScreenLength,
    false};
constexpr NumberCommand kSpeedCommand{
    0x1400802, 0x1400803, kDefaultSpeed, kDefaultSpeed, LINE_BuildSpeedCmd, LINE_SetSpeed, true};
constexpr NumberCommand kFlowCommand{
    kNoRecord, 0x1400905, 0, kLineFlowNone, LINE_BuildFlowControlCmd, LINE_SetFlowControl, true};
// The OIDs of software and hardware are each other's keywords' in the command tree.
constexpr CodeRecord kFlowCodes[] = {
    {0x1400902, kLineFlowNone}, {0x1400903, kLineFlowHardware}, {0x1400904, kLineFlowSoftware}};
constexpr NumberCommand kParityCommand{
    kNoRecord,      0x1401007, kLineParityNone, kLineParityNone, LINE_BuildParityCmd,
    LINE_SetParity, true};
constexpr CodeRecord kParityCodes[] = {{0x1401002, kLineParityEven},
                                       {0x1401003, kLineParityMark},
                                       {0x1401004, kLineParityNone},
                                       {0x1401005, kLineParityOdd},
                                       {0x1401006, kLineParitySpace}};
constexpr NumberCommand kStopCommand{
    kNoRecord,        0x1401105, kLineStopOne, kLineStopOne, LINE_BuildStopbitsCmd,
    LINE_SetStopbits, true};
constexpr CodeRecord kStopCodes[] = {
    {0x1401102, kLineStopOne}, {0x1401103, kLineStopOneHalf}, {0x1401104, kLineStopTwo}};
constexpr NumberCommand kDataCommand{
    kNoRecord,        0x1401206, kLineDataEight, kLineDataEight, LINE_BuildDatabitsCmd,
    LINE_SetDatabits, true};
constexpr CodeRecord kDataCodes[] = {{0x1401202, kLineDataFive},
                                     {0x1401203, kLineDataSix},
                                     {0x1401204, kLineDataSeven},
                                     {0x1401205, kLineDataEight}};

uint32_t idle_timeout(const CommandRecords& records, CfgMsg* /*reply*/) {
  LineRange range;
  std::array<uint32_t, 2> idle{kDefaultIdleMinutes, 0};
  uint32_t undo = 0;
  for (uint32_t at = 0; at < records.count(); ++at) {
    const uint32_t oid = records.oid(at);
    if (is_range_name(oid)) {
      read_range(records, at, range);
    } else if (oid == kOidIdleMinutes) {
      // Minutes alone mean no seconds.
      idle = {records.value_at(at), 0};
      if (const auto seconds = records.find(kOidIdleSeconds)) idle[1] = records.value_at(*seconds);
    } else if (oid == kOidIdleSeconds) {
      idle[1] = records.value_at(at);
    } else if (oid == kOidIdleUndo) {
      undo = records.value_at(at);
      if (undo == 1) idle = {kDefaultIdleMinutes, 0};
    } else {
      VOS_Assert_X(false);
    }
  }
  const LineCfgLock lock;
  if (!lock.held()) return kRefused;
  LINE_BuildIdleTimeoutCmd(undo, idle[0], idle[1]);
  walk(range, records.terminal(), LINE_SetIdleTimeout, idle.data());
  return 0U;
}

uint32_t redirect(const CommandRecords& records, CfgMsg* /*reply*/) {
  LineRange range;
  uint32_t value = 1;
  for (uint32_t at = 0; at < records.count(); ++at) {
    const uint32_t oid = records.oid(at);
    if (is_range_name(oid)) {
      read_range(records, at, range);
    } else if (oid == kOidRedirectUndo) {
      value = records.value_at(at) == 1 ? 0 : 1;
    } else {
      VOS_Assert_X(false);
    }
  }
  const uint32_t terminal = records.terminal();
  const auto [type, first, last] = range;
  if (LINE_CheckTtyRange(type, first, last) != 0 && LINE_CheckAuxRange(type, first, last) != 0) {
    write_row(terminal, kRowOnlyTtyAux);
    return 0U;
  }
  const LineCfgLock lock;
  if (!lock.held()) return kRefused;
  LINE_BuildRedirectCmd(value);
  walk(range, terminal, LINE_SetRedirect, &value);
  return 0U;
}

// The port table's entry of a slot holds the port and kind that the line's redirect needs.
bool port_matches(uint32_t slot, uint32_t port, uint32_t kind) {
  if (slot >= kVtyPortSlots) return false;
  const VTY_PORT_S* entry = g_pstVtyPortArray[slot];
  return entry != nullptr && entry->ulPort == port && entry->ulKind == kind;
}

}  // namespace

uint32_t LINE_CfgIdleTimeout(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, idle_timeout);
}

uint32_t LINE_CfgHistorySize(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    return number_command(records, kHistory);
  });
}

uint32_t LINE_CfgScreenLength(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    return number_command(records, kScreen);
  });
}

uint32_t LINE_CfgSpeed(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    return number_command(records, kSpeedCommand);
  });
}

uint32_t LINE_CfgFlowControl(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    return number_command(records, kFlowCommand, kFlowCodes);
  });
}

uint32_t LINE_CfgParity(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    return number_command(records, kParityCommand, kParityCodes);
  });
}

uint32_t LINE_CfgStopbits(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    return number_command(records, kStopCommand, kStopCodes);
  });
}

uint32_t LINE_CfgDatabits(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    return number_command(records, kDataCommand, kDataCodes);
  });
}

uint32_t LINE_CfgRedirect(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, redirect);
}

uint32_t LINE_SetIdleTimeout(uint32_t index, uint32_t terminal, const void* value) {
  uint32_t answer = kLineWalkOn;
  Line* line = LINE_LineToSet(index, terminal, answer);
  if (line == nullptr) return answer;
  const auto* idle = static_cast<const uint32_t*>(value);
  LINE_SetIdle(*line, idle[0], idle[1]);
  const std::string minutes = std::to_string(idle[0]);
  const std::string seconds = std::to_string(idle[1]);
  LINE_TraceSetter(terminal,
                   trace(kIndexHead, index, "   shell timeout minutes = ",
                         std::string(minutes).append(" seconds = ").append(seconds)),
                   trace(kIndexHeadZh, index, "   超时分钟数 = ",
                         std::string(minutes).append(" 秒数 = ").append(seconds)));
  return kLineWalkOn;
}

uint32_t LINE_SetHistorySize(uint32_t index, uint32_t terminal, const void* value) {
  uint32_t answer = kLineWalkOn;
  Line* line = LINE_LineToSet(index, terminal, answer);
  if (line == nullptr) return answer;
  const uint32_t size = value_of(value);
  if (size == line->ulHistorySize) return kLineWalkOn;
  set_line_setting(*line, &Line::ulHistorySize, size);
  VOS_Assert_X(EXEC_SetHistorySize(index, size) == 0);
  LINE_TraceSetter(
      terminal,
      trace(kIndexHead, index, " size of command history record buffer is ", std::to_string(size)),
      trace(kIndexHeadZh, index, " 历史命令缓冲区大小为 ", std::to_string(size)));
  return kLineWalkOn;
}

uint32_t LINE_SetScreenLength(uint32_t index, uint32_t terminal, const void* value) {
  uint32_t answer = kLineWalkOn;
  Line* line = LINE_LineToSet(index, terminal, answer);
  if (line == nullptr) return answer;
  const uint32_t length = value_of(value);
  // The line's session pages by it meanwhile; a batch run on the line gives it to the line at its
  // end.
  set_configured_screen_length(*line, length);
  trace_value(terminal, index, {"   user interface length = ", "   用户界面屏幕长度 = "},
              std::to_string(length));
  return kLineWalkOn;
}

uint32_t LINE_SetSpeed(uint32_t index, uint32_t terminal, const void* value) {
  const uint32_t speed = value_of(value);
  // Ten digits and their end: the device reads a terminated decimal text.
  const std::string text = std::to_string(speed);
  return set_serial(index, terminal, speed, kLineIoSpeed, reinterpret_cast<uintptr_t>(text.c_str()),
                    kSpeed);
}

uint32_t LINE_SetFlowControl(uint32_t index, uint32_t terminal, const void* value) {
  return set_serial(index, terminal, value_of(value), value_of(value), 0, kFlowControl);
}

uint32_t LINE_SetParity(uint32_t index, uint32_t terminal, const void* value) {
  return set_serial(index, terminal, value_of(value), value_of(value), 0, kParity);
}

uint32_t LINE_SetStopbits(uint32_t index, uint32_t terminal, const void* value) {
  return set_serial(index, terminal, value_of(value), value_of(value), 0, kStopbits);
}

uint32_t LINE_SetDatabits(uint32_t index, uint32_t terminal, const void* value) {
  return set_serial(index, terminal, value_of(value), value_of(value), 0, kDatabits);
}

uint32_t LINE_SetRedirect(uint32_t index, uint32_t terminal, const void* value) {
  uint32_t answer = kLineWalkOn;
  Line* line = LINE_LineToSet(index, terminal, answer);
  if (line == nullptr) return answer;
  const uint32_t on = value_of(value);
  if (line->ulRedirect == on) return kLineWalkOn;
  line->ulRedirect = on;
  const uint32_t reverse = LINE_GetRedirectIndex(line->ulLineIndex);
  const uint32_t raw = LINE_GetAsyncLineNum() + reverse;
  // Without its two listeners in the port table (no VTY server) the flag alone changes.
  if (!VOS_Assert_X(
          port_matches(reverse, line->ulLineIndex + kVtyReversePortBase, kVtyPortReverseTelnet) &&
          port_matches(raw, line->ulLineIndex + kVtyRawPortBase, kVtyPortRaw))) {
    return kLineWalkOn;
  }
  // At the tail: an undo and a redirect in quick succession are served in the order typed.
  const RedirectRequest request{on == 1 ? 0U : 1U, reverse, raw, 0};
  uint32_t queue = 0;
  VOS_Assert_X(VOS_Que_GetID("VTYRedirectQueue", queue) == 0 &&
               VOS_Que_Write(queue, request, kVosNoWait, 0) == 0);
  VOS_Assert_X(VOS_Ev_Write(vty_task_id(), kVtyEventRedirect) == 0);
  LINE_TraceSetter(
      terminal, trace("\r\nUser interface index = ", index, " redirection = ", std::to_string(on)),
      trace(kIndexHeadZh, index, " 重定向 = ", std::to_string(on)));
  return kLineWalkOn;
}

uint32_t LINE_CheckAsyncRange(uint32_t type, uint32_t first, uint32_t last) {
  // A line whose port is away is asynchronous once it is back; till then the setting is kept as
  // its pending text.
  return check_range(type, first, last, [](const Line& line) {
    return line.ulPresent != 0 && line.ulAsyncMode != 1 && line.ulAsyncMode != 2;
  });
}

uint32_t LINE_CheckTtyRange(uint32_t type, uint32_t first, uint32_t last) {
  return check_type(type, first, last, kLineTty);
}

uint32_t LINE_CheckAuxRange(uint32_t type, uint32_t first, uint32_t last) {
  return check_type(type, first, last, kLineAux);
}

uint32_t LINE_GetRedirectIndex(uint32_t line) { return line; }

}  // namespace yrn
