// The user hotkeys: five control keys, shared by every terminal, each of which may stand for a
// command that a key press types and runs at once. The table is rewritten by "hotkey" in the task
// of the configuring terminal while every executive reads it at each key, so it has a small mutex
// of its own and a reader gets a copy of the command.

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/cli/elements.h"
#include "console/cli/vector.h"
#include "console/plane/message.h"
#include "console/terminal/text_tables.h"

namespace yrn {

struct CmdCandidate;

inline constexpr uint32_t kHotkeyModuleId = 0x1840000;
inline constexpr uint32_t kHotkeyMemBuildRun = 0x1840001;
// The row of the "system" section's type under which the hotkey lines stand.
inline constexpr uint32_t kHotkeyBuildRunId = 0x1840001;

inline constexpr uint32_t kOidHotkeyDisplay = 0x1840101;
inline constexpr uint32_t kOidClipboardDisplay = 0x1840102;
inline constexpr uint32_t kOidHotkeyName = 0x1840201;
inline constexpr uint32_t kOidHotkeyCommand = 0x1840202;
inline constexpr uint32_t kOidHotkeyUndo = 0x1840203;

inline constexpr size_t kHotkeyCount = 5;
inline constexpr size_t kHotkeyNameSize = 16;
inline constexpr size_t kHotkeyCommandSize = 256;
inline constexpr size_t kHotkeyTextLimit = 2560;  // of a display block and the configuration text

struct Hotkey {
  uint8_t key;
  char name[kHotkeyNameSize];
  char command[kHotkeyCommandSize];  // empty: not defined
};

// The help rows of the commands and the rows of the display, in both languages.
std::span<const CliMessageRow> hotkey_help_texts();
std::span<const ExecMsgRow> hotkey_display_texts();

// Fills the table with the keys and their default commands. 0.
uint32_t HOTKEY_Init();

// Registers the configuration module and installs the commands; failures are reported.
void HOTKEY_RegisterCmds();

// The command that a key byte stands for, copied whole; nothing for a byte that is no hotkey or
// one without command. The editor asks it at every key.
std::optional<std::string> HOTKEY_CommandOf(uint8_t key);

// A copy of the table.
std::array<Hotkey, kHotkeyCount> HOTKEY_Table();

uint32_t HOTKEY_CfgMsgProc(CfgMsg* request, CfgMsg*& reply);

// The name word's check (0 for a hotkey's name, in any case) and help.
uint32_t HOTKEY_CheckName(const char* word, CliVector* words, CmdCandidate* context);
uint32_t HOTKEY_HelpNames(const char* word, CliVector* words, CmdCandidate* context,
                          CliVector** help);

// Binds the named hotkey to the command; an empty command takes it back to its default, and
// without a name takes every hotkey back. 0, or 1 for a null argument or a command of 256
// characters or more.
uint32_t HOTKEY_Set(uint32_t terminal, const char* name, const char* command);

// "display hotkey": the defined, the undefined and the system keys, as display output.
void HOTKEY_ShowHotkeys(uint32_t terminal);
// "display clipboard": the session's clipboard, when it holds text. Runs in the session's own
// task, which alone writes the clipboard.
void HOTKEY_ShowClipboard(uint32_t terminal);

// The "system" section's hotkey lines, which differ from the defaults, in a new pool block
// (null for none). 0, or 1 when they would be 2560 characters or more or memory ran out.
uint32_t HOTKEY_BuildRun(std::string_view section, char*& text);

}  // namespace yrn
