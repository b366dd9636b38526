// Number readers and number texts of interface names and displays.

#include "net/iface/number_text.h"

#include <algorithm>

namespace yrn {
namespace {

constexpr size_t kNumListLimit = 45;

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

uint32_t IF_SepRank(char c) {
  switch (c) {
    case '.':
      return 1;
    case ':':
      return 2;
    case '/':
      return 3;
    default:
      return 0;
  }
}

// Negative when `a` ranks lower: '.' against '/' gives 1 - 3 = -2. The casts come first because an
// unsigned difference would wrap.
int32_t IF_SepDiff(char a, char b) {
  return static_cast<int32_t>(IF_SepRank(a)) - static_cast<int32_t>(IF_SepRank(b));
}

uint32_t IF_IsDigit(char c) { return digit(c) ? 1 : 0; }

// An empty text gives 0 with value 0 and length 0, so a caller that needs a number must look at
// `length`.
uint32_t IF_ParseNum(std::string_view text, uint32_t& value, uint32_t& length) {
  value = 0;
  length = 0;
  for (const char c : text) {
    if (!digit(c)) return 1;
    const auto d = static_cast<uint32_t>(c - '0');
    // 4294967295 is the largest value taken; with 429496729 read so far, a digit of 6 or more
    // would need a 33rd bit.
    if (value > 429496729U || (value == 429496729U && d >= 6)) return 1;
    value = value * 10 + d;
    ++length;
  }
  return 0;
}

uint32_t IF_ParseNumToEnd(std::string_view text, uint32_t& value) {
  uint32_t length = 0;
  return IF_ParseNum(text, value, length);
}

uint32_t IF_ParseNumAt(std::string_view& text, uint32_t& value, uint32_t minimum,
                       uint32_t maximum) {
  value = 0;
  bool any = false;
  while (!text.empty() && digit(text.front())) {
    const auto d = static_cast<uint32_t>(text.front() - '0');
    // Compares with the maximum before multiplying, which also rules out overflow. With a maximum
    // of 255, '256' is refused at the 6: `value` stays 25 and the text is left at '6'.
    if (value > maximum / 10 || (value == maximum / 10 && d > maximum % 10)) return 1;
    value = value * 10 + d;
    any = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return any && value >= minimum ? 0 : 1;
  return any ? 0 : 1;
}

uint32_t IF_CopyUntil(std::string_view& text, std::span<char> out, char stop, uint32_t maximum) {
  if (out.empty()) return kIfCopyFull;
  const size_t limit = std::min<size_t>(maximum, out.size() - 1);
  size_t used = 0;
  uint32_t result = kIfCopyEnded;
  while (!text.empty()) {
    // The stop character is looked for before the limit, so a field of exactly `maximum`
    // characters followed by it still counts as stopped, not full.
    if (text.front() == stop) {
      text.remove_prefix(1);
      result = kIfCopyStopped;
      break;
    }
    if (used == limit) {
      result = kIfCopyFull;
      break;
    }
    out[used++] = text.front();
    text.remove_prefix(1);
  }
  out[used] = '\0';
  return result;
}

std::string IF_UlToStr(uint32_t value, uint32_t base) {
  if (base < 2 || base > 36) return {};
  std::string digits;
  // The body runs once even for 0, which therefore gives '0'. Digits come out lowest first: 26 in
  // base 16 yields 'A', then '1', and the reversal makes '1A'.
  do {
    const uint32_t d = value % base;
    digits.push_back(static_cast<char>(d < 10 ? '0' + d : 'A' + (d - 10)));
    value /= base;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string IF_FormatNumList(std::span<const uint32_t> numbers) {
  if (numbers.empty()) return {};
  std::string text = "<";
  text.append(std::to_string(numbers[0]));
  bool in_run = false;
  for (size_t i = 1; i < numbers.size(); ++i) {
    const uint32_t value = numbers[i];
    const uint32_t previous = numbers[i - 1];
    const bool continues = value == previous + 1;
    const bool last = i + 1 == numbers.size();
    // Inside a run nothing is written until it breaks or the list ends. For 1, 2, 3, 5 the values
    // 2 and 3 are passed over, and 5 writes '-3,5'.
    if (continues && !last) {
      in_run = true;
      continue;
    }
    std::string piece;
    if (in_run && continues) {
      piece.append("-").append(std::to_string(value));
    } else if (in_run) {
      piece.append("-").append(std::to_string(previous)).append(",").append(std::to_string(value));
    } else {
      // Also reached by a last number that follows its predecessor with no run open, so 1, 2
      // prints as '<1,2>'.
      piece.append(",").append(std::to_string(value));
    }
    in_run = false;
    // A piece is dropped whole, never cut inside a number. The text stays below 45 characters
    // before ',...' and '>' are added, so the result has at most 49.
    if (text.size() + piece.size() >= kNumListLimit) {
      text.append(",...");
      break;
    }
    text.append(piece);
  }
  text.append(">");
  return text;
}

}  // namespace yrn
