// The output of items to the terminals that want them, and the operator's switches of a terminal.
// The output runs in the task that hands over the item, the switches in the terminal's own task;
// the terminal list's lock is let go while a terminal is written to.

#include <optional>
#include <string>

#include "console/info_center/info_center.h"
#include "console/info_center/texts.h"
#include "console/terminal/output.h"
#include "log/channels.h"
#include "log/info_line.h"
#include "log/terminal_records.h"

namespace yrn {
namespace {

// The terminal service's record of a typed command line, which would echo every line typed.
constexpr uint32_t kTypedCommandInfo = 0x1411002;
// Bit 15 of an item's id marks hidden information. An id whose low half is 0x9002 has it set,
// 0x1002 has not; terminal_line tests it against the terminal's hidden switch.
constexpr uint32_t kHiddenInfoBit = 0x8000;

// Gives a pointer to the member, so that terminal_line reads the very field the IC_SetTerm
// functions write. Logs leave the switch and share the final return, so that a value outside the
// three cases still yields a valid member.
uint16_t IcTermRecord::*kind_switch(InfoKind kind) {
  switch (kind) {
    case InfoKind::kDebug:
      return &IcTermRecord::debugging;
    case InfoKind::kTrap:
      return &IcTermRecord::trapping;
    case InfoKind::kLog:
      break;
  }
  return &IcTermRecord::logging;
}

// The switch is stored first and the new state told afterwards: a terminal that
// set_terminal_switch refuses gets no message, and the caller gets the refusal's code.
uint32_t set_switch(uint32_t terminal, uint16_t IcTermRecord::*field, uint16_t value,
                    size_t on_text, size_t off_text) {
  const uint32_t result = set_terminal_switch(terminal, field, value);
  if (result != 0) return result;
  EXEC_OutString(terminal, ic_text(terminal, value != 0 ? on_text : off_text));
  return 0;
}

}  // namespace

// Tests run from the item's own properties to the terminal's switches and last to the channel; the
// first refusal ends them. Only the text may be null here, for IC_OutputToTerminals turns away a
// null module name or mnemonic beforehand.
std::optional<std::string> terminal_line(const IcTermRecord& record, const TerminalItem& item) {
  if (item.info_id == kTypedCommandInfo) return std::nullopt;
  const uint32_t kind_bits = info_kind_bits(item.info_id);
  // Checked before the cast, since a value outside 1 to kInfoKinds names no InfoKind.
  if (kind_bits < 1 || kind_bits > kInfoKinds) return std::nullopt;
  const auto kind = static_cast<InfoKind>(kind_bits);
  // These two must be exactly 1, whereas the hidden and kind switches below pass on any nonzero
  // value.
  if (record.monitor != 1 || record.output_on != 1) return std::nullopt;
  if ((item.info_id & kHiddenInfoBit) != 0 && record.hidden == 0) return std::nullopt;
  if (record.*kind_switch(kind) == 0) return std::nullopt;
  // The console and the other terminals have a channel each, so one item may reach the console and
  // be filtered from a monitor.
  const uint32_t channel =
      record.kind == kIcConsoleTerminal ? console_channel() : monitor_channel();
  if (IC_IsChannelPermitted(item.info_id, item.level, channel) == 0) return std::nullopt;
  const char* text = record.language == kIcChinese ? item.chinese_text : item.english_text;
  // The time is taken for each terminal's line, so the stamps of one item can differ between
  // terminals. A null text becomes empty, and the rest of the line still goes out.
  const InfoLine line{.kind = kind,
                      .stamp = InfoStamp::now(),
                      .module_name = item.module_name,
                      .level = item.level,
                      .mnemonic = item.mnemonic,
                      .slot = item.slot,
                      .text = text != nullptr ? text : ""};
  return format_info_line(line, timestamp_form(kind), record.language);
}

void IC_OutputToTerminals(uint32_t info_id, const char* module_name, uint32_t slot, uint8_t level,
                          const char* mnemonic, const char* chinese_text,
                          const char* english_text) {
  if (info_id == kTypedCommandInfo || module_name == nullptr || mnemonic == nullptr) return;
  const TerminalItem item{info_id, module_name, slot, level, mnemonic, chinese_text, english_text};
  // The callback gives true whether or not the line was wanted or written, so one terminal's
  // failed write does not end the walk.
  walk_terminals([&](const IcTermRecord& record) {
    if (const std::optional<std::string> line = terminal_line(record, item)) {
      EXEC_OutString(record.terminal, *line);
    }
    return true;
  });
}

uint32_t IC_SetTermMonitor(uint32_t terminal, uint16_t value) {
  return set_switch(terminal, &IcTermRecord::monitor, value, kIcTextMonitorOn, kIcTextMonitorOff);
}
uint32_t IC_SetTermDebugging(uint32_t terminal, uint16_t value) {
  return set_switch(terminal, &IcTermRecord::debugging, value, kIcTextDebuggingOn,
                    kIcTextDebuggingOff);
}
uint32_t IC_SetTermTrapping(uint32_t terminal, uint16_t value) {
  return set_switch(terminal, &IcTermRecord::trapping, value, kIcTextTrappingOn,
                    kIcTextTrappingOff);
}
uint32_t IC_SetTermLogging(uint32_t terminal, uint16_t value) {
  return set_switch(terminal, &IcTermRecord::logging, value, kIcTextLoggingOn, kIcTextLoggingOff);
}
uint32_t IC_SetTermHiddenInfo(uint32_t terminal, uint16_t value) {
  return set_switch(terminal, &IcTermRecord::hidden, value, kIcTextHiddenOn, kIcTextHiddenOff);
}

}  // namespace yrn
