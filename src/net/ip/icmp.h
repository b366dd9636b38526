// ICMP: answers echo and mask requests, passes error reports to the protocol they concern, and
// shows raw sockets what it does not answer. Runs in the SOCK task, under the global section.
//
// The stack sends no error reports: a packet that would earn one is simply freed.

#pragma once

#include <cstdint>

#include "net/ip/header.h"
#include "packet/mbuf.h"

namespace yrn {

enum class IcmpType : uint8_t {
  kEchoReply = 0,
  kUnreachable = 3,
  kSourceQuench = 4,
  kRedirect = 5,
  kEcho = 8,
  kRouterAdvertisement = 9,
  kRouterSolicitation = 10,
  kTimeExceeded = 11,
  kParameterProblem = 12,
  kTimestamp = 13,
  kMaskRequest = 17,
  kMaskReply = 18,
};

// Codes of kUnreachable.
inline constexpr uint8_t kIcmpPortUnreachable = 3;
inline constexpr uint8_t kIcmpNeedsFragmentation = 4;
// Of kTimeExceeded.
inline constexpr uint8_t kIcmpInTransit = 0;

inline constexpr uint32_t kIcmpHeaderSize = 8;
inline constexpr uint32_t kIcmpChecksumOffset = 2;
// An error report quotes the IP header and this much of what follows it.
inline constexpr uint32_t kIcmpQuotedPayload = 8;

// What an error report tells of the datagram that caused it. In host order.
struct QuotedDatagram {
  IpHeader ip;
  uint16_t source_port;
  uint16_t destination_port;
};

// `quote` is what follows the ICMP header. Nothing when it is too short.
std::optional<QuotedDatagram> parse_quoted_datagram(ByteView quote);

void ICMP_Input(PacketPtr packet, const IpHeader& ip);

}  // namespace yrn
