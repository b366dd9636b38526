// The UDP channel's share of the data path: the choice of endpoint and key, compression, and the
// cipher.

#pragma once

#include <cstdint>

#include "net/ip/header.h"
#include "tunnel/manager/data_path.h"

namespace yrn {

// Queues a packet for the gateway, or for the bypass peer that it is addressed to. Gives 0, 1, or
// kOutputNoRoom as CMTM_API_ProcPacketFromVsock does. Any thread, also inside the global section.
uint32_t send_on_udp_channel(ByteView packet, const IpHeader& ip, BypassAddrType address_type,
                             SendKind kind, QueueClaim claim, const IpFlow& flow);

// Deciphers a packet in place. False when that fails, or when its sender has no right to the key.
bool open_enciphered_packet(MutableBytes packet, Origin origin, HostEndpoint sender);

}  // namespace yrn
