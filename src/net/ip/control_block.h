// What IP keeps for an interface: its address, its multicast groups and its counters. Everything
// expects the global section unless it says otherwise.
//
// Addresses and masks are stored as they are given, and the tunnel gives host-order numbers.

#pragma once

#include <array>
#include <cstdint>

#include "net/ip/statistics.h"
#include "os/memory/pool_ptr.h"

namespace yrn {

struct IFNET_S;
struct IP_CTL_S;
struct AddressTree;

struct IP_IFADDR_S {
  IP_CTL_S* owner;
  uint32_t address;
  uint32_t class_network;
  uint32_t network_mask;  // the mask of the address's class, within the subnet mask
  uint32_t class_broadcast;
  uint32_t subnet;
  uint32_t subnet_mask;
  uint32_t subnet_broadcast;
  uint32_t peer;

  bool contains(uint32_t host) const { return (host & subnet_mask) == subnet; }
};

struct IP_IFMULTIADDR_S {
  uint32_t if_index;
  uint32_t group;
  uint16_t references;
  PoolPtr<IP_IFMULTIADDR_S> next;
};

// IP_CTL_S::flags
inline constexpr uint32_t kIpCtlConfigured = 1;
inline constexpr uint32_t kIpCtlNegotiated = 2;  // the link sets the address
inline constexpr uint32_t kIpCtlBorrows = 4;
inline constexpr uint32_t kIpCtlLends = 8;

// IP_CTL_S::link_flags
inline constexpr uint32_t kIpLinkPointToPoint = 0x10;

inline constexpr uint32_t kIpNoPeerSlot = 1;

struct IP_CTL_S {
  uint32_t if_index = 0;
  uint32_t link_flags = 0;
  uint32_t peer_slot = kIpNoPeerSlot;
  uint32_t flags = 0;
  uint32_t lender_if_index = 0;
  std::array<char, 56> lender_name{};
  uint32_t packets_received = 0;
  uint32_t packets_sent = 0;
  uint32_t bytes_received = 0;
  uint32_t bytes_sent = 0;
  uint32_t multicast_received = 0;
  uint32_t multicast_sent = 0;
  uint32_t virtual_address = 0;  // the last one the tunnel gave
  PoolPtr<IP_IFADDR_S> address;  // one at a time: a new one replaces it
  PoolPtr<IP_IFMULTIADDR_S> groups;
  AddressTree* address_tree = nullptr;  // no interface of the library has one
  uint32_t icmp_received = 0;
  std::array<uint32_t, kIcmpMaxType + 1> icmp_received_by_type{};
};

// Gives the interface a control block; a loopback is also offered 127.0.0.1. Gives 0 (also for
// null), 1 without memory, or what IP_AddIfAddr gave.
uint32_t IP_AttachIf(IFNET_S* interface);
// Gives 0, or 1 when there is no control block.
uint32_t IP_DetachIf(IFNET_S* interface);

// The control block of the interface with this index; null when either is missing.
IP_CTL_S* find_ip_control_block(uint32_t if_index);

// Both take the global section themselves.
void IP_SetVirtualIfnet(IFNET_S* interface);
// Makes this the source of all that the stack sends. Gives 0, 1 before the virtual interface
// exists, or 3 without memory.
uint32_t IP_SetVirtualIfAddr(uint32_t address, uint32_t mask);

// The flags of IP_AddIfAddr.
inline constexpr uint32_t kAddrCheckConflict = 0x2;
inline constexpr uint32_t kAddrValidate = 0x4;
inline constexpr uint32_t kAddrFromLink = 0x100;

// Its results.
inline constexpr uint32_t kAddrOk = 0;
inline constexpr uint32_t kAddrRefused = 1;
inline constexpr uint32_t kAddrConflict = 2;
inline constexpr uint32_t kAddrNoMemory = 3;

// Replaces the interface's address. A mask of 0 stands for that of the address's class.
uint32_t IP_AddIfAddr(uint32_t address, uint32_t mask, uint32_t peer, IFNET_S& interface,
                      uint32_t flags);
// Gives 0, also for an address that is not there, or 1 without a control block.
uint32_t IP_DelIfAddr(uint32_t address, uint32_t mask, IFNET_S& interface);
void IP_DelAllIfAddr(IP_CTL_S& control);

// Memberships are counted. Null without memory.
IP_IFMULTIADDR_S* IP_AddMultiAddr(uint32_t group, IP_CTL_S& control);
// Gives 0, or -22 when there is no such control block or membership.
int32_t IP_DelMultiAddr(uint32_t group, IP_CTL_S* control);
IP_IFMULTIADDR_S* IP_FindIfMultiAddr(uint32_t group, const IP_CTL_S* control);
uint32_t IP_CountIfMultiAddr(const IP_CTL_S* control);
void IP_FreeIfMultiAddr(IP_CTL_S& control);

}  // namespace yrn
