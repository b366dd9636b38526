// The screen settings of a diagnostic run. Runs in the task that serves the terminal.

#include "console/cli/screen.h"

#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "os/kernel/assert.h"

namespace yrn {

uint32_t CLI_SetTermScreenLength(uint32_t terminal, uint32_t lines) {
  if (!VOS_Assert_X(lines <= kCliScreenLengthMax)) return 1;
  Line* line = LINE_GetLine(terminal);
  if (line == nullptr) return 1;
  set_line_setting(*line, &Line::ulScreenLength, lines);
  return 0;
}

uint32_t CLI_EraseMorePrompt(uint32_t terminal) {
  // Back 42 columns, 42 blanks over the prompt, and back again.
  return EXEC_OutString(terminal, "\x1b[42D                                          \x1b[42D");
}

}  // namespace yrn
