// Text for a terminal user. EXEC_OutString writes to the terminal of a line; display output goes
// through EXEC_OutStringToLog, which until the executive runs ends on the debug sink. The console
// never writes to the host's standard streams. Any task may call; no lock is taken.

#pragma once

#include <cstdint>
#include <string_view>

#include "console/terminal/text_tables.h"

namespace yrn {

inline constexpr uint32_t kExecOutFailed = 2;  // the transmit failed, or Ctrl-C cut the output

// 0 written or nothing to do, which is the answer for a line without session; 1 the line is
// missing, absent or has no transmit; kExecOutFailed.
uint32_t EXEC_OutString(uint32_t line, std::string_view text);

// Display output: 0.
uint32_t EXEC_OutStringToLog(uint32_t line, std::string_view text);

// The row's text in the line's language, written as the two calls above write it: their result,
// or 0 when the row has no text.
uint32_t EXEC_OutText(uint32_t line, const ExecMsgRow* row);
uint32_t EXEC_OutTextToLog(uint32_t line, const ExecMsgRow* row, uint32_t ignored = 0);

}  // namespace yrn
