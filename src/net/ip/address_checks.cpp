#include "net/ip/address_checks.h"

#include <bit>

#include "net/iface/index_table.h"
#include "net/ip/address.h"
#include "net/ip/header.h"

namespace yrn {
namespace {

constexpr uint32_t kAddressBits = 32;
// Like a loopback, an interface of this type may have a subnet of one.
constexpr uint32_t kIfTypeWithHostMask = 7;

bool has_gap(uint32_t mask) { return std::countl_one(mask) != std::popcount(mask); }

bool has_degenerate_part(uint32_t address, uint32_t mask) {
  const uint32_t host = address & ~mask;
  const uint32_t network = address & mask;
  return host == 0 || host == ~mask || network == 0 || network == mask;
}

}  // namespace

bool IP_IsBadMask(uint32_t mask) { return mask == 0 || has_gap(mask); }

uint32_t IP_MaskToLen(uint32_t mask) { return has_gap(mask) ? 0 : std::popcount(mask); }

uint32_t IP_MaskLen(uint32_t mask) {
  return has_gap(swap32(mask)) ? kMaskHasGap : std::popcount(mask);
}

uint32_t IP_LenToMask(uint32_t length) {
  if (length == 0 || length > kAddressBits) return 0;
  return swap32(kIpBroadcast << (kAddressBits - length));
}

bool IP_CheckIfAddr(const IFNET_S& interface, uint32_t address, uint32_t mask) {
  address = swap32(address);
  mask = swap32(mask);
  if (IP_IsBadMask(mask) || IP_IsInvalidHostAddr(address)) return false;
  if (is_loopback_net(address) && interface.if_ulPortType != kPortTypeLoopback) return false;
  if (IF_ClassToType(interface.if_ulIfIndex) == kIfTypeLoopback ||
      interface.if_ulIfType == kIfTypeWithHostMask) {
    return mask == kIpBroadcast || !has_degenerate_part(address, mask);
  }
  const IP_CTL_S* control = interface.if_pstIpCtl;
  return control &&
         ((control->flags & kIpCtlNegotiated) != 0 || !has_degenerate_part(address, mask));
}

NewAddress IP_CheckNewIfAddr(const IFNET_S& interface, uint32_t address, bool within_subnet) {
  if (!interface.if_pstIpCtl) return NewAddress::kNoControlBlock;
  if (within_subnet && !IP_IfSubnetHasAddr(&interface, address)) return NewAddress::kOutsideSubnet;
  if (IP_IfHasAddrOf(&interface, address)) return NewAddress::kPresent;
  if (address == 0 || address == kIpBroadcast || IP_IsIfBroadcastAddr(address, &interface)) {
    return NewAddress::kBroadcast;
  }
  const uint32_t dotted = swap32(address);
  if (is_loopback_net(dotted) || is_class_d_or_e(dotted)) return NewAddress::kReserved;
  return NewAddress::kFine;
}

}  // namespace yrn
