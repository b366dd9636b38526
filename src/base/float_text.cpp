#include "base/float_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/format.h"

namespace yrn {
namespace {

constexpr size_t kMaxPrecision = 39;
constexpr double kSmallestFixed = 0.0001;

}  // namespace

// Hands out the decimal digits of a magnitude: those of the integer part, then the fraction's.
class FloatText::DigitSource {
 public:
  explicit DigitSource(double magnitude) {
    double whole = 0;
    fraction_ = std::modf(magnitude, &whole);
    while (whole != 0) {
      const double tenths = std::modf(whole / 10, &whole);
      // The small addition makes up for a quotient that came out just below its true value.
      whole_[whole_left_++] = static_cast<char>('0' + std::min((tenths + 0.01) * 10, 9.0));
    }
  }

  size_t whole_digits_left() const { return whole_left_; }
  double fraction() const { return fraction_; }

  char next() {
    if (whole_left_ > 0) return whole_[--whole_left_];
    double digit = 0;
    fraction_ = std::modf(fraction_ * 10, &digit);
    return static_cast<char>('0' + digit);
  }

  // How many zeros the fraction has before its first other digit.
  size_t leading_fraction_zeros() const {
    size_t zeros = 0;
    for (double rest = fraction_; rest > 0 && (rest *= 10) < 1;) ++zeros;
    return zeros;
  }

 private:
  std::array<char, DBL_MAX_10_EXP + 1> whole_{};  // the units first
  size_t whole_left_ = 0;
  double fraction_ = 0;
};

FloatText::FloatText(double value, char conversion, size_t precision, bool alternate_form)
    : negative_(value < 0) {
  if (!std::isfinite(value)) {
    end_ += std::string_view(std::isnan(value) ? "nan" : "inf").copy(&digits_[begin_], 3);
    return;
  }
  const bool general = conversion == 'g' || conversion == 'G';
  if (precision > kMaxPrecision) {
    if (!general || alternate_form) owed_zeros_ = precision - kMaxPrecision;
    precision = kMaxPrecision;
  }

  DigitSource source(std::fabs(value));
  if (general) {
    write_general(source, precision, alternate_form, conversion == 'g' ? 'e' : 'E');
  } else if (conversion == 'f') {
    write_fixed(source, precision, alternate_form);
  } else {
    write_scientific(source, precision, alternate_form, conversion);
  }
  if (digits().find_first_not_of("0.") == std::string_view::npos) negative_ = false;
}

void FloatText::write_fixed(DigitSource& source, size_t precision, bool force_point) {
  if (source.whole_digits_left() == 0) digits_[end_++] = '0';
  while (source.whole_digits_left() > 0) digits_[end_++] = source.next();
  write_fraction(source, precision, force_point);
  if (round_carries_out(source)) digits_[--begin_] = '1';
}

void FloatText::write_scientific(DigitSource& source, size_t precision, bool force_point,
                                 char letter) {
  int exponent = static_cast<int>(source.whole_digits_left()) - 1;
  const bool is_zero = exponent < 0 && source.fraction() == 0;
  char first = source.next();
  for (; first == '0' && !is_zero; --exponent) first = source.next();
  digits_[end_++] = first;

  write_fraction(source, precision, force_point);
  if (round_carries_out(source)) {
    digits_[begin_] = '1';
    ++exponent;
  }
  VOS_nsprintf(exponent_.data(), exponent_.size(), "%c%+03d", letter, is_zero ? 0 : exponent);
}

// Here the precision counts significant digits.
void FloatText::write_general(DigitSource& source, size_t precision, bool alternate_form,
                              char letter) {
  precision = std::max<size_t>(precision, 1);
  const size_t whole = source.whole_digits_left();
  const bool tiny = whole == 0 && source.fraction() > 0 && source.fraction() < kSmallestFixed;
  if (whole > precision || tiny) {
    write_scientific(source, precision - 1, alternate_form, letter);
  } else {
    const size_t left = precision - whole;
    write_fixed(source, left == 0 ? 0 : left + source.leading_fraction_zeros(), alternate_form);
  }
  if (!alternate_form) drop_trailing_zeros();
}

void FloatText::write_fraction(DigitSource& source, size_t precision, bool force_point) {
  if (precision > 0 || force_point) digits_[end_++] = '.';
  for (size_t i = 0; i < precision; ++i) digits_[end_++] = source.next();
}

bool FloatText::round_carries_out(DigitSource& source) {
  if (source.next() < '5') return false;
  for (size_t i = end_; i-- > begin_;) {
    if (digits_[i] == '.') continue;
    if (++digits_[i] <= '9') return false;
    digits_[i] = '0';
  }
  return true;
}

void FloatText::drop_trailing_zeros() {
  if (digits().find('.') == std::string_view::npos) return;
  while (digits_[end_ - 1] == '0') --end_;
  if (digits_[end_ - 1] == '.') --end_;
}

}  // namespace yrn
