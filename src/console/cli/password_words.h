// The password words of a matched command, and the line with them masked. Whatever shows or keeps
// a command line (the command log and its information item, the history, reports, verbose
// output) takes the masked line. Pure: runs in any task.

#pragma once

#include <string>
#include <string_view>

#include "console/cli/matching.h"

namespace yrn {

inline constexpr std::string_view kPasswordMask = "******";

// Whether the matched word is a password: a parameter whose nearest keyword before it is
// "password", "simple" or "cipher", whatever abbreviation was typed.
bool CLI_IsPasswordWord(const CmdMatch& match, size_t word);
bool CLI_HasPasswordWord(const CmdMatch& match);
// The typed line that matched, with every password word (for TEXT the rest of the line) replaced
// by the mask.
std::string CLI_MaskPasswordWords(std::string_view line, const CmdMatch& match);

}  // namespace yrn
