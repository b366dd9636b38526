// The command-line state of one terminal: the view it stands in, the line being processed and
// the one-shot flags of prompt, error report and completion. One exists per terminal with a
// session and one for the configuration pseudo-terminal 999; it is read and changed in the task
// that serves the terminal.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/cli/vector.h"
#include "console/cli/views.h"

namespace yrn {

inline constexpr uint32_t kCliMemTermState = 0x01500260;
inline constexpr size_t kCliLineMax = 256;
// Every value buffer has the size of the largest converted value, so that it is wiped whole.
inline constexpr size_t kCliValueBufferSize = 32;

enum PromptNameMode : uint32_t {
  kPromptInstanceName = 0,
  kPromptGivenName = 1,
  kPromptAlias = 2,
};

struct CliTermState {
  uint32_t terminal;
  uint32_t privilege;
  uint32_t language;
  uint32_t reply_queue;
  uint32_t prompt_name_mode;
  char view_name[kViewNameMax + 1];
  CmdMode* view;
  char input_line[kCliLineMax + 1];
  CliVector* value_buffers;
  uint32_t prompt_enable;
  uint32_t error_report_enable;
  uint32_t complete_blank;
  char complete_prefix[kCliLineMax + 1];
  char complete_candidate[kCliLineMax + 1];
  uint32_t complete_word_count;
  uint32_t parser_cache_hit;
  uint32_t match_mark;
};

// A state standing in the starting view: "system" until the configuration is recovered, then
// "monitor", or "visit" for a user of privilege 0. Null for a terminal above 999, without the
// starting view or its reply queue, or without memory.
CliTermState* CLI_CreateTermState(uint32_t terminal);
// Frees the state with its records and value buffers and leaves its view. 0, or 1 when the reply
// queue cannot be deleted (the state is then kept); 0 for null.
uint32_t CLI_DeleteTermState(CliTermState* state);
// Frees the value buffers of a sent message, each wiped, and empties their vector.
void CLI_FreeValueBuffers(CliTermState& state);

// The calls below do nothing, or answer 1, for a terminal without state.
// Loads the next line (cut to 256 characters) with the terminal's current language and privilege;
// nothing of the line before stays behind it.
void CLI_SetInputLine(uint32_t terminal, std::string_view text);
// Each takes 0 or 1 and ignores any other value.
void CLI_SetPromptEnable(uint32_t terminal, uint32_t on);
void CLI_SetErrorReportEnable(uint32_t terminal, uint32_t on);
void CLI_SetCompleteBlank(uint32_t terminal, uint32_t on);
// The name of the view type in which the terminal stands: 0, or 1 when the view type is gone.
uint32_t CLI_GetCurTempletName(uint32_t terminal, std::string& name);

}  // namespace yrn
