// Uploads that their programs close at once, to servers that read them only a little later: what
// the orphans' bounds must never cut while the pool is not tight.

#pragma once

#include <cstddef>
#include <cstdint>

namespace yrn::test {

struct ClosedUploads {
  const char* name;
  size_t count;
  uint32_t bytes;
  uint32_t send_buffer;  // 0 keeps the usual one
};

inline constexpr ClosedUploads kClosedUploads[] = {
    {"20 of 200 KB, buffers of 256 KB", 20, 200 * 1024, 256 * 1024},
    {"30 that fill the usual buffers", 30, 65536, 0},
};

}  // namespace yrn::test
