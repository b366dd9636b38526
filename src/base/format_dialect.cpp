// The printing engine of the platform's own dialect. It allocates nothing and keeps no state.

#include <charconv>
#include <optional>

#include "base/calendar.h"
#include "base/float_text.h"
#include "base/format.h"
#include "base/numbers.h"
#include "base/strings.h"
#include "base/variable_arguments.h"

namespace yrn {
namespace {

constexpr size_t kDefaultPrecision = 7;
constexpr size_t kLongPrecision = 16;

// Stores what fits before the terminator, and counts everything.
class Output {
 public:
  explicit Output(std::span<char> buffer) : buffer_(buffer) {}

  void put(char c, size_t count = 1) { std::ranges::fill(advance(count), c); }
  void put(std::string_view text) {
    const std::span<char> room = advance(text.size());
    std::ranges::copy(text.substr(0, room.size()), room.begin());
  }
  void terminate() {
    if (!buffer_.empty()) buffer_[stored()] = '\0';
  }
  size_t length() const { return length_; }

 private:
  size_t stored() const { return buffer_.empty() ? 0 : std::min(length_, buffer_.size() - 1); }

  std::span<char> advance(size_t count) {
    const size_t from = stored();
    length_ += count;
    return buffer_.subspan(from, stored() - from);
  }

  std::span<char> buffer_;
  size_t length_ = 0;
};

struct Directive {
  bool is_long = false;
  bool is_short = false;
  bool alternate_form = false;
  bool left_adjust = false;
  bool zero_pad = false;
  std::string_view sign;  // for a value that is not negative
  size_t width = 0;
  std::optional<size_t> precision;
};

// The parts of one converted value, in the order in which they are printed.
struct Field {
  std::string_view prefix;  // a sign or "0x"
  size_t leading_zeros = 0;
  std::string_view body;
  size_t trailing_zeros = 0;
  std::string_view suffix;

  size_t size() const {
    return prefix.size() + leading_zeros + body.size() + trailing_zeros + suffix.size();
  }
};

class Printer {
 public:
  Printer(Output& output, VariableArguments& arguments) : out_(output), arguments_(arguments) {}

  void run(const char* format) {
    for (; *format != '\0'; ++format) {
      if (*format != '%') {
        out_.put(*format);
        continue;
      }
      directive_ = {};
      ++format;
      while (read_modifier(format)) {
      }
      if (*format == '\0') return;
      convert(*format);
    }
  }

 private:
  // Modifiers come in any order. False, with the format left alone, at anything else.
  bool read_modifier(const char*& format) {
    if (*format >= '1' && *format <= '9') {
      directive_.width = VOS_MiniSimpleStrToUl(format, &format, 10);
    } else if (format[0] == '.' && format[1] == '*') {
      const int precision = arguments_.next<int>();
      directive_.precision = precision < 0 ? std::nullopt : std::optional<size_t>(precision);
      format += 2;
    } else if (*format == '.') {
      directive_.precision = VOS_MiniSimpleStrToUl(format + 1, &format, 10);
    } else if (read_flag(*format)) {
      ++format;
    } else {
      return false;
    }
    return true;
  }

  bool read_flag(char c) {
    switch (c) {
      case ' ':
        if (directive_.sign.empty()) directive_.sign = " ";
        return true;
      case '+':
        directive_.sign = "+";
        return true;
      case '#':
        return directive_.alternate_form = true;
      case '-':
        return directive_.left_adjust = true;
      case '0':
        return directive_.zero_pad = true;
      case 'h':
        return directive_.is_short = true;
      case 'l':
        return directive_.is_long = true;
      case '*': {
        const int64_t width = arguments_.next<int>();
        directive_.left_adjust |= width < 0;
        directive_.width = std::abs(width);
        return true;
      }
      default:
        return c == 'L';
    }
  }

  void convert(char conversion) {
    if (conversion == 'D' || conversion == 'U' || conversion == 'O') {
      directive_.is_long = true;
      conversion = VOS_CharToLower(conversion);
    }
    switch (conversion) {
      case 'd':
      case 'i':
        return print_signed();
      case 'u':
        return print_integer(next_unsigned(), 10, "");
      case 'o':
        return print_integer(next_unsigned(), 8, "");
      case 'x':
      case 'X':
        return print_hexadecimal(conversion == 'X');
      case 'p':
        return print_integer(reinterpret_cast<uintptr_t>(arguments_.next<void*>()), 16, "");
      case 'c':
        return print_character();
      case 's':
        return print_string();
      case 'n':
        return arguments_.store_through_next(out_.length(), wants_16_bits());
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        return print_float(conversion);
      case 'T':
      case 't':
        return print_date(conversion == 'T');
      default:
        return out_.put(conversion);
    }
  }

