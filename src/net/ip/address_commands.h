// The commands with which a link sets and reads the address of its interface.

#pragma once

#include <cstdint>

namespace yrn {

struct IFNET_S;

inline constexpr uint32_t kAddrSetNegotiated = 0;  // the argument points to a NegotiatedAddress
inline constexpr uint32_t kAddrLinkDown = 1;
inline constexpr uint32_t kAddrGet = 2;  // the getters fill a 16-byte socket address
inline constexpr uint32_t kAddrGetMask = 4;
inline constexpr uint32_t kAddrGetAny = 7;  // whatever the control block's flags say
inline constexpr uint32_t kAddrDropNegotiated = 11;
inline constexpr uint32_t kAddrGetMtu = 12;  // into a uint32_t
inline constexpr uint32_t kAddrGetLocal = 17;

struct [[gnu::packed]] NegotiatedAddress {
  uint16_t spare;
  uint32_t address;
  uint32_t peer;
  uint32_t mtu;  // 0 leaves it alone
  uint16_t slot;
};

// Gives 0, 2 when there is no address to get, a result of IP_AddIfAddr, or 1: no control block, an
// unknown command, or nowhere to put the answer. Expects the global section.
uint32_t IP_AddrIoctl(IFNET_S* interface, uint32_t command, uintptr_t argument);

}  // namespace yrn
