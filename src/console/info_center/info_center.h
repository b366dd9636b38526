// The information center on the console: its configuration handler and commands, its displays,
// its lines of the current configuration, the sender to the log hosts over the library's own
// stack and the output of items to the terminals. The handlers run in the task of the terminal
// that sent the command; the sender and the terminal output in the task that hands them an item.
// None holds a lock of the information center while it writes to a terminal or sends.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/plane/message.h"
#include "log/info_buffers.h"
#include "log/info_line.h"
#include "log/terminal_records.h"

namespace yrn {

// OID groups of the module's commands: bits 8 to 15 of an OID.
enum IcOidGroup : uint32_t {
  kIcGroupLogHost = 2,
  kIcGroupLogBuf = 3,
  kIcGroupTrapBuf = 4,
  kIcGroupTerminal = 5,
  kIcGroupDebugging = 6,
  kIcGroupSource = 7,
  kIcGroupInfoCenter = 8,
  kIcGroupOutput = 10,
  kIcGroupLogBufDisplay = 11,
  kIcGroupLogBufSummary = 12,
  kIcGroupTrapBufDisplay = 13,
  kIcGroupLogHostSource = 14,
  kIcGroupChannelName = 15,
};

inline constexpr uint32_t kIcUnknownGroup = 5;
inline constexpr uint32_t kIcMissingWhich = 0x1750001;
inline constexpr uint32_t kIcMissingForm = 0x1750002;
inline constexpr uint32_t kIcMissingAddress = 2308;

// The configuration plane's handler of module 0x1750000: 0. An unknown group makes the request
// the reply, with error 5.
uint32_t IC_CfgMsgProc(CfgMsg* request, CfgMsg*& reply);

// Installs every command of the information center: 0, or 1 when any installation failed.
uint32_t IC_RegCmd();

// The Chinese help texts and questions, in UTF-8.
std::vector<const char*> ic_chinese_help_texts();

// The row of the "post-system" section's type under which the lines below stand: they replay after
// the interface sections, so that the log hosts' source interface is there when its line runs.
inline constexpr uint32_t kIcBuildRunId = 0x1750001;
inline constexpr uint32_t kIcMemBuildRun = 0x1750001;

// The lines of the current configuration, appended to `text`: 0, or 1.
uint32_t IC_BuildRun(uint32_t context, std::string& text);
// The same lines as the configuration file takes them, in a new pool block (null for none): 0, or
// 1 when they cannot be built or stored.
uint32_t IC_BuildRun(std::string_view section, char*& text);

// "none", "date" or "boot", as the commands name the forms.
const char* timestamp_form_name(TimestampForm form);

// The contributors of IC_BuildRun, in its order.
uint32_t IC_ChannelNameBuildRun(std::string& text);
uint32_t IC_MaskBuildRun(std::string& text);
uint32_t IC_LogHostBuildRun(std::string& text);
uint32_t IC_LogBufBuildRun(std::string& text);
uint32_t IC_TrapBufBuildRun(std::string& text);
uint32_t IC_InfoCenterBuildRun(std::string& text);
uint32_t IC_OutBuildRun(std::string& text);

// --- Displays. Each is made as the texts that go out one by one, in the terminal's language, and
// then written; a write that fails ends the display. ---

// The terminal's information-center language: kIcChinese, or kIcEnglish also without a record.
uint8_t ic_terminal_language(uint32_t terminal);

struct LogBufSelection {
  bool size_given = false;
  uint32_t size = 0;
  bool slot_given = false;
  uint32_t slot = 0;
  bool level_given = false;
  uint32_t level = 0;
};

// The entries that a display of that selection shows, oldest first.
std::vector<IcBufEntry> chosen_entries(const std::vector<IcBufEntry>& entries,
                                       const LogBufSelection& selection);
std::string log_buffer_entry_line(const IcBufEntry& entry, InfoKind kind, uint8_t language);

std::vector<std::string> channel_display(uint32_t channel, uint8_t language);
std::vector<std::string> log_buffer_header(uint32_t terminal);
std::vector<std::string> log_buffer_summary(bool level_given, uint32_t level);
std::vector<std::string> trap_buffer_display(bool size_given, uint32_t size, uint8_t language);
std::vector<std::string> info_center_display(uint8_t language);
std::string info_counts_line(uint8_t language);  // after a whole "display info-center"
std::vector<std::string> statistics_display(uint32_t terminal);
std::vector<std::string> module_debugging_display(uint32_t module_id);

// One channel, as the texts of channel_display: kExecGoOn, or the failed write's result.
uint32_t IC_DisplayChannel(uint32_t terminal, uint32_t channel, uint8_t language);
void IC_DisplayChannels(uint32_t terminal, bool one, uint32_t channel);
void IC_DisplayLogBuf(uint32_t terminal, const LogBufSelection& selection, uint32_t filter_kind,
                      const std::string& filter_text);
uint32_t IC_DisplayLogBufPaged(uint32_t terminal, bool size_given, uint32_t size);
void IC_DisplayLogBufSummary(uint32_t terminal, bool level_given, uint32_t level);
void IC_DisplayTrapBuf(uint32_t terminal, bool size_given, uint32_t size);
void IC_DisplayInfoCenter(uint32_t terminal);
void IC_DisplayStatistics(uint32_t terminal);
// The module-level display of one module, or of all for 0: the first failed write's result, or 0.
uint32_t IC_DisplayModuleDebugging(uint32_t terminal, uint32_t module_id);

// --- Log hosts ---

// The first three minutes after start, during which every host is sent two restart lines before
// its first item.
inline constexpr uint32_t kIcRestartPeriodMs = 180000;
inline constexpr uint32_t kIcRestartLinePauseMs = 10;
inline constexpr uint16_t kSyslogPort = 514;

// Sends the item to every host whose channel lets it through, one datagram each, from the
// calling task.
void IC_SendToLogHosts(uint32_t info_id, const char* module_name, uint32_t slot, uint8_t level,
                       const char* mnemonic, const char* chinese_text, const char* english_text);
// Every CR that an LF follows becomes a blank.
void IC_LogHostFixLineEnds(std::string& text);
// The number of restart lines that reached a host a second time.
uint32_t log_host_restarts_sent();

// --- Terminals ---

struct TerminalItem {
  uint32_t info_id;
  const char* module_name;
  uint32_t slot;
  uint8_t level;
  const char* mnemonic;
  const char* chinese_text;
  const char* english_text;
};

// The line that the terminal of that record gets for the item now, or none when it does not
// want it.
std::optional<std::string> terminal_line(const IcTermRecord& record, const TerminalItem& item);

// Writes the item to every terminal whose switches and channel want it.
void IC_OutputToTerminals(uint32_t info_id, const char* module_name, uint32_t slot, uint8_t level,
                          const char* mnemonic, const char* chinese_text, const char* english_text);

// The operator's switches of a terminal, each of which tells the terminal its new state: 0, or
// kIcTerminalUnknown.
uint32_t IC_SetTermMonitor(uint32_t terminal, uint16_t value);
uint32_t IC_SetTermDebugging(uint32_t terminal, uint16_t value);
uint32_t IC_SetTermTrapping(uint32_t terminal, uint16_t value);
uint32_t IC_SetTermLogging(uint32_t terminal, uint16_t value);
uint32_t IC_SetTermHiddenInfo(uint32_t terminal, uint16_t value);

// The text of the terminal's set.
const char* ic_text(uint32_t terminal, size_t index);

}  // namespace yrn
