#include "base/scan.h"

#include <string_view>

#include "base/bytes.h"
#include "base/numbers.h"
#include "base/variable_arguments.h"

namespace yrn {
namespace {

constexpr size_t kMaxNumberLength = 31;

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_x(char c) { return c == 'x' || c == 'X'; }

struct Directive {
  bool suppressed = false;
  bool is_short = false;
  size_t width = 0;  // 0 is none
  char conversion = '\0';
};

// Leaves the format behind the conversion character, or at the terminator.
Directive read_directive(const char*& format) {
  Directive directive;
  for (; *format != '\0'; ++format) {
    if (*format == '*') {
      directive.suppressed = true;
    } else if (*format == 'h') {
      directive.is_short = true;
    } else if (is_digit(*format)) {
      directive.width = directive.width * 10 + (*format - '0');
    } else if (*format != 'l' && *format != 'q') {
      directive.conversion = *format++;
      break;
    }
  }
  return directive;
}

// The length of the number that `text` starts with, 0 when there is none. A base of 0 is settled.
size_t measure_number(std::string_view text, uint32_t& base) {
  const size_t sign = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
  const bool has_prefix =
      (base == 0 || base == 16) && text.size() > 1 && text[0] == '0' && is_x(text[1]);
  if (has_prefix) base = 16;
  if (base == 0) base = text.substr(sign).starts_with('0') ? 8 : 10;

  const std::string_view digits = base == 16   ? "0123456789abcdefABCDEF"
                                  : base == 10 ? "0123456789"
                                               : "01234567";
  const size_t first = has_prefix ? 2 : sign;
  const size_t end = std::min(text.find_first_not_of(digits, first), text.size());
  if (end > first) return end;
  return has_prefix ? 1 : 0;  // of a bare "0x" only the zero is a number
}

class Scanner {
 public:
  Scanner(const char* input, VariableArguments& arguments)
      : start_(input), rest_(input), arguments_(arguments) {}

  int32_t run(const char* format) {
    Step step = Step::kGoOn;
    while (step == Step::kGoOn && *format != '\0') {
      const char c = *format++;
      if (is_white(c)) {
        take_while(0, is_white);
      } else {
        step = c == '%' ? convert(format) : match(c);
      }
    }
    return step == Step::kInputEnded && !converted_ ? -1 : assigned_;
  }

 private:
  enum class Step { kGoOn, kStop, kInputEnded };

  Step match(char c) {
    if (rest_.empty()) return Step::kInputEnded;
    if (rest_.front() != c) return Step::kStop;
    rest_.remove_prefix(1);
    return Step::kGoOn;
  }

  Step convert(const char*& format) {
    const Directive directive = read_directive(format);
    const char conversion = directive.conversion;
    if (conversion == '\0') return Step::kStop;
    if (conversion == '%') return match('%');
    if (conversion == 'n') return store_position(directive);
    if (conversion != 'c' && conversion != '[') take_while(0, is_white);
    if (rest_.empty()) return Step::kInputEnded;

    switch (conversion) {
      case 'c':
        return store_text(directive, take(std::max<size_t>(directive.width, 1)));
      case 's':
        return store_text(directive,
                          take_while(directive.width, [](char c) { return !is_white(c); }));
      case '[':
        return scan_set(directive, format);
      case 'i':
        return scan_number(directive, 0);
      case 'o':
        return scan_number(directive, 8);
      case 'd':
      case 'u':
        return scan_number(directive, 10);
      case 'x':
      case 'X':
      case 'p':
        return scan_number(directive, 16);
      default:
        return Step::kGoOn;
    }
  }

  Step scan_set(const Directive& directive, const char*& format) {
    ScanSet members;
    format = VOS_MiniScanSet(members, format);
    const std::string_view text =
        take_while(directive.width, [&](char c) { return members.test(static_cast<uint8_t>(c)); });
    return text.empty() ? Step::kStop : store_text(directive, text);
  }

  Step scan_number(const Directive& directive, uint32_t base) {
    const size_t width =
        directive.width == 0 ? kMaxNumberLength : std::min(directive.width, kMaxNumberLength);
    const size_t length = measure_number(rest_.substr(0, width), base);
    if (length == 0) return Step::kStop;

    std::array<char, kMaxNumberLength + 1> text{};
    take(length).copy(text.data(), length);
    const bool is_signed = directive.conversion == 'd' || directive.conversion == 'i';
    store_word(directive, is_signed ? VOS_MiniStrToL(text.data(), nullptr, base)
                                    : VOS_MiniStrToUl(text.data(), nullptr, base));
    return count_item(directive);
  }

  Step store_position(const Directive& directive) {
    store_word(directive, rest_.data() - start_);
    converted_ = true;
    return Step::kGoOn;
  }

  Step store_text(const Directive& directive, std::string_view text) {
    if (!directive.suppressed) {
      char* out = arguments_.next<char*>();
      text.copy(out, text.size());
      if (directive.conversion != 'c') out[text.size()] = '\0';
    }
    return count_item(directive);
  }

  void store_word(const Directive& directive, uint32_t value) {
    if (directive.suppressed) return;
    arguments_.store_through_next(value, directive.is_short && directive.conversion != 'p');
  }

  Step count_item(const Directive& directive) {
    converted_ = true;
    if (!directive.suppressed) ++assigned_;
    return Step::kGoOn;
  }

  std::string_view take(size_t count) {
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return taken;
  }

  // A width of 0 is no limit.
  template <typename Predicate>
  std::string_view take_while(size_t width, Predicate accepts) {
    const std::string_view window = width == 0 ? rest_ : rest_.substr(0, width);
    return take(std::ranges::find_if_not(window, accepts) - window.begin());
  }

  const char* start_;
  std::string_view rest_;
  VariableArguments& arguments_;
  int32_t assigned_ = 0;
  bool converted_ = false;
};

}  // namespace

int32_t VOS_sscanf(const char* input, const char* format, ...) {
  if (!input || !format) return -1;
  va_list arguments;
  va_start(arguments, format);
  const int32_t assigned = VOS_MiniVsscanf(input, format, arguments);
  va_end(arguments);
  return assigned;
}

int32_t VOS_MiniVsscanf(const char* input, const char* format, va_list arguments) {
  VariableArguments targets(arguments);
  return Scanner(input, targets).run(format);
}

const char* VOS_MiniScanSet(ScanSet& members, const char* format) {
  members.reset();
  const bool complement = *format == '^';
  if (complement) ++format;

  // The first character is a member even when it is ']' or '-'.
  for (const char* first = format; *format != '\0'; ++format) {
    if (format != first && *format == ']') {
      ++format;
      break;
    }
    const auto byte_at = [&](int offset) { return static_cast<uint8_t>(format[offset]); };
    if (format != first && *format == '-' && format[1] != ']' && byte_at(1) >= byte_at(-1)) {
      for (size_t member = byte_at(-1); member <= byte_at(1); ++member) members.set(member);
      ++format;
    } else {
      members.set(byte_at(0));
    }
  }
  if (complement) members.flip();
  return format;
}

}  // namespace yrn
