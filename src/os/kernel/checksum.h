// The Internet checksum (RFC 1071) over pieces of memory. Results are in memory order: they are
// stored into a header without a swap. The stack has its own, over packets.

#pragma once

#include <cstdint>
#include <span>

#include "base/bytes.h"

namespace yrn {

// Of the first `length` bytes of the pieces, as if they lay in one run; or of as many as there are.
uint16_t VOS_InCksum(std::span<const ByteView> pieces, size_t length);

inline uint16_t VOS_InCksumBuf(ByteView bytes) { return VOS_InCksum({&bytes, 1}, bytes.size()); }

}  // namespace yrn
