// Questions about the addresses of an interface, under the global section. Addresses are in the
// order in which they were stored, which for the stack's interface is host order. A missing
// interface or control block gives 0, false or null.

#pragma once

#include <cstdint>

#include "net/ip/control_block.h"
#include "packet/mbuf.h"

namespace yrn {

// The configured address: 0 for one that the link has yet to negotiate. Each gives 0, or 1 when
// there is none. The first takes the global section itself.
uint32_t IP_GetIfFirstAddr(uint32_t if_index, uint32_t& address);
uint32_t IP_GetCtlFirstAddr(const IP_CTL_S* control, uint32_t& address, uint32_t& mask);
// Whatever the control block's flags say.
uint32_t IP_GetCtlFirstAddrMask(const IP_CTL_S* control, uint32_t& address, uint32_t& mask);

uint32_t IP_GetCtlMainAddr(const IP_CTL_S* control);
uint32_t IP_GetIfMainAddr(const IFNET_S* interface);

// The address that serves a destination. An interface has only one, so it serves all of them.
IP_IFADDR_S* IP_BestIfAddr(const IP_CTL_S* control);
uint32_t IP_GetSrcAddrForDst(const IFNET_S* interface);

IP_IFADDR_S* IP_FindIfAddr(uint32_t address, const IP_CTL_S* control);
IP_IFADDR_S* IP_FindIfAddrMask(uint32_t address, uint32_t mask, const IP_CTL_S* control);
// The entry whose subnet holds the address.
IP_IFADDR_S* IP_IfAddrOfSubnet(uint32_t address, const IP_CTL_S* control);
// The entry whose subnet mask leaves `net` of the address.
IP_IFADDR_S* IP_IfAddrOfNet(uint32_t address, const IP_CTL_S* control, uint32_t net);
uint32_t IP_CountIfAddr(const IP_CTL_S* control);
// Whether the address names the subnet or the class network.
bool IP_IsIfNetAddr(uint32_t address, const IP_CTL_S* control);

bool IP_IfHasAddr(const IFNET_S* interface);
bool IP_IfHasAddrOf(const IFNET_S* interface, uint32_t address);
bool IP_IfHasAddrMask(const IFNET_S* interface, uint32_t address, uint32_t mask);
bool IP_IfSubnetHasAddr(const IFNET_S* interface, uint32_t address);
bool IP_IfNetMatch(const IFNET_S* interface, uint32_t address, uint32_t net);
uint32_t IP_GetIfAddrMask(const IFNET_S* interface, uint32_t address);

// 0.0.0.0, 255.255.255.255, and both ends of the interface's networks.
bool IP_IsBroadcastAddr(const IFNET_S* interface, uint32_t address);
// Only the ends of its networks, and only on an interface that can broadcast.
bool IP_IsIfBroadcastAddr(uint32_t address, const IFNET_S* interface);

// By the destination in the packet's header and the interface through which it is to leave.
bool IP_IsMulticastPkt(const MBUF_S& packet);
bool IP_IsNetBroadcastPkt(const MBUF_S& packet);
bool IP_IsSubnetBroadcastPkt(const MBUF_S& packet);

// What no host can be called: net 0, and everything from 224.0.0.0 on. In host order.
bool IP_IsInvalidHostAddr(uint32_t address);

}  // namespace yrn
