// The road of IP packets between the stack and the gateway connections.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "host/socket.h"
#include "net/ip/header.h"
#include "tunnel/link/output_buffer.h"

namespace yrn {

// Which of a bypass peer's addresses a packet is meant for.
enum class BypassAddrType : uint32_t { kNone, kPrivate, kPublic, kThird, kUnknown };

// Copies an IPv4 packet to the TLS connection or the UDP channel. Returns 0 when it is queued or
// may be dropped in silence, 1 when it is refused, and kOutputNoRoom when the queues towards the
// gateway are full for its claim, or the pool has no room for its copy. Any thread, also inside the
// global section. `sender` is the packet's, of PacketInfo.
uint32_t CMTM_API_ProcPacketFromVsock(ByteView packet,
                                      BypassAddrType address_type = BypassAddrType::kNone,
                                      SendKind kind = SendKind::kData,
                                      QueueClaim claim = QueueClaim::kControl, uint32_t sender = 0);

// Whether a packet of the claim and flow would now find room in the queue of the road that it
// takes. Any thread, also inside the global section.
bool CMTM_API_HasRoom(QueueClaim claim, const IpFlow& flow);

// Where a received record came from, which decides what it may be.
enum class Origin {
  kTls,       // anything: control messages and packets in clear as well
  kGateway,   // the gateway's UDP endpoint or the SOCKS5 relay: enciphered packets
  kStranger,  // any other UDP endpoint: packets of a bypass peer
};

// Takes one TLS record or datagram, which it may overwrite, to the control messages' dispatcher or
// to the stack. Returns 1 when it is dropped. Runs in the CSWM task.
uint32_t CMTM_API_ProcPacketFromCswm(MutableBytes record, Origin origin, HostEndpoint sender = {});

}  // namespace yrn
