// IP input: from the input queue to a protocol. It runs in the SOCK task, under the global
// section. The stack never forwards, so every unicast destination is taken as this host's.

#pragma once

#include <cstdint>
#include <optional>

#include "net/ip/header.h"
#include "packet/mbuf.h"

namespace yrn {

// Clears the counters, gives up incomplete datagrams and picks the first identification.
void IP_Init();

// Takes whatever the network sent. A packet that fails a check is counted and freed.
void IP_Input(PacketPtr packet);

// Checks the header, gathers it in the first block and cuts off what follows the datagram.
std::optional<IpHeader> IP_GetValidIpPkt(MBUF_S& packet);

// Notes in the packet's information which flow it belongs to.
void IP_SetPktFlow(MBUF_S& packet, const IpHeader& ip);

// Hands a datagram to its protocol, a fragment first to reassembly. The protocol finds the
// payload's length in the header's length field and the true total in `ip`.
void IP_DeliverToUp(PacketPtr packet, IpHeader ip);
void IP_DeliverNoReass(PacketPtr packet, const IpHeader& ip);

}  // namespace yrn
