// The four-byte names of tasks, queues and semaphores.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace yrn {

class ObjectName {
 public:
  static constexpr size_t kLength = 4;

  constexpr ObjectName() = default;

  // Cuts a longer text ("VSOCK" becomes "VSOC") and pads a shorter one with zero bytes. Null gives
  // the empty name.
  constexpr explicit ObjectName(const char* text) {
    for (size_t i = 0; text != nullptr && i < kLength && text[i] != '\0'; ++i) bytes_[i] = text[i];
  }

  // Always terminated.
  constexpr const char* c_str() const { return bytes_.data(); }
  constexpr std::string_view text() const { return c_str(); }

  // The four bytes as one number, the first byte lowest.
  constexpr uint32_t word() const {
    uint32_t word = 0;
    for (size_t i = kLength; i-- > 0;) word = word << 8 | static_cast<uint8_t>(bytes_[i]);
    return word;
  }

  constexpr bool operator==(const ObjectName&) const = default;

 private:
  std::array<char, kLength + 1> bytes_{};
};

}  // namespace yrn
