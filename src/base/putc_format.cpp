#include "base/putc_format.h"

#include <string_view>

#include "base/numbers.h"
#include "base/strings.h"
#include "base/variable_arguments.h"

namespace yrn {
namespace {

constexpr int32_t kDefaultStringPrecision = 10000;

struct Directive {
  char sign = '\0';
  bool left_adjust = false;
  bool zero_pad = false;
  int32_t width = 0;
  int32_t precision = -1;  // none
};

struct Field {
  int32_t zeros = 0;
  std::string_view text;
};

using Digits = std::array<char, 12>;

int32_t read_count(const char*& format, VariableArguments& arguments) {
  if (*format != '*') return static_cast<int32_t>(VOS_MiniSimpleStrToUl(format, &format, 10));
  ++format;
  return arguments.next<int>();
}

// Here the parts of a directive have a fixed order. Leaves the format at the conversion character.
Directive read_directive(const char*& format, VariableArguments& arguments) {
  Directive directive;
  for (; *format == '+' || *format == ' ' || *format == '-'; ++format) {
    if (*format == '-') {
      directive.left_adjust = true;
    } else {
      directive.sign = *format;
    }
  }
  directive.zero_pad = *format == '0';
  if (directive.zero_pad) ++format;
  directive.width = read_count(format, arguments);
  if (directive.width < 0) {
    directive.left_adjust = !directive.left_adjust;
    directive.width = std::max<int32_t>(static_cast<int8_t>(-int64_t{directive.width}), 0);
  }
  if (*format == '.') directive.precision = read_count(++format, arguments);
  if (*format == 'l' || *format == 'F') ++format;
  return directive;
}

Field convert_number(char conversion, Directive& directive, uint32_t value, Digits& digits) {
  const bool is_signed = conversion == 'd' || conversion == 'i';
  const bool decimal = is_signed || conversion == 'u';
  if (is_signed && static_cast<int32_t>(value) < 0) {
    directive.sign = '-';
    value = -value;
  }
  VOS_UintToStrRadix(value, digits, decimal ? 10 : conversion == 'o' ? 8 : 16);
  if (conversion == 'x') VOS_StrToLower(digits.data());

  int32_t least_digits = directive.precision;
  if (least_digits < 0 && directive.zero_pad) {
    least_digits = directive.width - (decimal && directive.sign != '\0' ? 1 : 0);
  }
  const auto length = static_cast<int32_t>(VOS_StrLen(digits.data()));
  return {std::max(least_digits, length) - length, digits.data()};
}

// The field may point into `digits`.
Field convert(char conversion, Directive& directive, VariableArguments& arguments, Digits& digits) {
  if (VOS_StrChr("diuoxXp", conversion)) {
    return convert_number(conversion, directive, arguments.next<uint32_t>(), digits);
  }
  if (VOS_StrChr("eEf", conversion)) return {.text = "FLOATS? wrong formatter installed!"};
  if (conversion == 'c') {
    digits = {static_cast<char>(arguments.next<int>())};
    return {.text = digits.data()};
  }
  if (conversion == 's') {
    const char* text = arguments.next<const char*>();
    if (!text) text = "(null pointer)";
    const int32_t limit = directive.precision < 0 ? kDefaultStringPrecision : directive.precision;
    return {.text = {text, VOS_MiniStrNLen(text, limit)}};
  }
  return {.text = conversion == '%' ? "%" : "???"};
}

}  // namespace

uint32_t VOS_MiniPutcFormat(const char* format, PutCharacter put, uint32_t& position,
                            va_list arguments, char* buffer) {
  const auto repeat = [&](char c, int64_t count) {
    for (; count > 0; --count) put(c, position, buffer);
  };
  VariableArguments values(arguments);
  for (; *format != '\0'; ++format) {
    if (*format != '%') {
      repeat(*format, 1);
      continue;
    }
    Directive directive = read_directive(++format, values);
    if (*format == '\0') break;
    Digits digits{};
    const Field field = convert(*format, directive, values, digits);
    const int64_t signs = directive.sign != '\0' ? 1 : 0;
    const int64_t padding = directive.width - signs - field.zeros - std::ssize(field.text);

    if (!directive.left_adjust) repeat(' ', padding);
    repeat(directive.sign, signs);
    repeat('0', field.zeros);
    for (const char c : field.text) repeat(c, 1);
    if (directive.left_adjust) repeat(' ', padding);
  }
  buffer[position] = '\0';
  return position;
}

void VOS_MiniPutcToBuffer(char c, uint32_t& position, char* buffer) {
  if (c == '\n') VOS_MiniPutcToBuffer('\r', position, buffer);
  buffer[position] = c;
  if (position < kPutcBufferSize - 1) ++position;
}

}  // namespace yrn
