// The addresses of several interfaces by prefix, to find the one with which a new address would
// conflict. Addresses and masks are in network order. Under the global section.

#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "net/ip/control_block.h"
#include "os/memory/pool_ptr.h"

namespace yrn {

// What counts as a conflict besides the same address. The highest bit given holds.
inline constexpr uint32_t kConflictOverlap = 0;
inline constexpr uint32_t kConflictShorterMask = 1;  // an enclosing subnet, its mask below a limit
inline constexpr uint32_t kConflictEnclosing = 2;    // any enclosing subnet
inline constexpr uint32_t kConflictSameSubnet = 8;
inline constexpr uint32_t kConflictAddressOnly = 16;

struct AddressTree {
  static constexpr uint32_t kMemNode = 0x1190220;

  using Prefix = std::pair<uint32_t, uint32_t>;  // subnet and mask
  using Node = std::pair<const Prefix, const IP_IFADDR_S*>;

  std::multimap<Prefix, const IP_IFADDR_S*, std::less<>, PoolAllocator<Node, kMemNode>> entries;
};

// The entry must stay where it is until it is removed. False without memory, or for a bad mask.
bool IP_AddrTreeInsert(AddressTree& tree, const IP_IFADDR_S& entry);
// False when it was not there.
bool IP_AddrTreeRemove(AddressTree& tree, const IP_IFADDR_S& entry);

// An entry of another control block than `asker` that conflicts, or null. Without an asker only
// the same address does. `mask_limit` is in host order.
const IP_IFADDR_S* IP_AddrTreeLookup(const AddressTree& tree, const IP_CTL_S* asker,
                                     uint32_t address, uint32_t mask, uint32_t kind,
                                     uint32_t mask_limit = 0);

// Where there is no tree to ask, nothing can be shown to be free, so that too is a conflict.
bool IP_CheckAddrConflict(const IP_CTL_S& control, uint32_t address, uint32_t mask, uint32_t kind);

}  // namespace yrn
