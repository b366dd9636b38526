// Walks the options of an IP or TCP header, which share one form: a type and, unless that is END
// or NOP, a length that counts the whole option.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace yrn {

inline constexpr uint8_t kOptionEnd = 0;
inline constexpr uint8_t kOptionNop = 1;

// The options of a header fill whole 32-bit words.
constexpr size_t option_padding(size_t length) { return (4 - length % 4) % 4; }

template <typename Byte>
class OptionReader {
 public:
  explicit OptionReader(std::span<Byte> options) : rest_(options) {}

  // The next option with its type and length; a NOP is one byte. Nothing at the end, and at an
  // option whose length is impossible.
  std::optional<std::span<Byte>> next() {
    if (rest_.empty() || rest_[0] == kOptionEnd) return std::nullopt;
    size_t length = 1;
    if (rest_[0] != kOptionNop) {
      length = rest_.size() < 2 ? 0 : rest_[1];
      malformed_ = length < 2 || length > rest_.size();
      if (malformed_) return std::nullopt;
    }
    const std::span<Byte> option = rest_.first(length);
    rest_ = rest_.subspan(length);
    return option;
  }

  bool malformed() const { return malformed_; }

 private:
  std::span<Byte> rest_;
  bool malformed_ = false;
};

}  // namespace yrn
