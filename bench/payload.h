// What the benchmark's streams carry. Every byte is checked where it arrives, at the cost of one
// comparison, so that the check is not what is measured.

#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "support/wire.h"

namespace yrn::test {

// The most that one call sends or receives.
inline constexpr size_t kChunkSize = 64 << 10;

// Up to kChunkSize bytes from that place of an endless stream.
View payload_at(size_t offset, size_t count);

bool is_payload(size_t offset, View bytes);

// A wrong byte or a failed call ends the benchmark.
inline void check(bool holds, const char* fault) {
  if (!holds) throw std::runtime_error(fault);
}

}  // namespace yrn::test
