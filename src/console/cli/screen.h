// What a diagnostic run changes on the terminal that runs it: the screen length, set to 0 so
// that its output is not paged and restored after it, and the "more" prompt that it blanks.

#pragma once

#include <cstdint>

namespace yrn {

inline constexpr uint32_t kCliScreenLengthMax = 512;

// 0, or 1 for more than 512 lines (reported) or a terminal without line record. 0 does not page.
uint32_t CLI_SetTermScreenLength(uint32_t terminal, uint32_t lines);
// Blanks the last 42 columns of the terminal's current line: the result of the write.
uint32_t CLI_EraseMorePrompt(uint32_t terminal);

}  // namespace yrn
