// The ones'-complement sum of 16-bit words, on which the Internet checksums rest (RFC 1071).

#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace yrn {

constexpr uint16_t fold_sum(uint64_t sum) {
  while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(sum);
}

// Of the words as they lie in memory; an odd last byte is paired with zero. The sum does not depend
// on the word size, so the bytes are added eight at a time.
inline uint16_t sum_in_memory_order(ByteView bytes) {
  uint64_t low = 0;
  uint64_t high = 0;
  const auto add = [&](uint64_t word) {
    low += static_cast<uint32_t>(word);
    high += word >> 32;
  };
  const size_t whole = bytes.size() - bytes.size() % sizeof(uint64_t);
  for (size_t i = 0; i < whole; i += sizeof(uint64_t)) add(load<uint64_t>(bytes.data() + i));
  uint64_t tail = 0;
  for (size_t i = bytes.size(); i > whole; --i) tail = tail << 8 | bytes[i - 1];
  add(tail);
  return fold_sum(low + high);
}

}  // namespace yrn
