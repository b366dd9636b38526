#include "net/ip/address_tree.h"

#include <algorithm>

#include "net/iface/index_table.h"
#include "net/ip/address_checks.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

// Whether an entry whose subnet holds the address conflicts with it.
bool IP_AddrTreeCheckNode(const IP_IFADDR_S& entry, uint32_t address, uint32_t mask, uint32_t kind,
                          uint32_t mask_limit) {
  const uint32_t entry_mask = swap32(entry.subnet_mask);
  const bool encloses = entry_mask <= swap32(mask);
  if (entry.address == address) return true;
  if ((kind & kConflictAddressOnly) != 0) return false;
  if ((kind & kConflictSameSubnet) != 0) return entry.subnet_mask == mask;
  if ((kind & kConflictEnclosing) != 0) return encloses;
  if ((kind & kConflictShorterMask) != 0) return encloses && entry_mask < mask_limit;
  return !encloses || (entry.address & mask) == (address & mask);
}

}  // namespace

bool IP_AddrTreeInsert(AddressTree& tree, const IP_IFADDR_S& entry) {
  if (IP_IsBadMask(swap32(entry.subnet_mask))) return false;
  try {
    tree.entries.emplace(AddressTree::Prefix(entry.subnet, entry.subnet_mask), &entry);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool IP_AddrTreeRemove(AddressTree& tree, const IP_IFADDR_S& entry) {
  const auto [first, last] =
      tree.entries.equal_range(AddressTree::Prefix(entry.subnet, entry.subnet_mask));
  const auto found = std::find_if(first, last, [&](const auto& it) { return it.second == &entry; });
  if (found == last) return false;
  tree.entries.erase(found);
  return true;
}

const IP_IFADDR_S* IP_AddrTreeLookup(const AddressTree& tree, const IP_CTL_S* asker,
                                     uint32_t address, uint32_t mask, uint32_t kind,
                                     uint32_t mask_limit) {
  if (!asker) kind = kConflictAddressOnly;
  for (uint32_t length = 32; length > 0; --length) {
    const uint32_t prefix_mask = IP_LenToMask(length);
    auto [node, last] =
        tree.entries.equal_range(AddressTree::Prefix(address & prefix_mask, prefix_mask));
    for (; node != last; ++node) {
      const IP_IFADDR_S& entry = *node->second;
      if (entry.owner != asker && IP_AddrTreeCheckNode(entry, address, mask, kind, mask_limit))
        return &entry;
    }
  }
  return nullptr;
}

bool IP_CheckAddrConflict(const IP_CTL_S& control, uint32_t address, uint32_t mask, uint32_t kind) {
  if (!VOS_Assert_X(IF_GetIfByIndex(control.if_index) && control.address_tree)) return true;
  return IP_AddrTreeLookup(*control.address_tree, &control, address, mask, kind, swap32(mask)) !=
         nullptr;
}

}  // namespace yrn
