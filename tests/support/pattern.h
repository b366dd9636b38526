// Test data in which a lost, doubled or misplaced byte shows.

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace yrn::test {

using Bytes = std::vector<uint8_t>;

// Pseudo-random bytes, the same for the same seed.
Bytes pattern(size_t size, uint64_t seed = 1);

// The SHA-256 digest in hexadecimal: a comparison of two prints a line, not megabytes.
std::string digest_of(std::span<const uint8_t> bytes);

std::string to_hex(std::span<const uint8_t> bytes);
Bytes from_hex(std::string_view digits);  // blanks are skipped

size_t count_in(std::string_view text, std::string_view part);

inline Bytes to_bytes(std::string_view text) { return {text.begin(), text.end()}; }
inline std::string to_text(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace yrn::test
