// The keys of encrypted files, and the three numbers by which the gateway knows one.

#pragma once

#include <array>
#include <cstdint>

namespace yrn {

// The cipher takes its key from the front.
using FsmKey = std::array<uint8_t, 64>;

struct FsmKeyInfo {
  uint32_t index = 0;
  uint32_t cycle = 0;
  uint32_t center = 0;
};

struct FsmUserKey {
  uint32_t cycle = 0;
  uint32_t index = 0;
  uint32_t center = 0;
  FsmKey key{};
};

}  // namespace yrn
