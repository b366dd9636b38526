// IP output: from a datagram to the output slot of an interface. It runs in the caller's task,
// under the global section, and consumes the packet whatever happens.

#pragma once

#include <cstdint>

#include "net/ip/header.h"
#include "packet/mbuf.h"

namespace yrn {

struct IP_MOPTIONS_S;

// The one flag of IP_Output: the header is complete as it stands.
inline constexpr uint32_t kIpRawOutput = 0x2;

inline constexpr int32_t kIpOutputDropped = 1;
// The interface dropped the packet for want of room (ENOBUFS).
inline constexpr int32_t kIpOutputNoBuffers = -55;

// A socket's IP options are a packet of their own: the address of the first hop, or 0, and then
// the option bytes.
inline constexpr uint32_t kIpFirstHopSize = 4;

// Sends a datagram that starts with its header (see prepend_ip_header). A source of 0 becomes the
// interface's address. Gives kIpOutputDropped when the options could not be put in or the
// multicast interface is gone, the result of IP_IF_Output for a multicast, and kIpOutputNoBuffers
// when the interface had no room for the datagram or one of its fragments; otherwise 0, whatever
// became of the packet.
int32_t IP_Output(PacketPtr packet, const MBUF_S* options = nullptr, uint32_t flags = 0,
                  const IP_MOPTIONS_S* multicast = nullptr);

// Sends a finished datagram through the interface that it names, in fragments if need be. Gives
// the result of the output slot, kIpOutputDropped, or a failure of IP_Frag.
int32_t IP_IF_Output(PacketPtr packet);

// The identification of the next datagram.
uint16_t next_ip_id();
void set_next_ip_id(uint16_t id);

}  // namespace yrn
