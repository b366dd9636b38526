// The prompt of a terminal's view, and the reset of the one-shot flags after each line. Runs in
// the task that serves the terminal.

#pragma once

#include <cstddef>
#include <cstdint>

#include "console/cli/term_state.h"

namespace yrn {

// Room for "\r\n[", a 30-character system name, "-", an 80-character view name and "]".
inline constexpr size_t kCliPromptSize = 128;

// The prompt text without writing it; a view type's own prompt callback fills the buffer instead.
// The length of the text.
size_t CLI_BuildPrompt(const CliTermState& state, char (&prompt)[kCliPromptSize]);

// Writes the pending notices (to the first terminal but 999 that prompts) and the prompt of the
// terminal's view, and tells the terminal service the prompt's length without its CR LF. Nothing
// for a terminal without state, nor once after its prompt was switched off.
void CLI_ShowPrompt(uint32_t terminal);

void CLI_ResetTermFlags(CliTermState& state);
// Frees the terminal's records in every view but those of "cli_8f". 0, or 1 for no state.
uint32_t CLI_RemoveTermAccessInfo(CliTermState* state);

}  // namespace yrn
