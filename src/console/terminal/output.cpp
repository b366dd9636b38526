// Writing to a terminal. A text goes out through the line's transmit operation in chunks of at
// most 1000 bytes; the editor's echo is gathered in the session's output buffer and flushed once
// per key. The progress timer runs in the SOCK task and keeps its rows under a mutex of its own,
// taken inside none other and held across no output. No caller may hold the global section: debug
// builds count those that do.

#include "console/terminal/output.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "console/config_file/arriving_ports.h"
#include "console/telnet/driver.h"
#include "console/terminal/session.h"
#include "console/terminal/session_access.h"
#include "os/debug_log.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"
#include "os/kernel/tasks.h"
#include "os/kernel/timers.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr uint32_t kTtyTries = 10;
constexpr uint32_t kRetryPauseMs = 50;
constexpr uint32_t kDotPeriodMs = 500;
constexpr size_t kDotTextSize = 12;
constexpr uint32_t kBackspacedMax = 11;
constexpr uint32_t kConsoleLine = 0;

// The line whose transmit a write uses: each send reads the operation and the driver anew and is
// counted in flight, so that a port's removal waits for it and no driver is used after it.
struct Transmitter {
  const Line* line = nullptr;

  explicit operator bool() const { return line != nullptr; }
  // A send may wait for the client: a line typed in a view then holds no arrival of its port.
  uint32_t send(const char* data, size_t length) const {
    const CfmTerminalWait away;
    return line_transmit(line->ulLineIndex, reinterpret_cast<const uint8_t*>(data),
                         static_cast<uint32_t>(length));
  }
};

// Null for a missing or absent line, or one without transmit.
Transmitter transmitter_of(uint32_t line) {
  const Line* record = LINE_GetLine(line);
  if (record == nullptr || line_setting(*record, &Line::ulPresent) == 0) return {};
  const std::lock_guard lock(console_mutex());
  return {record->stOps.pfTransmit != nullptr ? record : nullptr};
}

struct ExecDotRow {
  uint32_t line;
  char text[kDotTextSize];
};

struct DotTable {
  std::mutex mutex;
  std::vector<ExecDotRow> rows;
  SockTimer timer;
};

DotTable& dots() {
  static DotTable table;
  return table;
}

// The calling thread's held writes: the holds that it keeps and the texts that wait for them.
struct HeldWrites {
  uint32_t holds = 0;
  std::vector<std::pair<uint32_t, std::string>> texts;
};
thread_local HeldWrites t_held;

constinit std::atomic<uint32_t> g_spin{0};
constinit std::atomic<uint32_t> g_writes_in_section{0};

// A write may wait for its client as long as the line's idle limit, and if the writer held the
// global section, every task of the stack and the tunnel would wait with it. Debug builds count
// each write that is made inside the section and name its text in the debug log.
void check_outside_section(uint32_t line, std::string_view text) {
#ifndef NDEBUG
  if (global_section_depth() == 0) return;
  g_writes_in_section.fetch_add(1);
  constexpr size_t kShownMax = 60;
  const std::string shown(text.substr(0, kShownMax));
  VOS_OutPrintf("Terminal %u written inside the global section: %s\r\n", line, shown.c_str());
#else
  static_cast<void>(line);
  static_cast<void>(text);
#endif
}

bool is_self(const ExecSession& session) {
  TaskId self = kNoTask;
  return VOS_T_GetSelfID(self) == 0 && self == session.ulTaskId.load();
}

}  // namespace

uint32_t exec_writes_in_global_section() { return g_writes_in_section.load(); }

HeldTerminalWrites::HeldTerminalWrites() { ++t_held.holds; }

HeldTerminalWrites::~HeldTerminalWrites() {
  if (--t_held.holds != 0) return;
  std::vector<std::pair<uint32_t, std::string>> texts = std::move(t_held.texts);
  t_held.texts.clear();
  for (auto& [line, text] : texts) {
    EXEC_OutString(line, text);
    explicit_bzero(text.data(), text.size());  // a refusal may quote what was typed
  }
}

bool exec_terminal_writes_held() { return t_held.holds != 0; }

