#include "os/kernel/checksum.h"

#include "base/word_sum.h"
#include "os/kernel/assert.h"

namespace yrn {

uint16_t VOS_InCksum(std::span<const ByteView> pieces, size_t length) {
  uint64_t sum = 0;
  size_t done = 0;
  for (const ByteView piece : pieces) {
    const ByteView counted = piece.first(std::min(piece.size(), length - done));
    const uint16_t part = sum_in_memory_order(counted);
    // After an odd number of bytes a piece's words straddle those of the whole.
    sum += done % 2 == 0 ? part : swap16(part);
    done += counted.size();
  }
  VOS_Assert_X(done == length);
  return static_cast<uint16_t>(~fold_sum(sum));
}

}  // namespace yrn
