// The information center's displays: channels, the log and trap buffers, "display info-center",
// the statistics and the module-level debugging display. Each is made under the locks of what it
// shows and written without them, so that an operator at a More prompt holds up no task that adds.
// Runs in the task of the terminal that asked.

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/numbers.h"
#include "console/info_center/info_center.h"
#include "console/info_center/texts.h"
#include "console/interface/info_center_interfaces.h"
#include "console/terminal/output.h"
#include "console/terminal/paging.h"
#include "console/terminal/session_access.h"
#include "console/terminal/text_tables.h"
#include "log/channels.h"
#include "log/debug_switches.h"
#include "log/info_center.h"
#include "log/info_outputs.h"
#include "log/info_task.h"
#include "log/log_hosts.h"
#include "log/terminal_records.h"

namespace yrn {
namespace {

using Texts = std::vector<std::string>;

// The formats of both languages, and those of the terminal's text set, are chosen at run time;
// every call gives the arguments of both twins.
std::string format_runtime(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
#pragma GCC diagnostic pop
  va_end(again);
  va_end(arguments);
  return text;
}

constexpr std::array<const char*, 8> kSummaryLevels = {"emergency",     "alert",    "critical",
                                                       "error",         "warning",  "notification",
                                                       "informational", "debugging"};

const char* state_word(const IcKindMask& kind) { return kind.state == kIcStateOn ? "Y" : "N"; }

const char* level_word(uint8_t level) {
  const char* name = IC_GetLevelName(level);
  return name != nullptr ? name : "";
}

std::string mask_line(const IcMask& mask) {
  // A module that is no longer registered shows without name, never as the default.
  std::string name;
  if (mask.module_id == kIcDefaultMaskId) {
    name = "default";
  } else if (IC_ModuleIdToName(mask.module_id, name) != 0) {
    name.clear();
  }
  const auto& [log, trap, debug] = mask.kinds;
  return format_text("\r\n%-8x %-8s %-6s %-13s %-6s %-13s %-6s %-13s", mask.module_id, name.c_str(),
                     state_word(log), level_word(log.level), state_word(trap),
                     level_word(trap.level), state_word(debug), level_word(debug.level));
}

constexpr Twin kChannelHeader = {"\r\nchannel number:%d, channel name:%s\r\n",
                                 "\r\n通道号:%d, 通道名:%s\r\n"};

// Writes each text until one fails: kExecGoOn, or the failing result.
uint32_t write_to_log(uint32_t terminal, const Texts& texts) {
  for (const std::string& text : texts) {
    const uint32_t result = EXEC_OutStringToLog(terminal, text);
    if (result != 0) return result;
  }
  return kExecGoOn;
}

uint32_t write_more(uint32_t terminal, const Texts& texts, uint32_t& lines,
                    uint32_t& screen_length) {
  for (const std::string& text : texts) {
    const uint32_t result = EXEC_OutStringMore(terminal, text, lines, screen_length);
    if (result != kExecGoOn) return result;
  }
  return kExecGoOn;
}

uint32_t write_more(uint32_t terminal, const Texts& texts) {
  uint32_t lines = kExecNewDisplay;
  uint32_t screen_length = EXEC_GetScreenLength(terminal);
  return write_more(terminal, texts, lines, screen_length);
}

// The paragraphs of "display info-center": IC_LogBufSummaryLine's and IC_TrapBufSummaryLine's.
std::string buffer_paragraph(const IcBufferState& state, uint8_t language, bool trap) {
  const Twin enabled = {"\tenabled,", "\t使能,"};
  const Twin disabled = {"\tdisabled,", "\t禁止,"};
  const Twin log_body = {
      "max buffer size %u, current buffer size %u,\r\ncurrent messages %u, channel number : %u, "
      "channel name : %s\r\ndropped messages %u, overwritten messages %u \r\n",
      "最大缓冲区大小 %u, 当前缓冲区大小 %u,\r\n当前信息数 %u, 通道号 : %u, 通道名 : "
      "%s\r\n丢弃的信息数 %u, 覆盖的信息数 %u \r\n"};
  const Twin trap_body = {
      "max buffer size %u, current buffer size %u,\r\ncurrent messages %u, channel number:%u, "
      "channel name:%s\r\ndropped messages %u, overwritten messages %u \r\n",
      "最大缓冲区大小 %u, 当前缓冲区大小 %u,\r\n当前信息数 %u, 通道号:%u, "
      "通道名:%s\r\n丢弃的信息数 %u, 覆盖的信息数 %u \r\n"};
  std::string text = (state.enabled ? enabled : disabled).in(language);
  text +=
      format_runtime((trap ? trap_body : log_body).in(language), state.maximum_size,
                     state.actual_size, state.current, state.channel,
                     IC_ChannelNoToName(state.channel).c_str(), state.dropped, state.overwritten);
  return text;
}

std::vector<IcBufEntry> copy_entries(bool trap) {
  std::vector<IcBufEntry> entries;
  auto keep = [&](const IcBufEntry& entry) {
    entries.push_back(entry);
    return true;
  };
  trap ? walk_trap_buffer(keep) : walk_log_buffer(keep);
  return entries;
}

Texts IC_LogHostShowLines(uint8_t language) {
  const Twin host = {
      "\t%s, channel number %u, channel name %s,\r\n\t\t\t\t\tlanguage %s , host facility "
      "local%u\r\n",
      "\t%s, 通道号 %u, 通道名 %s,\r\n\t\t\t\t\t语言 %s , 主机设施 local%u\r\n"};
  Texts texts;
  const std::string source = IC_GetLogHostSource();
  if (!source.empty()) {
    const Twin source_line = {"\tthe interface name of the source address:%s\r\n",
                              "\t源地址的接口名:%s\r\n"};
    texts.push_back(format_runtime(source_line.in(language), source.c_str()));
  }
  for (const IcLogHost& record : log_hosts()) {
    if (!record.in_use) continue;
    texts.push_back(format_runtime(host.in(language), VOS_IpAddrToStr(record.address).c_str(),
                                   record.channel, IC_ChannelNoToName(record.channel).c_str(),
                                   record.language == kIcChinese ? "chinese" : "english",
                                   (record.facility - 128) / 8));
  }
  return texts;
}

Texts IC_DisplayOutputs(uint8_t language) {
  const Twin line = {"%s:\r\n\tchannel number : %u, channel name : %s, language : %s \r\n",
                     "%s:\r\n\t通道号 : %u, 通道名 : %s, 语言 : %s \r\n"};
  Texts texts;
  for (const IcOutput& output : registered_outputs()) {
    const uint32_t own = output.language != nullptr ? output.language() : 0;
    const char* word = own == kIcChinese ? "chinese" : own == kIcEnglish ? "english" : "other";
    texts.push_back(format_runtime(line.in(language), output.name.c_str(), output.channel,
                                   IC_ChannelNoToName(output.channel).c_str(), word));
  }
  return texts;
}

}  // namespace

uint8_t ic_terminal_language(uint32_t terminal) {
  const std::optional<IcTermRecord> record = IC_GetTerminal(terminal);
  return record && record->language == kIcChinese ? kIcChinese : kIcEnglish;
}

const char* ic_text(uint32_t terminal, size_t index) {
  return EXEC_GetTextTables(terminal)[kExecInfoTexts][index];
}

// --- Channels ---

std::vector<std::string> channel_display(uint32_t channel, uint8_t language) {
  Texts texts;
  texts.push_back(
      format_runtime(kChannelHeader.in(language), channel, IC_ChannelNoToName(channel).c_str()));
  texts.push_back(format_text("%-8s %-8s %-6s %-13s %-6s %-13s %-6s %-13s", "MODU_ID", "NAME",
                              "ENABLE", "LOG_LEVEL", "ENABLE", "TRAP_LEVEL", "ENABLE",
                              "DEBUG_LEVEL"));
  for (const IcMask& mask : channel_masks(channel)) texts.push_back(mask_line(mask));
  return texts;
}

uint32_t IC_DisplayChannel(uint32_t terminal, uint32_t channel, uint8_t language) {
  return write_to_log(terminal, channel_display(channel, language));
}

void IC_DisplayChannels(uint32_t terminal, bool one, uint32_t channel) {
  const uint8_t language = ic_terminal_language(terminal);
  for (uint32_t number = one ? channel : 0; number < (one ? channel + 1 : kIcChannels); ++number) {
    if (IC_DisplayChannel(terminal, number, language) != kExecGoOn) return;
  }
}

// --- Log buffer ---

std::vector<IcBufEntry> chosen_entries(const std::vector<IcBufEntry>& entries,
                                       const LogBufSelection& selection) {
  auto matches = [&](const IcBufEntry& entry) {
    return (!selection.slot_given || entry.slot == selection.slot) &&
           (!selection.level_given || entry.level == selection.level);
  };
  std::vector<IcBufEntry> matching;
  std::ranges::copy_if(entries, std::back_inserter(matching), matches);
  const size_t size = selection.size_given ? selection.size : matching.size();
  const size_t skipped = matching.size() - std::min(matching.size(), size);
  matching.erase(matching.begin(), matching.begin() + static_cast<ptrdiff_t>(skipped));
  return matching;
}

std::string log_buffer_entry_line(const IcBufEntry& entry, InfoKind kind, uint8_t language) {
  const InfoLine line{.kind = kind,
                      .stamp = entry.stamp,
                      .module_name = entry.module_name.data(),
                      .level = entry.level,
                      .mnemonic = entry.mnemonic,
                      .slot = entry.slot,
                      .text = language == kIcChinese ? entry.chinese : entry.english};
  // The buffers' own kinds give the marker and the form, whatever the item's id says.
  return format_info_line(line, timestamp_form(kind), language);
}

std::vector<std::string> log_buffer_header(uint32_t terminal) {
  const std::span<const char* const> texts = EXEC_GetTextTables(terminal)[kExecInfoTexts];
  if (texts.empty()) return {};
  const IcBufferState state = log_buffer_state();
  return {texts[kIcTextLogBufHeader],
          texts[state.enabled ? kIcTextBufEnabled : kIcTextBufDisabled],
          format_runtime(texts[kIcTextMaxSize], state.maximum_size),
          format_runtime(texts[kIcTextActualSize], state.actual_size),
          format_runtime(texts[kIcTextChannel], state.channel,
                         IC_ChannelNoToName(state.channel).c_str()),
          format_runtime(texts[kIcTextDropped], state.dropped),
          format_runtime(texts[kIcTextOverwritten], state.overwritten),
          format_runtime(texts[kIcTextCurrent], state.current)};
}

void IC_DisplayLogBuf(uint32_t terminal, const LogBufSelection& selection, uint32_t filter_kind,
                      const std::string& filter_text) {
  const Texts header = log_buffer_header(terminal);
  if (header.empty() || write_to_log(terminal, header) != kExecGoOn) return;
  const uint8_t language = ic_terminal_language(terminal);
  uint32_t screen_length = EXEC_GetScreenLength(terminal);
  uint32_t kind = filter_kind;
  std::array<char, kExecMoreTextSize> more_text{};
  uint32_t more_kind = 0;
  for (const IcBufEntry& entry : chosen_entries(copy_entries(false), selection)) {
    const std::string line = log_buffer_entry_line(entry, InfoKind::kLog, language);
    if (EXEC_OutStringFilter(terminal, line, screen_length, filter_text, kind, more_text, more_kind,
                             "") != kExecGoOn) {
      return;
    }
  }
}

uint32_t IC_DisplayLogBufPaged(uint32_t terminal, bool size_given, uint32_t size) {
  const uint8_t language = ic_terminal_language(terminal);
  const IcBufferState state = log_buffer_state();
  const Twin header = {"\r\nLogging Buffer Configuration and contents:\r\n",
                       "\r\n日志缓冲区的配置和内容:\r\n"};
  Texts texts = {header.in(language)};
  // The paragraph of "display info-center" without its leading tab carries the same figures.
  const Twin lines[] = {
      {"allowed max buffer size : %u\r\n", "允许的最大缓冲区大小 : %u\r\n"},
      {"actual buffer size : %u\r\n", "实际缓冲区大小 : %u\r\n"},
      {"channel number : %u , channel name : %s\r\n", "通道号 : %u , 通道名 : %s\r\n"},
      {"dropped messages : %u\r\n", "丢弃的信息数 : %u\r\n"},
      {"overwritten messages : %u\r\n", "覆盖的信息数 : %u\r\n"},
      {"current messages : %u\r\n", "当前的信息数 : %u\r\n"},
  };
  texts.emplace_back(state.enabled ? Twin{"enabled\r\n", "使能\r\n"}.in(language)
                                   : Twin{"disabled\r\n", "禁止\r\n"}.in(language));
  texts.push_back(format_runtime(lines[0].in(language), state.maximum_size));
  texts.push_back(format_runtime(lines[1].in(language), state.actual_size));
  texts.push_back(format_runtime(lines[2].in(language), state.channel,
                                 IC_ChannelNoToName(state.channel).c_str()));
  texts.push_back(format_runtime(lines[3].in(language), state.dropped));
  texts.push_back(format_runtime(lines[4].in(language), state.overwritten));
  texts.push_back(format_runtime(lines[5].in(language), state.current));
  for (const IcBufEntry& entry :
       chosen_entries(copy_entries(false), {.size_given = size_given, .size = size})) {
    texts.push_back(log_buffer_entry_line(entry, InfoKind::kLog, language));
  }
  return write_more(terminal, texts);
}

std::vector<std::string> log_buffer_summary(bool level_given, uint32_t level) {
  std::array<uint32_t, 8> counts{};
  for (const IcBufEntry& entry : copy_entries(false)) {
    if (entry.level >= 1 && entry.level <= counts.size()) ++counts[entry.level - 1];
  }
  if (level_given && level >= 1 && level <= counts.size()) {
    return {format_text("\r\n   %s\r\n", kSummaryLevels[level - 1]),
            format_text("%6u", counts[level - 1])};
  }
  std::string all;
  for (const uint32_t count : counts) all += format_text("%6u", count);
  return {format_text("\r\n%6s%6s%6s%6s%6s%6s%6s%6s\r\n", "EMERG", "ALERT", "CRIT", "ERROR", "WARN",
                      "NOTIF", "INFO", "DEBUG"),
          all};
}

void IC_DisplayLogBufSummary(uint32_t terminal, bool level_given, uint32_t level) {
  write_more(terminal, log_buffer_summary(level_given, level));
}

// --- Trap buffer ---

std::vector<std::string> trap_buffer_display(bool size_given, uint32_t size, uint8_t language) {
  const IcBufferState state = trap_buffer_state();
  const Twin lines[] = {
      {"\r\nTrapping Buffer Configuration and contents:\r\n", "\r\n告警缓冲区的配置和内容:\r\n"},
      {"enabled\r\n", "使能\r\n"},
      {"disabled\r\n", "禁止\r\n"},
      {"allowed max buffer size : %u\r\n", "允许的最大缓冲区大小 : %u\r\n"},
      {"actual buffer size : %u\r\n", "实际缓冲区大小 : %u\r\n"},
      {"channel number : %u , channel name : %s\r\n", "通道号 : %u , 通道名 : %s\r\n"},
      {"dropped messages : %u\r\n", "丢弃的信息数 : %u\r\n"},
      {"overwritten messages : %u\r\n", "覆盖的信息数 : %u\r\n"},
      {"current messages : %u\r\n", "当前的信息数 : %u\r\n"},
  };
  Texts texts = {lines[0].in(language),
                 lines[state.enabled ? 1 : 2].in(language),
                 format_runtime(lines[3].in(language), state.maximum_size),
                 format_runtime(lines[4].in(language), state.actual_size),
                 format_runtime(lines[5].in(language), state.channel,
                                IC_ChannelNoToName(state.channel).c_str()),
                 format_runtime(lines[6].in(language), state.dropped),
                 format_runtime(lines[7].in(language), state.overwritten),
                 format_runtime(lines[8].in(language), state.current)};
  for (const IcBufEntry& entry :
       chosen_entries(copy_entries(true), {.size_given = size_given, .size = size})) {
    texts.push_back(log_buffer_entry_line(entry, InfoKind::kTrap, language));
  }
  return texts;
}

void IC_DisplayTrapBuf(uint32_t terminal, bool size_given, uint32_t size) {
  write_more(terminal, trap_buffer_display(size_given, size, ic_terminal_language(terminal)));
}

// --- display info-center ---

std::vector<std::string> info_center_display(uint8_t language) {
  const Twin channel = {"\tchannel number : %u, channel name : %s \r\n",
                        "\t通道号 : %u, 通道名 : %s \r\n"};
  Texts texts;
  texts.emplace_back(
      info_center_enabled()
          ? Twin{"\r\nInformation Center:enabled\r\n", "\r\n信息中心:使能\r\n"}.in(language)
          : Twin{"\r\nInformation Center:disabled\r\n", "\r\n信息中心:禁止\r\n"}.in(language));
  texts.emplace_back(Twin{"Log host:\r\n", "日志主机:\r\n"}.in(language));
  std::ranges::move(IC_LogHostShowLines(language), std::back_inserter(texts));
  texts.emplace_back(Twin{"Console:\r\n", "控制台:\r\n"}.in(language));
  texts.push_back(format_runtime(channel.in(language), console_channel(),
                                 IC_ChannelNoToName(console_channel()).c_str()));
  texts.emplace_back(Twin{"Monitor:\r\n", "监视终端:\r\n"}.in(language));
  texts.push_back(format_runtime(channel.in(language), monitor_channel(),
                                 IC_ChannelNoToName(monitor_channel()).c_str()));
  texts.emplace_back(Twin{"Log buffer:\r\n", "日志缓冲区:\r\n"}.in(language));
  texts.push_back(buffer_paragraph(log_buffer_state(), language, false));
  texts.emplace_back(Twin{"Trap buffer:\r\n", "告警缓冲区:\r\n"}.in(language));
  texts.push_back(buffer_paragraph(trap_buffer_state(), language, true));
  std::ranges::move(IC_DisplayOutputs(language), std::back_inserter(texts));
  texts.emplace_back(
      Twin{"Information timestamp setting:\r\n", "信息时间戳设置:\r\n"}.in(language));
  // The forms keep the words that the timestamp command takes.
  const Twin stamps = {"\tlog - %s, trap - %s, debug - %s\r\n ",
                       "\t日志 - %s, 告警 - %s, 调试 - %s\r\n "};
  texts.push_back(format_runtime(stamps.in(language),
                                 timestamp_form_name(timestamp_form(InfoKind::kLog)),
                                 timestamp_form_name(timestamp_form(InfoKind::kTrap)),
                                 timestamp_form_name(timestamp_form(InfoKind::kDebug))));
  return texts;
}

std::string info_counts_line(uint8_t language) {
  const Twin line = {"\r\n Sent messages = %u, Received messages = %u \r\n",
                     "\r\n 发送的信息数 = %u, 接收的信息数 = %u \r\n"};
  const InfoCounts counts = info_counts();
  return format_runtime(line.in(language), counts.sent, counts.received);
}

void IC_DisplayInfoCenter(uint32_t terminal) {
  const uint8_t language = ic_terminal_language(terminal);
  if (write_more(terminal, info_center_display(language)) != kExecGoOn) return;
  EXEC_OutString(terminal, info_counts_line(language));
}

// --- Statistics ---

std::vector<std::string> statistics_display(uint32_t terminal) {
  const bool chinese = EXEC_GetLanguage(terminal) == kExecChinese;
  const Twin header = {"\r\nInformation statistics data:\r\n%-10s %-12s %-10s %-11s %-12s",
                       "\r\n信息统计数据:\r\n%-10s %-12s %-10s %-11s %-12s"};
  Texts texts;
  if (chinese) {
    texts.push_back(format_runtime(header.in(kIcChinese), exec_gbk_text("模块号"),
                                   exec_gbk_text("模块名"), exec_gbk_text("日志数"),
                                   exec_gbk_text("告警数"), exec_gbk_text("调试数")));
  } else {
    texts.push_back(format_runtime(header.english, "ModuleID", "ModuleName", "LogNumber",
                                   "TrapNumber", "DebugNumber"));
  }
  for (const InfoModule& module : info_modules()) {
    const auto& [log, trap, debug] = module.processed;
    texts.push_back(format_text("\r\n%-10x %-12s %-10u %-11u %-12u", module.id, module.name.data(),
                                log, trap, debug));
  }
  return texts;
}

void IC_DisplayStatistics(uint32_t terminal) {
  write_to_log(terminal, statistics_display(terminal));
}

// --- Debugging ---

std::vector<std::string> module_debugging_display(uint32_t module_id) {
  Texts texts;
  for (const IcDebugSwitch& record : debug_switches()) {
    if (module_id != 0 && record.module_id != module_id) continue;
    std::string text;
    uintptr_t continuation = 0;
    record.display(text, 1024, 0, continuation, 0);
    if (!text.empty()) texts.push_back(std::move(text));
    if (record.module_id == module_id) break;
  }
  return texts;
}

uint32_t IC_DisplayModuleDebugging(uint32_t terminal, uint32_t module_id) {
  return write_to_log(terminal, module_debugging_display(module_id));
}

}  // namespace yrn