namespace {

uint32_t transmit_text(ExecSession& session, uint32_t line, std::string_view text, bool breakable,
                       bool own);

// The session's own line typed in an arriving port's view was refused while it waited for its
// terminal: the refusal is said once, the rest of its output is cut, and its task waits for the
// arrival to end so that what the line still does lands after the port's saved settings.
uint32_t cut_line_output(ExecSession& session, uint32_t line, CfmLineCut cut) {
  if (cut == CfmLineCut::kJustCut) {
    const char* text = EXEC_GetText(line, &g_astExecSessionMsg[kRowRecovering]);
    if (text != nullptr) transmit_text(session, line, text, false, false);
    cfm_wait_for_cutting_arrivals();
  }
  return kExecOutFailed;
}

uint32_t transmit_text(ExecSession& session, uint32_t line, std::string_view text, bool breakable,
                       bool own) {
  const Transmitter out = transmitter_of(line);
  if (!out) return kExecNoSession;
  const bool tty = out.line->ulLineType == kLineTty;
  uint32_t failures = 0;
  const auto cut = [own] { return own ? cfm_typed_line_cut() : CfmLineCut::kRuns; };
  for (size_t at = 0; at < text.size();) {
    if (const CfmLineCut now = cut(); now != CfmLineCut::kRuns) {
      return cut_line_output(session, line, now);
    }
    if (breakable && session.ulCtrlC.load() == 1) {
      session.ulCtrlC = 0;
      return kExecOutFailed;
    }
    const size_t length = std::min(kExecChunk, text.size() - at);
    const uint32_t result = out.send(text.data() + at, length);
    if (tty) {
      if (result != kLineSent) {
        if (++failures >= kTtyTries) return kExecOutFailed;
        VOS_T_Delay(kRetryPauseMs);
        continue;
      }
    } else if (result == kLineTransmitFailed) {
      return kExecOutFailed;
    } else if (result == kLineTransmitBusy) {
      VOS_OutPrintf("Transmit is busy!");
      return kExecOk;
    }
    at += length;
  }
  if (const CfmLineCut now = cut(); now != CfmLineCut::kRuns) {
    return cut_line_output(session, line, now);
  }
  return kExecOk;
}

}  // namespace

uint32_t EXEC_OutString(uint32_t line, std::string_view text) {
  if (text.empty()) return kExecOk;
  if (t_held.holds != 0) {
    t_held.texts.emplace_back(line, text);
    return kExecOk;
  }
  check_outside_section(line, text);
  const std::shared_ptr<ExecSession> session = line_session(line);
  if (!session) return kExecOk;
  const bool breakable = session->ulBreakCheck.exchange(0) == 1;
  const bool own = is_self(*session);
  if (!own && session->ulOwnerOutputOnly != 0) return kExecOk;
  return transmit_text(*session, line, text, breakable, own);
}

bool exec_typed_line_cut(uint32_t line) {
  const CfmLineCut cut = cfm_typed_line_cut();
  if (cut == CfmLineCut::kRuns) return false;
  if (const std::shared_ptr<ExecSession> session = line_session(line)) {
    cut_line_output(*session, line, cut);
  } else if (cut == CfmLineCut::kJustCut) {
    cfm_wait_for_cutting_arrivals();
  }
  return true;
}

uint32_t EXEC_OutStringToLog(uint32_t line, std::string_view text) {
  if (line_session(line)) {
    EXEC_OutString(line, text);
  } else {
    check_outside_section(line, text);
    debug_log_sink()(text);
  }
  return kExecOk;
}

uint32_t EXEC_FlushOutput(ExecSession& session) {
  if (session.ulOutLen == 0) return 1;
  check_outside_section(session.ulLineIndex, {session.szOutBuf, session.ulOutLen});
  const Transmitter out = transmitter_of(session.ulLineIndex);
  if (!out) {
    exec_discard_output(session);
    return 1;
  }
  if (out.line->ulLineType == kLineVty) {
    const uint32_t result = out.send(session.szOutBuf, session.ulOutLen);
    exec_discard_output(session);
    return result == kLineTransmitBusy ? 1 : 0;
  }
  for (uint32_t tries = 0; tries < kTtyTries; ++tries) {
    if (out.send(session.szOutBuf, session.ulOutLen) == kLineSent) break;
    VOS_T_Delay(kRetryPauseMs);
  }
  exec_discard_output(session);
  return 0;
}

