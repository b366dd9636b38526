// The MD5 message digest (RFC 1321), for the stack's TCP signatures.

#pragma once

#include <array>
#include <cstdint>

#include "base/bytes.h"

namespace yrn {

using Md5Digest = std::array<uint8_t, 16>;

struct VOS_MD5_CTX_S {
  std::array<uint32_t, 4> state;
  uint64_t bit_count;
  std::array<uint8_t, 64> pending;
};

void VOS_MD5Init(VOS_MD5_CTX_S& context);
void VOS_MD5Update(VOS_MD5_CTX_S& context, ByteView data);
// Wipes the context.
void VOS_MD5Final(Md5Digest& digest, VOS_MD5_CTX_S& context);

void VOS_MD5Digest(Md5Digest& digest, ByteView data);

}  // namespace yrn
