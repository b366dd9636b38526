// The user-interface module's dispatch, its range names and range walk, and the report of lines
// without hardware. Runs in the task of the terminal that typed the command; the walk reads the
// line records without further locking, as the configuring handlers own their settings.

#include "console/user_interface/ranges.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "console/cli/command_handler.h"
#include "console/cli/command_message.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/terminal/text_tables.h"
#include "console/user_interface/access_settings.h"
#include "console/user_interface/config_text.h"
#include "console/user_interface/displays.h"
#include "console/user_interface/pending_config.h"
#include "console/user_interface/terminal_commands.h"
#include "console/user_interface/terminal_settings.h"
#include "console/user_interface/view_entry.h"
#include "console/vty/line_types.h"
#include "os/kernel/assert.h"
#include "os/kernel/semaphores.h"

namespace yrn {

constinit std::atomic<uint32_t> g_ulLineDebug{0};

namespace {

thread_local constinit uint32_t t_line_cfg_depth = 0;

constexpr uint32_t kUnknownCommand = 5;
constexpr uint32_t kOidDebuggingUndo = 0x1401801;

struct CommandRow {
  uint32_t number;
  CfgMsgHandler handler;
};

// The command number is bits 8-15 of the last OID of block 0.
constexpr CommandRow kCommands[] = {
    {1, LINE_CfgUserInterface},
    {2, LINE_CfgAuthMode},
    {3, LINE_CfgPassword},
    {4, LINE_CfgShell},
    {7, LINE_CfgPrivilege},
    {20, LINE_CfgAutoExecute},
    {21, LINE_CfgLockable},
    {24, LINE_CfgDebugging},
    {40, LINE_CfgProtocolInbound},
    {48, LINE_CfgMaxVty},
    {5, LINE_CfgIdleTimeout},
    {6, LINE_CfgHistorySize},
    {8, LINE_CfgSpeed},
    {9, LINE_CfgFlowControl},
    {16, LINE_CfgParity},
    {17, LINE_CfgStopbits},
    {18, LINE_CfgDatabits},
    {19, LINE_CfgScreenLength},
    {41, LINE_CfgRedirect},
    {22, LINE_CfgDisplayUsers},
    {23, LINE_CfgDisplayUserInterface},
    {37, LINE_CfgDisplayHistoryCommand},
    {39, LINE_CfgDisplayHistory},
    {25, LINE_CfgFreeUserInterface},
    {32, LINE_CfgSend},
    {33, LINE_CfgLock},
};

constexpr std::string_view kSeparators = " \t\r\n-";
constexpr std::string_view kLeadingBlanks = " \t\r\n";

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = text.find_first_not_of(kSeparators);
  while (at != std::string_view::npos) {
    const size_t end = text.find_first_of(kSeparators, at);
    words.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    at = end == std::string_view::npos ? end : text.find_first_not_of(kSeparators, end);
  }
  return words;
}

// An unsigned decimal word in 32 bits, whole.
bool read_decimal(std::string_view word, uint32_t& value) {
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  return error == std::errc{} && stop == end;
}

bool split(std::string_view word, std::string& name, uint32_t& number) {
  return LINE_SplitTypeNumber(std::string(word).c_str(), name, number) == 0;
}

// "%u  " for a run of one line, else "%u-%u  ".
std::string run_text(uint32_t start, uint32_t end) {
  std::string text = std::to_string(start);
  if (start < end) text.append("-").append(std::to_string(end));
  return text.append("  ");
}

bool is_absent(const Line& line) { return line.ulPresent == 0; }

bool outside_table(uint32_t first, uint32_t last) {
  return first > kLineCount || (last > kLineCount && last != kLineOneLine) || first > last;
}

std::string busy_text(uint32_t terminal, uint32_t index) {
  std::array<char, 200> english{};
  std::array<char, 200> chinese{};
  std::snprintf(english.data(), english.size(),
                "\r\nThe length value of line %u can't be set now, please try later.\r\n", index);
  std::snprintf(chinese.data(), chinese.size(), "\r\n线路%u的长度值现在不能设置，请稍后再试。\r\n",
                index);
  return CLI_InLanguage(terminal, english.data(), chinese.data());
}

// The absolute index of each number of the range, in order, up to the end of the table: the
// indices rise with the numbers, so nothing lies beyond the first one outside it.
template <typename Visit>
void walk_range(uint32_t type, uint32_t first, uint32_t last, Visit&& visit) {
  for (uint64_t n = first; n <= last; ++n) {
    const auto number = static_cast<uint32_t>(n);
    const uint32_t index = type == kLineAbsolute ? number : LINE_GetAbsIndex(type, number);
    if (index >= kLineCount) return;
    if (!visit(index)) return;
  }
}

}  // namespace

