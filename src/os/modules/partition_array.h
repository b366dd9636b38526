// The message module's tables, which are taken from a partition at start-up and never given back.

#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "os/memory/partitions.h"

namespace yrn {

// Empty without memory.
template <typename T>
std::span<T> partition_array(uint8_t partition, size_t count) {
  auto* first = static_cast<T*>(VOS_MemAlloc(0, partition, count * sizeof(T)));
  if (!first) return {};
  std::uninitialized_value_construct_n(first, count);
  return {first, count};
}

}  // namespace yrn