void exec_discard_output(ExecSession& session) {
  // An echoed or redrawn command line may hold a password.
  explicit_bzero(session.szOutBuf, std::min<size_t>(session.ulOutLen, sizeof session.szOutBuf));
  session.szOutBuf[0] = '\0';
  session.ulOutLen = 0;
}

void exec_buffer_output(ExecSession& session, std::string_view text) {
  if (session.no_echo.load()) return;
  while (!text.empty()) {
    const size_t room = sizeof session.szOutBuf - 1 - session.ulOutLen;
    if (room == 0) {
      EXEC_FlushOutput(session);
      continue;
    }
    const size_t length = std::min(room, text.size());
    std::memcpy(session.szOutBuf + session.ulOutLen, text.data(), length);
    session.ulOutLen += static_cast<uint32_t>(length);
    session.szOutBuf[session.ulOutLen] = '\0';
    text.remove_prefix(length);
  }
}

uint32_t EXEC_OutStringToConsole(std::string_view text) {
  check_outside_section(kConsoleLine, text);
  const Line* console = LINE_GetLine(kConsoleLine);
  if (console == nullptr || line_setting(*console, &Line::ulPresent) == 0) return 1;
  const Transmitter out = transmitter_of(kConsoleLine);
  if (!out) return 0;
  return out.send(text.data(), text.size()) == kLineSent ? 0 : 1;
}

uint32_t EXEC_Transmit(uint32_t line, const uint8_t* data, uint32_t length) {
  if (length == 0) return 0;
  check_outside_section(line, {reinterpret_cast<const char*>(data), length});
  const Line* record = LINE_GetLine(line);
  if (record == nullptr || line_setting(*record, &Line::ulPresent) == 0) return 1;
  const Transmitter out = transmitter_of(line);
  if (!out) return 0;
  return out.send(reinterpret_cast<const char*>(data), length) == kLineTransmitBusy ? 1 : 0;
}

uint32_t EXEC_OutText(uint32_t line, const ExecMsgRow* row) {
  const char* text = EXEC_GetText(line, row);
  return text ? EXEC_OutString(line, text) : kExecOk;
}

uint32_t EXEC_OutTextToLog(uint32_t line, const ExecMsgRow* row, uint32_t /*ignored*/) {
  const char* text = EXEC_GetText(line, row);
  return text ? EXEC_OutStringToLog(line, text) : kExecOk;
}

uint32_t EXEC_OutTextMore(uint32_t line, const ExecMsgRow* row, uint32_t& lines,
                          uint32_t& screen_length) {
  const char* text = EXEC_GetText(line, row);
  return text ? EXEC_OutStringMore(line, text, lines, screen_length) : kExecOk;
}

uint32_t EXEC_OutTextFilter(uint32_t line, const ExecMsgRow* row, uint32_t& screen_length,
                            std::string_view pattern, uint32_t& filter_kind,
                            std::span<char, kExecMoreTextSize> more_text, uint32_t& more_kind,
                            std::string_view stop_text) {
  const char* text = EXEC_GetText(line, row);
  return text ? EXEC_OutStringFilter(line, text, screen_length, pattern, filter_kind, more_text,
                                     more_kind, stop_text)
              : kExecOk;
}

uint32_t EXEC_OutTextFilterRaw(uint32_t line, const ExecMsgRow* row, uint32_t& screen_length,
                               std::string_view pattern, uint32_t& filter_kind,
                               std::span<char, kExecMoreTextSize> more_text, uint32_t& more_kind) {
  const char* text = EXEC_GetText(line, row);
  return text ? EXEC_FilterOutput(line, text, screen_length, pattern, filter_kind, more_text,
                                  more_kind)
              : kExecOk;
}

uint32_t EXEC_OutTextToConsole(const ExecMsgRow* row) {
  const char* text = EXEC_GetText(kConsoleLine, row);
  return text ? EXEC_OutStringToConsole(text) : kExecOk;
}