uint32_t LINE_CfgMsgProc(CfgMsg* request, CfgMsg*& reply) {
  const uint32_t number = (CFG_GetLastParaOID(request) >> 8) & 0xFF;
  for (const CommandRow& row : kCommands) {
    if (row.number == number) return row.handler(request, reply);
  }
  CFG_SetMsgError(request, kUnknownCommand, kCfgWholeRequest);
  reply = request;
  return 0;
}

uint32_t LINE_ParseRangeName(std::string_view name, LineRange& range) {
  const size_t start = name.find_first_not_of(kLeadingBlanks);
  if (start == std::string_view::npos) return 1;
  const std::vector<std::string_view> words = words_of(name.substr(start));
  if (words.empty()) return 1;
  std::string type_name;
  uint32_t number = 0;
  if (words.size() == 1) {
    if (!split(words[0], type_name, number)) return 1;
    range = {kLineAbsolute, number, number};
    return 0;
  }
  if (!split(words[1], type_name, number)) return 1;
  if (const LineTypeRecord* type = LINE_FindType(type_name.c_str()); type != nullptr) {
    range = {type->ulKind, number, number};
    if (words.size() == 3 && !read_decimal(words[2], range.ulLastNumber)) return 1;
    return 0;
  }
  uint32_t last = 0;
  if (!split(words[0], type_name, number) || !read_decimal(words[1], last)) return 1;
  range = {kLineAbsolute, number, last};
  return 0;
}

uint32_t LINE_CheckLineType(uint32_t type) { return type < kLineTypes ? 0 : kLineBadType; }

uint32_t LINE_GetAbsIndex(uint32_t type, uint32_t number) {
  if (LINE_CheckLineType(type) != 0) return kLineBadIndex;
  uint32_t index = number;
  for (uint32_t below = 0; below < type; ++below) index += g_astLineType[below].count;
  return type == kLineTty ? index - 1 : index;
}

void LINE_ForEachInRange(uint32_t type, uint32_t first, uint32_t last, uint32_t terminal,
                         LineSetter setter, const void* value) {
  bool busy = false;
  walk_range(type, first, last, [&](uint32_t index) {
    // What is typed for a returning port applies after its saved settings, never under them.
    if (terminal != kCfgFileTerminal && LINE_IsRecovering(index)) {
      EXEC_OutText(terminal, &g_astExecSessionMsg[kRowRecovering]);
      busy = true;
      return false;
    }
    if (CLI_IsNotBatchRun(index) != 0) return true;
    EXEC_OutString(terminal, busy_text(terminal, index));
    busy = true;
    return false;
  });
  if (busy) return;
  walk_range(type, first, last,
             [&](uint32_t index) { return setter(index, terminal, value) != kLineWalkStop; });
}

Line* LINE_LineToSet(uint32_t index, uint32_t terminal, uint32_t& answer) {
  Line* line = LINE_GetLine(index);
  answer = line == nullptr ? kLineWalkStop : kLineWalkOn;
  if (line == nullptr || line->ulPresent != 0) return line;
  if (terminal == kCfgFileTerminal && !LINE_RecoveryLeft(index)) {
    VOS_Assert_X(LINE_AppendPending(line, LINE_PendingCmd()) == 0);
  }
  return nullptr;
}

