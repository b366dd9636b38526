#include "console/cli/text_values.h"

#include <algorithm>
#include <optional>

#include "base/numbers.h"
#include "base/strings.h"

namespace yrn {
namespace {

constexpr uint32_t kOk = 0;
constexpr uint32_t kBad = 1;
constexpr char kTab = '\t';
constexpr std::string_view kEndWord = "<cr>";

constexpr uint32_t digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A' + 10);
  return UINT32_MAX;
}

// The whole text as a number of the radix, or nothing. Callers bound its length.
std::optional<uint64_t> number_of(std::string_view text, uint32_t radix) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    const uint32_t digit = digit_value(c);
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
  }
  return value;
}

// How a form's groups are written.
struct GroupForm {
  char first_separator;  // after group 0
  char separator;        // after the others
  uint32_t separators;   // at most
  uint32_t radix;
  size_t first_length;  // characters, at most
  uint64_t first_maximum;
  size_t length;
  uint64_t maximum;
};

// Hands each group's index, value and length to `take` in order, and gives the number of groups;
// nothing at the first fault. A separator must be the one of its place, may not follow another or
// end the text, and no more than the form has; no group is empty.
template <typename Take>
std::optional<uint32_t> read_groups(std::string_view text, const GroupForm& form, Take take) {
  uint32_t groups = 0;
  size_t start = 0;
  for (;;) {
    const char separator = groups == 0 ? form.first_separator : form.separator;
    size_t end = start;
    while (end < text.size() && text[end] != separator) {
      if (digit_value(text[end]) >= form.radix) return std::nullopt;
      ++end;
    }
    const std::string_view group = text.substr(start, end - start);
    const size_t longest = groups == 0 ? form.first_length : form.length;
    const uint64_t maximum = groups == 0 ? form.first_maximum : form.maximum;
    if (group.size() > longest) return std::nullopt;
    const auto value = number_of(group, form.radix);
    if (!value || *value > maximum) return std::nullopt;
    if (!take(groups, static_cast<uint32_t>(*value), group.size())) return std::nullopt;
    ++groups;
    if (end == text.size()) return groups;
    if (groups > form.separators || end + 1 == text.size()) return std::nullopt;
    start = end + 1;
  }
}

template <typename Take>
bool has_groups(std::string_view text, const GroupForm& form, uint32_t wanted, Take take) {
  const auto groups = read_groups(text, form, take);
  return groups && *groups == wanted;
}

bool take_any(uint32_t /*index*/, uint32_t /*value*/, size_t /*length*/) { return true; }

constexpr GroupForm kIpForm{'.', '.', 3, 10, 3, 255, 3, 255};
constexpr GroupForm kMacH3Form{'-', '-', 2, 16, 4, 0xFFFF, 4, 0xFFFF};
constexpr GroupForm kMacN4Form{'.', '-', 3, 16, 8, 0xFFFFFFFD, 4, 0xFFFF};
constexpr GroupForm kDateForm{'/', '/', 2, 10, 4, 9999, 4, 9999};
constexpr GroupForm kTimeForm{':', ':', 2, 10, 2, 99, 2, 99};

constexpr uint32_t kFirstYear = 2000;
constexpr uint32_t kLastYear = 2099;
constexpr uint32_t kLastHour = 23;
constexpr uint32_t kLastMinute = 59;

