// The command line's text rules: which characters are blanks, and names compared without regard
// to ASCII case (GBK bytes compare as they are).

#pragma once

#include <string_view>

#include "base/strings.h"

namespace yrn {

constexpr bool CLI_IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

constexpr std::string_view CLI_TrimmedView(std::string_view text) {
  while (!text.empty() && CLI_IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && CLI_IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

constexpr bool CLI_EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (VOS_CharToLower(a[i]) != VOS_CharToLower(b[i])) return false;
  }
  return true;
}

}  // namespace yrn
