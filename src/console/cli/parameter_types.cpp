// The acceptance rules of the parameter types. Runs in the task that matches a line.

#include "console/cli/parameter_types.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "console/cli/text.h"
#include "console/cli/text_values.h"
#include "console/cli/words.h"
#include "console/config_file/sections.h"

namespace yrn {
namespace {

constexpr std::array<std::pair<std::string_view, ParaType>, 7> kFixedTypes = {{
    {"TEXT", ParaType::kText},
    {"X.X.X.X", ParaType::kAddress},
    {"YYYY/MM/DD", ParaType::kDate},
    {"HH:MM:SS", ParaType::kTime},
    {"N.H-H-H", ParaType::kNodeMac},
    {"H-H-H", ParaType::kMac},
    {"X.X.X.X/M", ParaType::kAddressMask},
}};
constexpr std::array<std::pair<std::string_view, ParaType>, 4> kRangedTypes = {{
    {"STRING", ParaType::kString},
    {"INTEGER", ParaType::kInteger},
    {"HEX", ParaType::kHex},
    {"ENUM", ParaType::kEnum},
}};

constexpr size_t kDecimalDigitsMax = 10;
constexpr size_t kHexDigitsMax = 8;
constexpr char kQuote = '"';
constexpr unsigned char kPrintableFirst = 32;
constexpr unsigned char kPrintableLast = 126;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  const char lower = VOS_CharToLower(c);
  return is_digit(c) || (lower >= 'a' && lower <= 'f');
}
bool is_printable(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= kPrintableFirst && byte <= kPrintableLast;
}

bool may_tolerate(const CliTermState& state, uint32_t tolerance) {
  return tolerance == 1 && (CFM_IsCfgBusy() == 1 || state.match_mark == 1);
}

const CmdElement* element_at(const CmdCandidate& candidate, uint32_t word) {
  return candidate.path == nullptr ? nullptr : CLI_VectorSlot<CmdElement>(*candidate.path, word);
}

std::string_view significant_digits(std::string_view digits) {
  const size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? digits.substr(digits.empty() ? 0 : digits.size() - 1)
                                         : digits.substr(first);
}

// The value of a word of digits of the radix, refused past the digit count or 32 bits.
std::optional<uint32_t> number_value(std::string_view word, bool hex) {
  const auto digit = hex ? is_hex_digit : is_digit;
  if (!std::all_of(word.begin(), word.end(), digit)) return std::nullopt;
  const std::string_view digits = significant_digits(word);
  if (digits.size() > (hex ? kHexDigitsMax : kDecimalDigitsMax)) return std::nullopt;
  uint64_t value = 0;
  for (const char c : digits) {
    const char lower = VOS_CharToLower(c);
    value = value * (hex ? 16 : 10) + (is_digit(c) ? c - '0' : lower - 'a' + 10);
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

bool in_bounds(const CmdWordDesc& desc, uint64_t value) {
  return static_cast<uint64_t>(desc.min) <= value && value <= static_cast<uint64_t>(desc.max);
}

bool meets_step_and_power(const CmdWordDesc& desc, uint32_t value) {
  if (desc.multiple > 1 && value % desc.multiple != 0) return false;
  return desc.power == 0 || CLI_IsPowerOf(value, desc.power) == 0;
}

// Another INTEGER at the same word, of other bounds that hold the value and overlap this one's.
bool integer_elsewhere(const CmdCandidate& candidate, const CliVector& candidates, uint32_t word,
                       const CmdWordDesc& own, uint32_t value) {
  for (size_t i = 0; i < candidates.used; ++i) {
    const auto* other = static_cast<const CmdCandidate*>(candidates.slots[i]);
    if (other == nullptr || other == &candidate) continue;
    const CmdElement* element = element_at(*other, word);
    if (element == nullptr || CLI_GetParaType(*element->descriptor) != ParaType::kInteger) continue;
    const CmdWordDesc& desc = *element->descriptor;
    if (CLI_EqualIgnoringCase(desc.text, own.text)) continue;
    if (in_bounds(desc, value) && desc.min <= own.max && own.min <= desc.max) return true;
  }
  return false;
}

uint32_t match_number(CmdCandidate& candidate, const CliVector& candidates, uint32_t word,
                      const CmdWordDesc& desc, std::string_view text, bool hex, bool tolerate) {
  const auto value = number_value(text, hex);
  if (!value || !meets_step_and_power(desc, *value)) return kGradeUnrecognized;
  const uint32_t grade = hex ? kGradeHex : kGradeInteger;
  if (in_bounds(desc, *value)) return grade;
  if (!hex && tolerate && integer_elsewhere(candidate, candidates, word, desc, *value)) {
    candidate.tolerated = 1;
    return grade;
  }
  return kGradeUnrecognized;
}

uint32_t match_enum(CmdCandidate& candidate, const CmdWordDesc& desc, std::string_view text,
                    bool tolerate) {
  bool listed = false;
  if (desc.enum_words != nullptr) {
    CLI_VectorForEach<const char>(*desc.enum_words,
                                  [&](const char* allowed) { listed = listed || text == allowed; });
  }
  if (listed) return kGradeEnum;
  if (!tolerate) return kGradeUnrecognized;
  candidate.tolerated = 1;
  return kGradeEnum;
}

uint32_t match_string(CmdCandidate& candidate, const CmdWordDesc& desc, std::string_view text,
                      bool tolerate) {
  if (!std::all_of(text.begin(), text.end(), is_printable)) return kGradeUnrecognized;
  if (text.find_first_not_of(kQuote) == std::string_view::npos) return kGradeUnrecognized;
  if (in_bounds(desc, text.size())) return kGradeString;
  if (!tolerate) return kGradeUnrecognized;
  candidate.tolerated = 1;
  return kGradeString;
}

uint32_t match_word(CmdCandidate& candidate, const CliVector& candidates, uint32_t word,
                    const CmdWordDesc& desc, std::string_view text, bool tolerate) {
  CliDate date{};
  CliTime time{};
  switch (CLI_GetParaType(desc)) {
    case ParaType::kAddress:
      return CLI_CheckIpAddr(text) == 0 ? kGradeAddress : kGradeUnrecognized;
    case ParaType::kTime:
      return CLI_ParseTime(text, time) == 0 ? kGradeAddress : kGradeUnrecognized;
    case ParaType::kDate:
      return CLI_ParseDate(text, date) == 0 ? kGradeAddress : kGradeUnrecognized;
    case ParaType::kNodeMac:
      return CLI_CheckMacN4(text) == 0 ? kGradeNodeMac : kGradeUnrecognized;
    case ParaType::kMac:
      return CLI_CheckMacH3(text) == 0 ? kGradeMac : kGradeUnrecognized;
    case ParaType::kInteger:
      return match_number(candidate, candidates, word, desc, text, false, tolerate);
    case ParaType::kHex:
      return match_number(candidate, candidates, word, desc, text, true, tolerate);
    case ParaType::kEnum:
      return match_enum(candidate, desc, text, tolerate);
    case ParaType::kString:
      return match_string(candidate, desc, text, tolerate);
    case ParaType::kText:         // graded by the matcher itself
    case ParaType::kAddressMask:  // no word is ever accepted
    case ParaType::kKeyword:
      return kGradeUnrecognized;
  }
  return kGradeUnrecognized;
}

// N.H-H-H: hexadecimal digits, '.' as the separator until the first one, then only '-'.
bool partial_node_mac(std::string_view partial) {
  bool dotted = false;
  for (const char c : partial) {
    if (is_hex_digit(c)) continue;
    if (!dotted && c == '.') {
      dotted = true;
    } else if (!dotted || c != '-') {
      return false;
    }
  }
  return true;
}

bool all_of_set(std::string_view partial, std::string_view extra, bool hex) {
  return std::all_of(partial.begin(), partial.end(), [&](char c) {
    return (hex ? is_hex_digit(c) : is_digit(c)) || extra.find(c) != std::string_view::npos;
  });
}

}  // namespace

ParaType CLI_GetParaType(const CmdWordDesc& descriptor) {
  const std::string_view text = descriptor.text;
  for (const auto& [name, type] : kFixedTypes) {
    if (text == name) return type;
  }
  for (const auto& [family, type] : kRangedTypes) {
    if (text.starts_with(family)) return type;
  }
  return ParaType::kKeyword;
}

uint32_t CLI_MatchParaType(CmdCandidate& candidate, const CliVector& candidates, uint32_t word,
                           const CliTermState& state, const char* explicit_word,
                           uint32_t tolerance) {
  const CmdElement* element = element_at(candidate, word);
  if (element == nullptr || element->descriptor == nullptr) return kGradeUnrecognized;
  const bool tolerate = may_tolerate(state, tolerance);
  if (explicit_word != nullptr) {
    return match_word(candidate, candidates, word, *element->descriptor, explicit_word, tolerate);
  }
  CliVector* typed = CLI_SplitLine(state.input_line);
  const char* text = typed == nullptr ? nullptr : CLI_VectorSlot<const char>(*typed, word);
  const uint32_t grade = text == nullptr ? kGradeUnrecognized
                                         : match_word(candidate, candidates, word,
                                                      *element->descriptor, text, tolerate);
  CLI_FreeWordVec(typed);
  return grade;
}

uint32_t CLI_IsPartialParaWord(const CmdElement& element, std::string_view partial) {
  bool may_become = false;
  switch (CLI_GetParaType(*element.descriptor)) {
    case ParaType::kAddress:
      may_become = all_of_set(partial, "./", false);
      break;
    case ParaType::kTime:
      may_become = all_of_set(partial, ":/", false);
      break;
    case ParaType::kDate:
      may_become = all_of_set(partial, "/", false);
      break;
    case ParaType::kHex:
      may_become = all_of_set(partial, "", true);
      break;
    case ParaType::kNodeMac:
      may_become = partial_node_mac(partial);
      break;
    case ParaType::kMac:
      may_become = all_of_set(partial, "-", true);
      break;
    case ParaType::kInteger:
      may_become = all_of_set(partial, "", false);
      break;
    case ParaType::kEnum:
      may_become = true;
      break;
    case ParaType::kString:
      may_become = std::all_of(partial.begin(), partial.end(), is_printable);
      break;
    case ParaType::kText:
    case ParaType::kAddressMask:
    case ParaType::kKeyword:
      may_become = false;
      break;
  }
  return may_become ? 0 : 1;
}

uint32_t CLI_IsPowerOf(uint32_t value, uint32_t base) {
  auto quotient = static_cast<int32_t>(value);
  const auto divisor = static_cast<int32_t>(base);
  // Bases 0 and -1 would never end the division (nor could INT32_MIN be divided by -1).
  if (divisor == 1 || divisor == 0 || divisor == -1) return quotient == 1 ? 0 : 1;
  while ((quotient < 0 || quotient > 1) && quotient % divisor == 0) quotient /= divisor;
  return quotient == 1 ? 0 : 1;
}

}  // namespace yrn
