// The user-interface module: the configuration-plane module that owns the terminal lines'
// settings. Its handler takes each user-interface command from the command line and passes it to
// the command's handler. What the handlers share lives here: the range name that a
// "user-interface" view carries and its parsing, a type's relative number turned into an absolute
// line index, the walk over a range with its busy refusal, the report of lines without hardware,
// and the trace switch.
//
// The handlers run in the task of the terminal that typed the command (an executive, or the
// configuration-file task as terminal 999), called directly by the plane. The configuring handlers
// hold g_ulLineCfgSem from before their pending text is built until their last line changed; the
// others take no lock.

#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/plane/message.h"
#include "console/terminal/output.h"

namespace yrn {

struct Line;

inline constexpr uint32_t kLineModuleId = 0x1400000;
inline constexpr uint32_t kLineMemRangeWord = 0x1500001;

// A range whose numbers are absolute line indices rather than numbers within a type.
inline constexpr uint32_t kLineAbsolute = 0xFFFFFFFF;
// A type that reaches no line: the range of a message without (or with a bad) range name.
inline constexpr uint32_t kLineNoType = 4;
// The answer of LINE_GetAbsIndex for a bad type, and of LINE_CheckLineType.
inline constexpr uint32_t kLineBadIndex = 1024;
inline constexpr uint32_t kLineBadType = 255;
// The last number of a one-line range for the absent-line report.
inline constexpr uint32_t kLineOneLine = 0xFFFFFFFF;
inline constexpr size_t kLineRangeNameMax = 40;
inline constexpr size_t kLineAbsentTextSize = 1024;

// Per-line setters: 0 go on, 1 stop the range walk.
inline constexpr uint32_t kLineWalkOn = 0;
inline constexpr uint32_t kLineWalkStop = 1;

struct LineRange {
  uint32_t ulLineTypeIndex = kLineNoType;
  uint32_t ulFirstNumber = 0;
  uint32_t ulLastNumber = 0;
};

// The per-line trace of the setters; 0 at start, set by "debugging user-interface".
extern std::atomic<uint32_t> g_ulLineDebug;

// The module handler: the command's handler's result. A command without handler puts error 5 on
// the request, which becomes the reply, and answers 0.
uint32_t LINE_CfgMsgProc(CfgMsg* request, CfgMsg*& reply);

// 0 with the range, or 1 for a name that is empty, blank or whose numbers do not read. The leading
// word ("ui") is not looked at.
uint32_t LINE_ParseRangeName(std::string_view name, LineRange& range);
// The absolute index of a type's relative number (TTY numbers start at 1), or kLineBadIndex.
uint32_t LINE_GetAbsIndex(uint32_t type, uint32_t number);
uint32_t LINE_CheckLineType(uint32_t type);  // 0 for the four types, else kLineBadType

using LineSetter = uint32_t (*)(uint32_t index, uint32_t terminal, const void* value);
// Applies the setter to every line of the range in order, stopping after a setter answers
// kLineWalkStop. A range with a line in batch run changes no line and says so on the terminal.
void LINE_ForEachInRange(uint32_t type, uint32_t first, uint32_t last, uint32_t terminal,
                         LineSetter setter, const void* value);

// The frame of a per-line setter: the line to change, or null when the setter is done with the
// answer in `answer` (kLineWalkStop without record; kLineWalkOn for an absent line, which from
// the configuration file's terminal keeps the pending command text for when its hardware comes).
Line* LINE_LineToSet(uint32_t index, uint32_t terminal, uint32_t& answer);
// Writes a setter's trace line while the trace is on: English, or Chinese in GBK.
void LINE_TraceSetter(uint32_t terminal, const std::string& english, const std::string& chinese);

// Holds g_ulLineCfgSem for one configuring command. Its release posts the recoveries that the
// thread made meanwhile. The displays of the lines, the other terminals' settings commands, the
// build of the configuration and a port's arrival or removal wait for the semaphore, so what the
// thread writes to terminals meanwhile goes out only after the release.
class LineCfgLock {
 public:
  LineCfgLock();
  ~LineCfgLock();
  LineCfgLock(const LineCfgLock&) = delete;
  LineCfgLock& operator=(const LineCfgLock&) = delete;
  bool held() const { return held_; }

 private:
  HeldTerminalWrites writes_;  // goes after the release
  bool held_;
};
// Whether the calling thread holds g_ulLineCfgSem through a LineCfgLock.
bool line_cfg_lock_held_here();

// Absolute indices; `last` kLineOneLine means the one line `first`. The count is 1 for bounds
// outside the table or a missing record; the list answers 0 and appends " %d" for one absent line
// or "%d  " / "%d-%d  " per run of absent lines, stopping before the text would reach 1024 bytes.
uint32_t LINE_CountAbsentLines(uint32_t first, uint32_t last);
uint32_t LINE_ListAbsentLines(uint32_t first, uint32_t last, std::string& text);
// Writes the report of absent lines to the terminal when the range has any: 1 written, 0 none.
uint32_t LINE_ReportAbsentLines(uint32_t terminal, uint32_t first, uint32_t last);

// The handler of "debugging user-interface" and its undo.
uint32_t LINE_CfgDebugging(CfgMsg* request, CfgMsg*& reply);

}  // namespace yrn
