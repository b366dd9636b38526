// The keys of encrypted files, and the three numbers by which the gateway knows one.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace yrn {

// The cipher takes its key from the front.
using FsmKey = std::array<uint8_t, 64>;
inline constexpr size_t kFsmKeyLength = 32;

// The indexes that this side hands out. In online mode, any but the first is the gateway's.
inline constexpr uint32_t kFsmSteadyKeyIndex = 0;
inline constexpr uint32_t kFsmUserKeyIndex = 0xFFFFFFFF;
inline constexpr uint32_t kFsmSharedKeyIndex = 0xFFFF0000;

struct FsmKeyInfo {
  uint32_t index = 0;
  uint32_t cycle = 0;
  uint32_t center = 0;

  bool operator==(const FsmKeyInfo&) const = default;
};

struct FsmUserKey {
  uint32_t cycle = 0;
  uint32_t index = 0;
  uint32_t center = 0;
  FsmKey key{};
};

constexpr FsmKeyInfo identity_of(const FsmUserKey& record) {
  return {.index = record.index, .cycle = record.cycle, .center = record.center};
}

constexpr FsmUserKey key_record(const FsmKeyInfo& identity, const FsmKey& key = {}) {
  return {.cycle = identity.cycle, .index = identity.index, .center = identity.center, .key = key};
}

}  // namespace yrn
