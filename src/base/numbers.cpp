#include "base/numbers.h"

#include <charconv>
#include <cinttypes>

#include "base/bytes.h"
#include "base/format.h"
#include "base/scan.h"
#include "base/strings.h"

namespace yrn {
namespace {

constexpr int32_t kFailed = -1;
constexpr uint32_t kMaxRadix = 36;
constexpr const char* kMiniWhiteSpace = " \t\r\n";
constexpr const char* kCWhiteSpace = " \t\r\n\v\f";

// Above every base for what is neither a digit nor a letter.
uint32_t digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = VOS_CharToLower(c);
  return VOS_MiniIsLower(lower) ? lower - 'a' + 10 : UINT32_MAX;
}

struct Number {
  static constexpr uint64_t kOverflow = uint64_t{1} << 32;

  bool negative = false;
  uint64_t magnitude = 0;  // stops at kOverflow

  uint32_t as_unsigned() const {
    if (magnitude == kOverflow) return UINT32_MAX;
    return static_cast<uint32_t>(negative ? -magnitude : magnitude);
  }
  int32_t as_signed() const {
    const auto value = static_cast<int64_t>(negative ? -magnitude : magnitude);
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  }
};

Number parse_number(const char* text, const char** end, uint32_t base, const char* white_space) {
  const char* at = text + std::strspn(text, white_space);
  Number number{.negative = *at == '-'};
  if (*at == '-' || *at == '+') ++at;
  if ((base == 0 || base == 16) && at[0] == '0' && VOS_CharToLower(at[1]) == 'x') {
    at += 2;
    base = 16;
  }
  if (base == 0) base = *at == '0' ? 8 : 10;

  const char* const digits = at;
  for (; digit_value(*at) < base; ++at) {
    number.magnitude = std::min(number.magnitude * base + digit_value(*at), Number::kOverflow);
  }
  if (end) *end = at == digits ? text : at;
  return number;
}

template <typename Word>
int32_t scan_word(const char* text, const char* format, Word& value) {
  value = 0;
  return VOS_sscanf(text, format, &value) == 1 ? 0 : kFailed;
}

int32_t scan_in_range(const char* text, const char* format, int32_t& value, int32_t minimum,
                      int32_t maximum) {
  return scan_word(text, format, value) == 0 && minimum <= value && value <= maximum ? 0 : kFailed;
}

}  // namespace

uint32_t VOS_StrToUl(const char* text, const char** end, uint32_t base) {
  return parse_number(text, end, base, kCWhiteSpace).as_unsigned();
}

uint32_t VOS_MiniStrToUl(const char* text, const char** end, uint32_t base) {
  return parse_number(text, end, base, kMiniWhiteSpace).as_unsigned();
}

int32_t VOS_MiniStrToL(const char* text, const char** end, uint32_t base) {
  return parse_number(text, end, base, kMiniWhiteSpace).as_signed();
}

uint32_t VOS_MiniSimpleStrToUl(const char* text, const char** end, uint32_t base) {
  if (base == 0 && text[0] == '0' && text[1] == 'x' && digit_value(text[2]) < 16) {
    text += 2;
    base = 16;
  }
  if (base == 0) base = text[0] == '0' ? 8 : 10;
  uint32_t value = 0;
  for (; digit_value(*text) < std::min(base, 16U); ++text)
    value = value * base + digit_value(*text);
  if (end) *end = text;
  return value;
}

int32_t VOS_StrToInt(const char* text, int32_t& value) { return scan_word(text, "%d", value); }

int32_t VOS_StrToIntInRange(const char* text, int32_t& value, int32_t minimum, int32_t maximum) {
  return scan_in_range(text, "%d", value, minimum, maximum);
}

int32_t VOS_StrToUint(const char* text, uint32_t& value) { return scan_word(text, "%u", value); }

int32_t VOS_HexStrToInt(const char* text, int32_t& value) { return scan_word(text, "%x", value); }

int32_t VOS_HexStrToIntInRange(const char* text, int32_t& value, int32_t minimum, int32_t maximum) {
  return scan_in_range(text, "%x", value, minimum, maximum);
}

int32_t VOS_HexStrToUint(const char* text, uint32_t& value) { return scan_word(text, "%x", value); }

int32_t VOS_IntToStr(int32_t value, std::span<char> buffer) {
  return VOS_nsprintf(buffer.data(), buffer.size(), "%d", value) > 0 ? 0 : kFailed;
}

int32_t VOS_UintToHexStr(uint32_t value, std::span<char> buffer) {
  return VOS_nsprintf(buffer.data(), buffer.size(), "%x", value) > 0 ? 0 : kFailed;
}

void VOS_UintToStrRadix(uint32_t value, std::span<char> buffer, uint32_t radix) {
  if (buffer.empty()) return;
  char* end = buffer.data();
  if (radix >= 2 && radix <= kMaxRadix) {
    const auto result =
        std::to_chars(buffer.data(), &buffer.back(), value, static_cast<int>(radix));
    if (result.ec == std::errc{}) end = result.ptr;
  }
  *end = '\0';
  VOS_StrToUpper(buffer.data());
}

int32_t VOS_Uint64ToStr(std::span<char> buffer, uint32_t high, uint32_t low) {
  return VOS_nsprintf(buffer.data(), buffer.size(), "%" PRIu64, uint64_t{high} << 32 | low);
}

std::string VOS_IpAddrToStr(uint32_t address) {
  return format_text("%u.%u.%u.%u", address >> 24, address >> 16 & 0xFF, address >> 8 & 0xFF,
                     address & 0xFF);
}

int32_t VOS_StrToIpAddr(const char* text, uint32_t& address) {
  uint32_t a = 0, b = 0, c = 0, d = 0;
  if (VOS_sscanf(text, "%d.%d.%d.%d", &a, &b, &c, &d) != 4) return kFailed;
  if (std::max({a, b, c, d}) > UINT8_MAX) return kFailed;
  address = a << 24 | b << 16 | c << 8 | d;
  return 0;
}

uint32_t VOS_MiniCharsToLong(const char* characters) { return load_be32(characters); }

char* VOS_MiniLongToChars(uint32_t value, std::span<char, 5> buffer) {
  store_be32(buffer.data(), value);
  buffer.back() = '\0';
  return buffer.data();
}

int32_t VOS_MiniBcdToLong(const PackedDecimal& digits, uint32_t& value) {
  uint64_t sum = 0;
  for (auto pair = digits.rbegin(); pair != digits.rend(); ++pair) {
    sum = sum * 100 + (*pair & 0xFU) * 10 + (*pair >> 4U);
  }
  if (sum > UINT32_MAX) return kFailed;
  value = static_cast<uint32_t>(sum);
  return 0;
}

PackedDecimal VOS_MiniLongToBcd(uint32_t value) {
  PackedDecimal digits{};
  for (uint8_t& pair : digits) {
    pair = (value % 10) << 4 | value / 10 % 10;
    value /= 100;
  }
  return digits;
}

}  // namespace yrn
