#include "net/iface/names.h"

#include <array>
#include <cstring>

#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr uint32_t kCompareTypeWordMax = 47;

// A decimal number at the front of the text. It stops before a digit that would take it past
// 32 bits, so the text left then starts with a digit.
uint32_t take_number(std::string_view& text) {
  uint32_t value = 0;
  size_t used = 0;
  for (; used < text.size() && text[used] >= '0' && text[used] <= '9'; ++used) {
    const uint32_t digit = static_cast<uint32_t>(text[used] - '0');
    if (value > (UINT32_MAX - digit) / 10) break;
    value = value * 10 + digit;
  }
  text.remove_prefix(used);
  return value;
}

// End of text first, then '.', ':', '/'. Anything else (only the digit after an overlong number
// can come here) ranks last, so that the walk still moves on.
uint32_t separator_rank(std::string_view text) {
  if (text.empty()) return 0;
  switch (text.front()) {
    case '.':
      return 1;
    case ':':
      return 2;
    case '/':
      return 3;
    default:
      return 4;
  }
}

std::string_view type_word_of(std::string_view& name, std::span<char> word) {
  uint32_t length = 0;
  IF_GetIfTypeWord(name, word, kCompareTypeWordMax, length);
  return {word.data(), length};
}

}  // namespace

uint32_t IF_GetIfTypeWord(std::string_view& name, std::span<char> word, uint32_t maximum,
                          uint32_t& length) {
  length = 0;
  if (!VOS_Assert_X(!word.empty() && maximum < word.size())) return 1;
  word[0] = '\0';
  size_t end = name.size();
  while (end > 0 && is_if_number_char(name[end - 1])) --end;
  if (end == 0 || end > maximum) return 1;
  std::memcpy(word.data(), name.data(), end);
  word[end] = '\0';
  length = static_cast<uint32_t>(end);
  name.remove_prefix(end);
  return 0;
}

uint32_t IF_CompareIfName(std::string_view a, std::string_view b) {
  std::array<char, kCompareTypeWordMax + 1> word_a{};
  std::array<char, kCompareTypeWordMax + 1> word_b{};
  const std::string_view type_a = type_word_of(a, word_a);
  const std::string_view type_b = type_word_of(b, word_b);
  // Byte value, as unsigned characters compare.
  if (const int order = type_a.compare(type_b); order != 0) return order < 0 ? 1 : 0;

  while (!a.empty()) {
    if (b.empty()) return 0;
    const uint32_t number_a = take_number(a);
    const uint32_t number_b = take_number(b);
    if (number_a != number_b) return number_a < number_b ? 1 : 0;
    const uint32_t rank_a = separator_rank(a);
    const uint32_t rank_b = separator_rank(b);
    if (rank_a != rank_b) return rank_a < rank_b ? 1 : 0;
    if (a.empty()) return 0;
    a.remove_prefix(1);
    b.remove_prefix(1);
  }
  return b.empty() ? 0 : 1;
}

}  // namespace yrn