  bool wants_16_bits() const { return directive_.is_short && !directive_.is_long; }

  uint32_t next_unsigned() {
    const auto value = arguments_.next<uint32_t>();
    return wants_16_bits() ? static_cast<uint16_t>(value) : value;
  }

  void print_signed() {
    int64_t value = arguments_.next<int32_t>();
    if (wants_16_bits()) value = static_cast<int16_t>(value);
    print_integer(std::abs(value), 10, value < 0 ? "-" : directive_.sign);
  }

  void print_hexadecimal(bool capitals) {
    const uint32_t value = next_unsigned();
    const char* prefix = capitals ? "0X" : "0x";
    print_integer(value, 16, directive_.alternate_form && value != 0 ? prefix : "", capitals);
  }

  void print_integer(uint64_t value, int base, std::string_view prefix, bool capitals = false) {
    std::array<char, 24> digits{};
    if (value != 0 || directive_.precision != 0U) {
      std::to_chars(digits.data(), &digits.back(), value, base);
    }
    if (capitals) VOS_StrToUpper(digits.data());

    Field field{.prefix = prefix, .body = digits.data()};
    if (base == 8 && directive_.alternate_form && digits[0] != '0') field.leading_zeros = 1;
    if (directive_.precision) {
      directive_.zero_pad = false;
      field.leading_zeros += shortfall(field, *directive_.precision);
    }
    print(field);
  }

  void print_character() {
    const auto c = static_cast<char>(arguments_.next<int>());
    print({.body = {&c, 1}});
  }

  void print_string() {
    const char* text = arguments_.next<const char*>();
    if (!text) text = "(null)";
    print({.body = {text, directive_.precision ? strnlen(text, *directive_.precision)
                                               : std::strlen(text)}});
  }

  void print_float(char conversion) {
    const size_t precision =
        directive_.precision.value_or(directive_.is_long ? kLongPrecision : kDefaultPrecision);
    const FloatText text(arguments_.next<double>(), conversion, precision,
                         directive_.alternate_form);
    print({.prefix = text.negative() ? "-" : directive_.sign,
           .body = text.digits(),
           .trailing_zeros = text.owed_zeros(),
           .suffix = text.exponent()});
  }

  void print_date(bool with_time) {
    VOS_DATE_S date;
    VOS_TIME_S time;
    VOS_SecToDateTime(arguments_.next<uint32_t>(), date, time);
    std::array<char, sizeof "YYYY/MM/DD HH:MM:SS"> text{};
    VOS_nsprintf(text.data(), with_time ? text.size() : sizeof "YYYY/MM/DD",
                 "%04d/%02d/%02d %02d:%02d:%02d", date.year, date.month, date.day, time.hour,
                 time.minute, time.second);
    print({.prefix = directive_.sign, .body = text.data()});
  }

  static size_t shortfall(const Field& field, size_t wanted) {
    return wanted - std::min(wanted, field.size());
  }

  void print(const Field& field) {
    const size_t padding = shortfall(field, directive_.width);
    const bool pad_with_zeros = directive_.zero_pad && !directive_.left_adjust;
    if (!directive_.left_adjust && !pad_with_zeros) out_.put(' ', padding);
    out_.put(field.prefix);
    out_.put('0', field.leading_zeros + (pad_with_zeros ? padding : 0));
    out_.put(field.body);
    out_.put('0', field.trailing_zeros);
    out_.put(field.suffix);
    if (directive_.left_adjust) out_.put(' ', padding);
  }

  Output& out_;
  VariableArguments& arguments_;
  Directive directive_;
};

}  // namespace

int32_t VOS_sprintf(char* buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t length = VOS_vsprintf(buffer, format, arguments);
  va_end(arguments);
  return length;
}

int32_t VOS_vsprintf(char* buffer, const char* format, va_list arguments) {
  if (!buffer || !format) return -1;
  return VOS_MiniVsprintf({buffer, INT32_MAX}, format, arguments);
}

int32_t VOS_MiniVsprintf(std::span<char> buffer, const char* format, va_list arguments) {
  Output output(buffer);
  VariableArguments values(arguments);
  Printer(output, values).run(format);
  output.terminate();
  return static_cast<int32_t>(output.length());
}

}  // namespace yrn
