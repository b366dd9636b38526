// Regular expressions for output filters, matched by GNU regex byte by byte, whatever the host's
// locale. The dialect is the extended one with back references and the GNU word operators, and:
//
// - An operator with nothing to work on, an unmatched ')' and a bad interval are plain characters.
// - A backslash quotes inside brackets too, and there are no class names.
// - '^' and '$' also match at a newline.
// - '_' matches a comma, a brace, a parenthesis, a blank, or either end of a line. If the first
//   underscore has a backslash before it, all are plain characters; else none is.

#pragma once

#include <regex.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace yrn {

// Owns a compiled expression, or none. Any number of threads may search with it.
struct VOS_REGEX_S {
  VOS_REGEX_S() = default;
  VOS_REGEX_S(const VOS_REGEX_S&) = delete;
  VOS_REGEX_S& operator=(const VOS_REGEX_S&) = delete;
  ~VOS_REGEX_S();

  re_pattern_buffer program{};
  std::array<char, 256> fastmap{};
};

// Replaces what `regex` held. Gives 0, or -1 for a syntax error, five underscores at the start, or
// a pattern that its underscores expand to 256 characters or more.
int32_t VOS_RegexCompile(std::string_view pattern, VOS_REGEX_S& regex);

// Releases the compiled expression ahead of the record.
void VOS_RegexFree(VOS_REGEX_S& regex);

inline constexpr int32_t kRegexNotFound = -1;  // also for a start outside the text
inline constexpr int32_t kRegexFailed = -2;    // no memory, or nothing compiled

// The offset of the first match at or after `start`, or one of the two above.
int32_t VOS_RegexExec(VOS_REGEX_S& regex, std::string_view text, int32_t start = 0);

// 0 if the text contains a match, 1 if not, -1 if the pattern or the search fails.
int32_t VOS_RegexMatch(std::string_view pattern, std::string_view text);

}  // namespace yrn
