// What the queues, the interfaces and IP note about a packet on its way. It is zero in a new packet
// and copied into a packet made from another one; the buffer calls never look inside.

#pragma once

#include <array>
#include <cstdint>

namespace yrn {

// ulLinkFlags
inline constexpr uint32_t kLinkBroadcast = 1U << 0;
inline constexpr uint32_t kLinkMulticast = 1U << 1;

// ulIpPktFlags
inline constexpr uint32_t kIpPktForThisHost = 1U << 0;
inline constexpr uint32_t kIpPktBroadcast = 1U << 1;
inline constexpr uint32_t kIpPktLoopedBack = 1U << 2;
inline constexpr uint32_t kIpPktLocal = 1U << 3;
inline constexpr uint32_t kIpPktForwarded = 1U << 4;
// An application's datagram, and a TCP segment that carries data: the interface may refuse them
// sooner than the stack's own packets when the way out is congested.
inline constexpr uint32_t kIpPktDatagram = 1U << 5;
inline constexpr uint32_t kIpPktStreamData = 1U << 6;
inline constexpr uint32_t kIpPktSourceRouted = 1U << 31;

// The bits of ulRcvIfFlags that hold for one receiving interface only.
inline constexpr uint32_t kRcvIfOwnFlags = 0x401;

// The value of `protocol` for an IP packet.
inline constexpr uint32_t kPacketProtocolIp = 2;

struct PacketFlow {
  uint8_t tos;
  uint8_t is_fragment;
  uint8_t protocol;
  uint32_t source;
  uint32_t destination;
  uint16_t source_port;       // ICMP: the type
  uint16_t destination_port;  // ICMP: the code
};

struct PacketInfo {
  uint32_t ulRcvIfIndex;  // 0 is the stack's interface
  uint32_t ulSndIfIndex;  // likewise
  uint32_t ulNextHop;
  uint32_t ulQueueId;  // the queue into which QUE_Enqueue puts the packet
  uint32_t ulLinkFlags;
  uint32_t virtual_link;
  uint32_t protocol;
  std::array<uint8_t, 7> destination_mac;  // of SO_SNDBYDSTMAC
  bool has_destination_mac;
  uint32_t ulPktLayer;
  PacketFlow stPktFlow;
  uint32_t ulIpLoops;
  uint32_t ulIpPktFlags;
  uint32_t ulIpDst;
  uint32_t ulIcmpOptOff;
  uint32_t ulRcvIfFlags;
  // The socket of datagrams that sent the packet, as SOCKET_S::sender tells it; 0 for every other
  // packet. Fragments keep it.
  uint32_t sender;

  void set_receiving_interface(uint32_t index) {
    if (index != ulRcvIfIndex) ulRcvIfFlags &= ~kRcvIfOwnFlags;
    ulRcvIfIndex = index;
  }
};
static_assert(sizeof(PacketInfo) <= 96);

}  // namespace yrn
