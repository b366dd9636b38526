// Splitting a command line into words, and trimming text in place. A word that opens with a
// double quote runs to the closing quote when a space or the end follows it, blanks included.
// Runs in the task of the terminal whose line it splits.

#pragma once

#include <cstdint>
#include <string_view>

#include "console/cli/vector.h"

namespace yrn {

inline constexpr uint32_t kCliMemWord = 0x01500001;
inline constexpr uint32_t kCliMemWordPos = 0x01500252;

// A vector of NUL-terminated words, or null for a line of blanks or when memory is short.
[[nodiscard]] CliVector* CLI_SplitLine(std::string_view line);
void CLI_FreeWordVec(CliVector* words);

struct CliWordPos {
  char* text;
  uint32_t start;  // the column of the first character
  uint32_t end;    // the column after the last
};

// The same words with their columns, counted from the line's first character.
[[nodiscard]] CliVector* CLI_SplitLineWithPos(std::string_view line);
void CLI_FreeWordPosVec(CliVector* words);

// In place: the text reduced to its first word; a text without words stays as it is.
char* CLI_KeepFirstWord(char* text);
// The first character that is no blank, or null.
char* CLI_SkipBlanks(char* text);
// Cuts trailing blanks in place; null when nothing is left.
char* CLI_TrimRight(char* text);
char* CLI_Trim(char* text);

}  // namespace yrn
