// Long displays, paged with the "  ---- More ----" prompt and filtered by a regular expression.
// A paging caller keeps a line counter and a screen length between its calls, so that many calls
// write one display. Runs in the task that writes the display; a display that pages is written by
// the session's own task, since the More prompt reads its input.

#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace yrn {

// Screen lengths: of a line that cannot be written, of one that does not page, and the words that
// a paging caller keeps.
inline constexpr uint32_t kExecNoScreen = 515;
inline constexpr uint32_t kExecNoPaging = 513;
inline constexpr uint32_t kExecNewDisplay = 0;
inline constexpr uint32_t kExecUnpaged = 0xFFFFFFFC;
inline constexpr uint32_t kExecNoLimit = 0xFFFFFFFF;

inline constexpr uint32_t kExecGoOn = 0;
inline constexpr uint32_t kExecStop = 1;

enum ExecFilterKind : uint32_t {
  kExecFilterNone = 0,
  kExecFilterBegin = 1,    // from the first matching line on
  kExecFilterInclude = 2,  // matching lines
  kExecFilterExclude = 3,  // lines that do not match
};

inline constexpr size_t kExecMoreTextSize = 257;

// 0 sets the line's screen length from `value` (1 above 512 or without line); 1 stores the current
// one in `value` (0 for no paging) and stops the line's paging.
uint32_t EXEC_ScreenLengthOp(uint32_t line, uint32_t operation, uint32_t& value);

// Shows "  ---- More ----" and reads one key: 1 Enter, the screen length for Space, -1 "/",
// -2 "+", -3 "-", 0 any other key, a time-out or an ending session.
int32_t EXEC_MorePrompt(uint32_t line);

// kExecNoScreen for a missing line, kExecNoPaging for one with screen length 0, else its length.
uint32_t EXEC_GetScreenLength(uint32_t line);

// Writes one line of a display: kExecGoOn, or kExecStop when the user quit, the output failed or
// the line has no session.
uint32_t EXEC_OutStringMore(uint32_t line, std::string_view text, uint32_t& lines,
                            uint32_t& screen_length);

// Writes a text of many lines, filtered by the command's pattern and the text typed at the More
// prompt, without its leading blanks. Nothing is written once `stop_text` is not empty.
// kExecGoOn, or kExecStop when stopped or on an error, which is also the answer for a line without
// session.
uint32_t EXEC_OutStringFilter(uint32_t line, std::string_view text, uint32_t& screen_length,
                              std::string_view pattern, uint32_t& filter_kind,
                              std::span<char, kExecMoreTextSize> more_text, uint32_t& more_kind,
                              std::string_view stop_text);
// The same, with the leading blanks and without a stop text.
uint32_t EXEC_FilterOutput(uint32_t line, std::string_view text, uint32_t& screen_length,
                           std::string_view pattern, uint32_t& filter_kind,
                           std::span<char, kExecMoreTextSize> more_text, uint32_t& more_kind);

}  // namespace yrn