constexpr bool is_leap(uint32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr uint32_t days_in(uint32_t month, uint32_t year) {
  switch (month) {
    case 2:
      return is_leap(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

uint32_t copy_folded(std::string_view source, std::span<char> destination, bool lower) {
  if (destination.empty()) return kBad;
  size_t length = 0;
  while (length < source.size()) {
    const char c = source[length];
    if (static_cast<uint8_t>(c) < 0x20 && !(lower && c == kTab)) break;
    ++length;
  }
  if (length >= destination.size()) {
    destination[0] = '\0';
    return kBad;
  }
  for (size_t at = 0; at < length; ++at) {
    const char c = source[at];
    destination[at] = c == kTab ? ' ' : lower ? VOS_CharToLower(c) : VOS_CharToUpper(c);
  }
  destination[length] = '\0';
  return kOk;
}

}  // namespace

uint32_t CLI_StrLowerCopy(std::string_view source, std::span<char> destination) {
  return copy_folded(source, destination, true);
}

uint32_t CLI_StrUpperCopy(std::string_view source, std::span<char> destination) {
  return copy_folded(source, destination, false);
}

uint32_t CLI_HexToUlong(std::string_view text, uint32_t& value) {
  value = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      digit_value(text[2]) < 16) {
    text.remove_prefix(2);
  }
  uint64_t number = 0;
  for (const char c : text) {
    const uint32_t digit = digit_value(c);
    if (digit >= 16) return kBad;
    number = std::min<uint64_t>(number * 16 + digit, UINT32_MAX + uint64_t{1});
  }
  value = static_cast<uint32_t>(std::min<uint64_t>(number, UINT32_MAX));
  return kOk;
}

uint32_t CLI_CheckIpAddr(std::string_view text) {
  return has_groups(text, kIpForm, 4, take_any) ? kOk : kBad;
}

uint32_t CLI_CheckMacH3(std::string_view text) {
  return has_groups(text, kMacH3Form, 3, take_any) ? kOk : kBad;
}

uint32_t CLI_CheckMacN4(std::string_view text) {
  return has_groups(text, kMacN4Form, 4, take_any) ? kOk : kBad;
}

uint32_t CLI_ParseDate(std::string_view text, CliDate& date) {
  uint32_t year = 0;
  uint32_t month = 0;
  uint32_t day = 0;
  constexpr size_t kMonthOrDayLength = 2;
  const auto take = [&](uint32_t index, uint32_t value, size_t length) {
    switch (index) {
      case 0:
        if (value < kFirstYear || value > kLastYear) return false;
        year = value;
        date.year = static_cast<uint16_t>(value);
        return true;
      case 1:
        month = value;
        break;
      default:
        day = value;
        break;
    }
    if (length > kMonthOrDayLength) return false;
    date.month_day = static_cast<uint16_t>(month << 8 | day);
    return true;
  };
  if (!has_groups(text, kDateForm, 3, take)) return kBad;
  if (month < 1 || month > 12 || day < 1) return kBad;
  return day <= days_in(month, year) ? kOk : kBad;
}

uint32_t CLI_ParseTime(std::string_view text, CliTime& time) {
  uint32_t minute = 0;
  uint32_t second = 0;
  const auto take = [&](uint32_t index, uint32_t value, size_t /*length*/) {
    if (value > (index == 0 ? kLastHour : kLastMinute)) return false;
    if (index == 0) time.hour = static_cast<uint16_t>(value);
    if (index == 1) minute = value;
    if (index == 2) second = value;
    time.minute_second = static_cast<uint16_t>(minute << 8 | second);
    return true;
  };
  time.minute_second = 0;
  return read_groups(text, kTimeForm, take) ? kOk : kBad;
}

uint32_t CLI_HexGroupsToBytes(std::string_view text, MutableBytes bytes, uint32_t groups) {
  if (groups == 0 || bytes.size() < size_t{groups} * 2) return kBad;
  GroupForm form = kMacH3Form;
  form.separators = groups - 1;
  const auto take = [&](uint32_t index, uint32_t value, size_t /*length*/) {
    store_be16(bytes.data() + size_t{index} * 2, static_cast<uint16_t>(value));
    return true;
  };
  return has_groups(text, form, groups, take) ? kOk : kBad;
}

uint32_t CLI_NodeMacToBytes(std::string_view text, MutableBytes bytes, uint32_t groups) {
  if (groups == 0 || bytes.size() < 4 + (size_t{groups} - 1) * 2) return kBad;
  GroupForm form = kMacN4Form;
  form.separators = groups - 1;
  form.first_maximum = 0xFFFFFFFE;
  const auto take = [&](uint32_t index, uint32_t value, size_t /*length*/) {
    if (index == 0) {
      store_be32(bytes.data(), value);
    } else {
      store_be16(bytes.data() + 4 + (size_t{index} - 1) * 2, static_cast<uint16_t>(value));
    }
    return true;
  };
  return has_groups(text, form, groups, take) ? kOk : kBad;
}

uint32_t CLI_ParseRange(std::string_view text, uint32_t& low, uint32_t& high, uint32_t radix) {
  constexpr size_t kLongestBound = 10;
  if (radix < 2 || radix > 36) return kBad;
  const size_t open = text.find('<');
  const size_t dash = open == std::string_view::npos ? open : text.find('-', open + 1);
  const size_t close = dash == std::string_view::npos ? dash : text.find('>', dash + 1);
  if (close == std::string_view::npos) return kBad;
  const std::string_view low_text = text.substr(open + 1, dash - open - 1);
  const std::string_view high_text = text.substr(dash + 1, close - dash - 1);
  if (low_text.size() > kLongestBound || high_text.size() > kLongestBound) return kBad;
  const auto low_value = number_of(low_text, radix);
  const auto high_value = number_of(high_text, radix);
  if (!low_value || !high_value || *high_value > UINT32_MAX || *low_value > *high_value) {
    return kBad;
  }
  low = static_cast<uint32_t>(*low_value);
  high = static_cast<uint32_t>(*high_value);
  return kOk;
}

int32_t CLI_CompareHelpWords(const char* a, const char* b) {
  a = a ? a : "";
  b = b ? b : "";
  const bool a_ends = kEndWord == a;
  const bool b_ends = kEndWord == b;
  if (a_ends || b_ends) return a_ends == b_ends ? 0 : (a_ends ? 1 : -1);
  uint32_t a_value = 0;
  uint32_t b_value = 0;
  const bool a_number = VOS_StrToUint(a, a_value) == 0;
  const bool b_number = VOS_StrToUint(b, b_value) == 0;
  if (a_number != b_number) return a_number ? -1 : 1;
  if (a_number) return a_value == b_value ? 0 : (a_value < b_value ? -1 : 1);
  const int32_t order = VOS_StrCmp(a, b);
  return order == 0 ? 0 : (order < 0 ? -1 : 1);
}

}  // namespace yrn
