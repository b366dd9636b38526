// The multicast options of a socket. Under the global section.

#pragma once

#include <cstdint>
#include <vector>

#include "os/memory/pool_ptr.h"

namespace yrn {

class SocketOption;

inline constexpr uint32_t kNoInterface = 0xFC000000;

inline constexpr uint32_t kMemIpMulticastOptions = 0x1330000;

struct IP_MOPTIONS_S {
  struct Membership {
    uint32_t group;
    uint32_t if_index;

    bool operator==(const Membership&) const = default;
  };

  uint32_t if_index = kNoInterface;
  uint8_t ttl = 1;
  bool loop = true;
  std::vector<Membership, PoolAllocator<Membership, kMemIpMulticastOptions>> memberships;
};

// A socket has a record only while something in it differs from the defaults. Both give 0 or a
// negative error number.
int32_t IP_SetMOptions(const SocketOption& option, PoolPtr<IP_MOPTIONS_S>& options);
int32_t IP_GetMOptions(SocketOption& option, const IP_MOPTIONS_S* options);

// Leaves every group. Null is allowed.
void IP_FreeMOptions(PoolPtr<IP_MOPTIONS_S> options);

}  // namespace yrn