void LINE_TraceSetter(uint32_t terminal, const std::string& english, const std::string& chinese) {
  if (g_ulLineDebug.load() != 1) return;
  EXEC_OutString(terminal, CLI_InLanguage(terminal, english, chinese));
}

LineCfgLock::LineCfgLock() : held_(VOS_Sm_P(g_ulLineCfgSem, kVosWait) == 0) {
  if (VOS_Assert_X(held_)) ++t_line_cfg_depth;
}

LineCfgLock::~LineCfgLock() {
  if (!held_) return;
  --t_line_cfg_depth;
  VOS_Sm_V(g_ulLineCfgSem);
  if (t_line_cfg_depth == 0) LINE_PostRecoveries();
}

bool line_cfg_lock_held_here() { return t_line_cfg_depth != 0; }

uint32_t LINE_CountAbsentLines(uint32_t first, uint32_t last) {
  if (outside_table(first, last)) return 1;
  if (last == kLineOneLine) {
    const Line* line = LINE_GetLine(first);
    return line == nullptr || is_absent(*line) ? 1 : 0;
  }
  uint32_t absent = 0;
  for (uint32_t index = first; index <= last; ++index) {
    const Line* line = LINE_GetLine(index);
    if (line == nullptr) return 1;
    if (is_absent(*line)) ++absent;
  }
  return absent;
}

uint32_t LINE_ListAbsentLines(uint32_t first, uint32_t last, std::string& text) {
  if (outside_table(first, last)) return 1;
  if (last == kLineOneLine) {
    const Line* line = LINE_GetLine(first);
    if (line == nullptr) return 1;
    if (is_absent(*line)) text.append(" ").append(std::to_string(first));
    return 0;
  }
  // False when the run would bring the text to the limit: the list ends there.
  const auto close_run = [&text](uint32_t start, uint32_t end) {
    const std::string run = run_text(start, end);
    if (text.size() + run.size() >= kLineAbsentTextSize) return false;
    text += run;
    return true;
  };
  bool open = false;
  uint32_t run_start = 0;
  for (uint32_t index = first; index <= last; ++index) {
    const Line* line = LINE_GetLine(index);
    if (line == nullptr) return 1;
    if (is_absent(*line)) {
      if (!open) run_start = line->ulLineIndex;
      open = true;
    } else if (open) {
      if (!close_run(run_start, line->ulLineIndex - 1)) return 0;
      open = false;
    }
  }
  if (open) close_run(run_start, last);
  return 0;
}

uint32_t LINE_ReportAbsentLines(uint32_t terminal, uint32_t first, uint32_t last) {
  // Read under the semaphore that hot insertion and removal hold, written outside it.
  std::string lines;
  uint32_t listed = 0;
  {
    const LineCfgLock lock;
    if (LINE_CountAbsentLines(first, last) == 0) return 0;
    listed = LINE_ListAbsentLines(first, last, lines);
  }
  if (listed == 0) {
    std::string report =
        CLI_InLanguage(terminal, "\r\n No physical hardware support for UI(s):\r\n",
                       "\r\n 以下用户界面没有物理硬件支持：\r\n");
    EXEC_OutString(terminal, report.append(lines));
  } else {
    EXEC_OutString(terminal,
                   CLI_InLanguage(terminal, "\r\n No physical hardware support for some UI(s)\r\n",
                                  "\r\n 部分用户界面没有物理硬件支持\r\n"));
  }
  return 1;
}

uint32_t LINE_CfgDebugging(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    records.report_strays({kOidDebuggingUndo});
    if (const std::optional<uint32_t> at = records.find(kOidDebuggingUndo)) {
      g_ulLineDebug = records.value_at(*at) == 0 ? 1 : 0;
    }
    return 0U;
  });
}

}  // namespace yrn
