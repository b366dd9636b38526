// A ones'-complement sum does not depend on byte order, so the bytes are added as they lie in
// memory and only the folded result is swapped.

#include "net/ip/checksum.h"

#include "base/word_sum.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

uint16_t complement(uint64_t sum) { return static_cast<uint16_t>(~fold_sum(sum)); }

uint64_t sum_of_range(const MBUF_S& packet, size_t offset, size_t length) {
  uint64_t sum = 0;
  size_t done = 0;
  for (const MBUF_BLOCK_S* block = &packet.first; block && done < length; block = block->next) {
    const size_t skipped = std::min<size_t>(offset, block->length);
    offset -= skipped;
    const size_t count = std::min(block->length - skipped, length - done);
    const uint16_t part = sum_in_memory_order(block->bytes().subspan(skipped, count));
    // After an odd number of bytes a block's words straddle the packet's, which undoes the swap.
    sum += done % 2 == 0 ? swap16(part) : part;
    done += count;
  }
  if (done < length) VOS_OutPrintf("cksum: out of data\n");
  return sum;
}

uint64_t sum_of(const PseudoHeader& pseudo) {
  return uint64_t{pseudo.source} + pseudo.destination + pseudo.protocol + pseudo.length;
}

}  // namespace

uint16_t IN_SumBuffer(ByteView bytes) { return swap16(sum_in_memory_order(bytes)); }

uint16_t IN_CksumBuffer(ByteView bytes) { return complement(IN_SumBuffer(bytes)); }

uint16_t IN_CksumIpHeader(std::span<const uint8_t, 20> header) {
  return complement(sum_in_memory_order(header));
}

uint16_t IN_Cksum(const MBUF_S& packet, size_t length, size_t offset) {
  return complement(sum_of_range(packet, offset, length));
}

uint16_t transport_checksum(const PseudoHeader& pseudo, const MBUF_S& packet, size_t offset) {
  return complement(sum_of(pseudo) + sum_of_range(packet, offset, pseudo.length));
}

uint16_t transport_checksum(const PseudoHeader& pseudo, ByteView segment) {
  return complement(sum_of(pseudo) + IN_SumBuffer(segment));
}

}  // namespace yrn