void EXEC_DotStart(uint32_t line, uint32_t new_line, const char* text) {
  DotTable& table = dots();
  {
    const std::lock_guard lock(table.mutex);
    if (table.rows.size() >= kExecDotRows) return;
    if (std::any_of(table.rows.begin(), table.rows.end(),
                    [&](const ExecDotRow& row) { return row.line == line; })) {
      return;
    }
    ExecDotRow row{line, {}};
    const bool fits = text != nullptr && std::strlen(text) < kDotTextSize - 1;
    std::snprintf(row.text, sizeof row.text, "%s", fits ? text : ".");
    table.rows.push_back(row);
    if (!table.timer.started()) table.timer.start(kDotPeriodMs, kTimerPeriodic, EXEC_DotTimerTick);
  }
  if (new_line != 0) EXEC_OutString(line, "\r\n");
}

void EXEC_DotStop(uint32_t line) {
  DotTable& table = dots();
  const std::lock_guard lock(table.mutex);
  std::erase_if(table.rows, [&](const ExecDotRow& row) { return row.line == line; });
  if (table.rows.empty()) table.timer.stop();
}

void EXEC_DotTimerTick(uintptr_t /*unused*/) {
  std::vector<ExecDotRow> rows;
  {
    const std::lock_guard lock(dots().mutex);
    rows = dots().rows;
  }
  for (const ExecDotRow& row : rows) EXEC_OutString(row.line, row.text);
}

uint32_t EXEC_OutBackspaced(uint32_t line, uint32_t count, const char* text) {
  if (text == nullptr || count >= kBackspacedMax) return 0;
  std::string out(count, '\b');
  out += text;
  EXEC_OutString(line, out);
  return static_cast<uint32_t>(std::strlen(text));
}

uint32_t EXEC_Spin(uint32_t line) {
  static constexpr std::array<const char*, 3> kSpinner = {"\\\b", "|\b", "/\b"};
  const uint32_t step = g_spin.load();
  EXEC_OutString(line, kSpinner[step % kSpinner.size()]);
  const uint32_t next = (step + 1) % kSpinner.size();
  g_spin.store(next);
  return next == 0 ? 1 : 0;
}

char* EXEC_QueueAllocBlock(ExecTextQueue& queue, uint32_t size) {
  auto* block = static_cast<ExecTextBlock*>(
      VOS_Malloc_X(kMemTextBlock, offsetof(ExecTextBlock, text) + std::max<uint32_t>(size, 1)));
  if (block == nullptr) return nullptr;
  block->next = nullptr;
  block->text[0] = '\0';
  (queue.last != nullptr ? queue.last->next : queue.first) = block;
  queue.last = block;
  ++queue.count;
  return block->text;
}

char* EXEC_QueueAllocText(ExecTextQueue& queue, uint32_t size) {
  return EXEC_QueueAllocBlock(queue, size);
}

char* EXEC_QueueAllocDefault(ExecTextQueue& queue) {
  return EXEC_QueueAllocBlock(queue, kExecDefaultBlock);
}

uint32_t EXEC_QueueNewBuffer(ExecTextQueue& queue, uint32_t& used, char*& text) {
  text = EXEC_QueueAllocDefault(queue);
  if (text == nullptr) return 1;
  used = 0;
  return 0;
}

uint32_t EXEC_QueueFreeFirst(ExecTextQueue& queue) {
  ExecTextBlock* block = queue.first;
  if (block == nullptr) return 1;
  queue.first = block->next;
  if (queue.first == nullptr) queue.last = nullptr;
  --queue.count;
  VOS_Free_X(block);
  return 0;
}

uint32_t EXEC_QueueOutFilter(uint32_t line, ExecTextQueue& queue, uint32_t& screen_length,
                             std::string_view pattern, uint32_t& filter_kind,
                             std::span<char, kExecMoreTextSize> more_text, uint32_t& more_kind,
                             std::string_view stop_text) {
  uint32_t stopped = 0;
  while (queue.first != nullptr) {
    if (stopped == 0 && EXEC_OutStringFilter(line, queue.first->text, screen_length, pattern,
                                             filter_kind, more_text, more_kind, stop_text) != 0) {
      stopped = 1;
    }
    EXEC_QueueFreeFirst(queue);
  }
  return stopped;
}

uint32_t EXEC_QueueOutLog(uint32_t line, ExecTextQueue& queue) {
  while (queue.first != nullptr) {
    EXEC_OutStringToLog(line, queue.first->text);
    EXEC_QueueFreeFirst(queue);
  }
  return 0;
}

}  // namespace yrn
