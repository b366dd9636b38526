// What a terminal's complete input line is, and running it: a comment, a help request or a
// command, matched in the terminal's view and dispatched to its module. A line that fails is
// reported with a caret under the word at which matching failed. Runs in the task that serves the
// terminal (the configuration file's task for the replay on terminal 999).

#pragma once

#include <cstdint>
#include <string_view>

#include "console/cli/term_state.h"

namespace yrn {

enum CliExecType : uint32_t {
  kExecCommand = 0,      // a command, a comment or nothing
  kExecPartialHelp = 1,  // a last word ending with "?"
  kExecWordsHelp = 2,    // a last word "?" after other words
  kExecBareHelp = 3,     // "?" alone
};

// Shared by every terminal, counted while the configuration is replayed, when a session may parse
// too: each is counted and read as a whole through std::atomic_ref. The time that the statistics
// show is the configuration file's recovery time.
struct CliParseCounters {
  uint32_t commands;  // of the second pass
  uint32_t parsed;
  uint32_t cache_hits;
  uint32_t cache_misses;
};
extern CliParseCounters g_stCliParseCounters;

// The messages of the failed matches, by result; the Chinese leaves in GBK.
struct CliMatchMessage {
  std::string_view english;
  std::string_view chinese;
};
inline constexpr CliMatchMessage kCliMatchMessages[] = {
    {"\r\n % Unrecognized command found at '^' position.", "\r\n % 在'^'位置发现无法识别的命令。"},
    {"\r\n % Too many parameters found at '^' position.", "\r\n % 在'^'位置发现参数太多。"},
    {"\r\n % Wrong parameter found at '^' position.", "\r\n % 在'^'位置发现错误参数。"},
    {"\r\n % Incomplete command found at '^' position.", "\r\n % 在'^'位置发现不完整的命令。"},
    {"\r\n % Ambiguous command found at '^' position.", "\r\n % 在'^'位置发现有歧义的命令。"},
};

// Runs the terminal's input line; the one-shot flags are reset afterwards.
void CLI_ProcessInputLine(CliTermState& state);
// Runs a line that is no escape and no completion request, and says what kind of line it was.
void CLI_ExecCmdLine(CliTermState& state, uint32_t& exec_type);
// The same for a terminal by its line index; a line without command-line state is ignored.
void CLI_ProcessInputLine(uint32_t terminal);
void CLI_ExecCmdLine(uint32_t terminal, uint32_t& exec_type);
// Writes the caret under the word at the index, and the message of a result below 5.
void CLI_ReportMatchError(uint32_t result, uint32_t error_index, CliTermState& state);

}  // namespace yrn
