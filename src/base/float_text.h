// The digits of the floating conversions in the platform's printing dialect. They come from
// repeated division and multiplication by ten and are rounded half up, so the last ones may differ
// from C's.

#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace yrn {

// The text reads: digits(), then owed_zeros() zeros, then exponent().
class FloatText {
 public:
  // The conversion is one of e, E, f, g and G.
  FloatText(double value, char conversion, size_t precision, bool alternate_form);

  // False for a negative value that was rounded to zero.
  bool negative() const { return negative_; }
  std::string_view digits() const { return {&digits_[begin_], end_ - begin_}; }
  size_t owed_zeros() const { return owed_zeros_; }
  std::string_view exponent() const { return exponent_.data(); }

 private:
  class DigitSource;

  void write_fixed(DigitSource& source, size_t precision, bool force_point);
  void write_scientific(DigitSource& source, size_t precision, bool force_point, char letter);
  void write_general(DigitSource& source, size_t precision, bool alternate_form, char letter);
  void write_fraction(DigitSource& source, size_t precision, bool force_point);
  bool round_carries_out(DigitSource& source);
  void drop_trailing_zeros();

  std::array<char, 384> digits_{};  // the first is spare, for a carry
  size_t begin_ = 1;
  size_t end_ = 1;
  size_t owed_zeros_ = 0;
  std::array<char, 8> exponent_{};
  bool negative_;
};

}  // namespace yrn
