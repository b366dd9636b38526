// Which installed commands a view offers. Modules switch single commands off and on in one view
// instance, switch everything that may follow a text, hide commands from help, and raise or
// restore the privilege level that a command needs; a view instance can also be closed against
// the commands of every view. Each operation finds the command by matching its text as the
// terminals' lines are matched, and then changes the flags of the matched nodes or the bits of
// the instance's command map. They run in the task of the calling module or, for levels, of the
// terminal.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/cli/term_state.h"
#include "console/cli/views.h"

namespace yrn {

inline constexpr uint32_t kCliMemCmdLevel = 0x01500262;
inline constexpr uint32_t kCmdLevelUndo = 0xFFFFFFFF;

// A command given its own privilege level, kept so that the configuration can tell it again.
struct CmdLevel {
  char view_type[kViewTypeNameMax + 4];
  uint32_t level;
  std::string path_text;   // the element texts of the path, each followed by a blank
  std::string typed_text;  // keywords as defined, parameters as typed, each and a blank
  uint32_t slot;           // in the shared record vector
};

// Every operation takes a command text of at most 256 characters and answers 0 when done, 1
// when the instance, view type or command was not found, the text was ambiguous or memory ran
// short.

// Clears the node of the command's last word in the instance, taking every command through it.
uint32_t CLI_DisableCmdInMode(std::string_view mode_name, std::string_view text);
// Sets the nodes of the command's whole path again.
uint32_t CLI_EnableCmdInMode(std::string_view mode_name, std::string_view text);
uint32_t CLI_SetCmdInMode(std::string_view mode_name, std::string_view text, uint32_t on);

// Switches the nodes that may follow the text; with no text, the first nodes of every command.
uint32_t CLI_SwitchCmdsAfter(std::string_view mode_name, const char* text, uint32_t on);
uint32_t CLI_DisableCmdsAfter(std::string_view mode_name, const char* text);
uint32_t CLI_EnableCmdsAfter(std::string_view mode_name, const char* text);
uint32_t CLI_DisableAllCmds(std::string_view mode_name);
uint32_t CLI_EnableAllCmds(std::string_view mode_name);

// Closes the instance against the commands of every view, or opens it again.
uint32_t CLI_CloseCmdMode(std::string_view mode_name);
uint32_t CLI_OpenCmdMode(std::string_view mode_name);

// Hides (0) the command's last word from help and from these operations, or shows (1) its whole
// path again. A hidden command still runs when typed.
uint32_t CLI_SetCmdVisible(std::string_view view_type, std::string_view text, uint32_t visible);

// Gives the command's nodes the level, or with kCmdLevelUndo their installed level, matching
// parameter words as the terminal types them, and keeps the command-privilege records. The
// terminal's line is used for the match and put back. A refusal meant for the terminal is
// appended to `notice`.
uint32_t CLI_SetCmdLevel(std::string_view view_type, std::string_view text, uint32_t level,
                         CliTermState& state, std::string& notice);

// The command-privilege records in their order, for the configuration's text.
const CliVector* CLI_GetCmdLevels();
// Frees every command-privilege record.
void CLI_FreeCmdLevels();

}  // namespace yrn
