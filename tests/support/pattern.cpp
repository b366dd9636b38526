#include "support/pattern.h"

#include <openssl/sha.h>

#include <array>
#include <cstring>

namespace yrn::test {

Bytes pattern(size_t size, uint64_t seed) {
  Bytes bytes(size + sizeof(uint64_t));
  uint64_t state = seed * 0x9E3779B97F4A7C15 | 1;
  for (size_t at = 0; at < size; at += sizeof state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(bytes.data() + at, &state, sizeof state);
  }
  bytes.resize(size);
  return bytes;
}

std::string digest_of(std::span<const uint8_t> bytes) {
  std::array<uint8_t, SHA256_DIGEST_LENGTH> digest{};
  SHA256(bytes.data(), bytes.size(), digest.data());
  return to_hex(digest);
}

std::string to_hex(std::span<const uint8_t> bytes) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : bytes) text += {kDigits[byte >> 4], kDigits[byte & 0xF]};
  return text;
}

Bytes from_hex(std::string_view digits) {
  std::string packed(digits);
  std::erase(packed, ' ');
  Bytes bytes;
  for (size_t at = 0; at + 1 < packed.size(); at += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(packed.substr(at, 2), nullptr, 16)));
  }
  return bytes;
}

size_t count_in(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string_view::npos; ++at) ++count;
  return count;
}

}  // namespace yrn::test
