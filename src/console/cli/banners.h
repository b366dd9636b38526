// The three banners of the device (shell, incoming, login): the handler of "header", the banner
// entry that a typed command runs before its message is sent, and the lines of the current
// configuration. All run in the task of the terminal that typed the command, or of the replay.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/cli/vector.h"
#include "console/plane/message.h"

namespace yrn {

inline constexpr uint32_t kOidHeaderKind = 0x1500601;
inline constexpr uint32_t kOidHeaderText = 0x1500602;
inline constexpr uint32_t kOidHeaderUndo = 0x1500603;

inline constexpr size_t kBannerMax = 1024;

// Sets, or with the undo flag clears, the banner of a kind (login by default). A text that begins
// and ends with one character is the banner between them; otherwise the terminal is asked for the
// rest, up to that character. From the replay's pseudo-terminal the text is always taken between
// its first and last character. The banner is cut at 1024 characters, and ESC and EM in it become
// CR and LF.
uint32_t CLI_HeaderProc(CfgMsg* request, CfgMsg*& reply);

// The banner entry of a typed command: the text that the handler then finds in the command,
// "%" + banner + "%"; nullopt when the terminal could not be asked or answered nothing in time.
std::optional<std::string> CLI_HeaderInputText(uint32_t terminal, std::string_view typed);
// The direct handler of the command that sets a banner: puts the banner entry's text in place of
// the banner word, cut to what a word carries. 0 to send the command, 1 to end it when the entry
// failed or the command carries no banner word.
uint32_t CLI_HeaderInput(CliVector** words, uint32_t terminal);

// "\r\n header KIND information %TEXT%" for each banner, with CR and LF written as ESC and EM, or
// "\r\n header KIND file NAME". 0, or 1 when memory is short.
uint32_t CLI_BdnHeader(std::string_view section, char*& text);

}  // namespace yrn
