// The command-line state of one terminal: the view it stands in, the line being processed and
// the one-shot flags of prompt, error report and completion. One exists per terminal with a
// session and one for the configuration pseudo-terminal 999; it is read and changed in the task
// that serves the terminal.

#pragma once

#include <cstdint>

#include "console/cli/vector.h"
#include "console/cli/views.h"

namespace yrn {

inline constexpr uint32_t kCliMemTermState = 0x01500260;
inline constexpr size_t kCliLineMax = 256;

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

}  // namespace yrn
