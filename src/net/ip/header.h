// The IP header as a plain record, and the ways between it and the front of a packet.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "packet/mbuf.h"

namespace yrn {

inline constexpr uint32_t kIpVersion = 4;
inline constexpr uint32_t kIpHeaderSize = 20;
inline constexpr uint32_t kIpMaxOptionsSize = 40;
inline constexpr uint32_t kIpMaxHeaderSize = kIpHeaderSize + kIpMaxOptionsSize;
inline constexpr uint32_t kIpMaxPacket = 65535;

// Head room that a new packet leaves for a link header, and for every header together.
inline constexpr uint32_t kMaxLinkHeader = 32;
inline constexpr uint32_t kMaxProtocolHeader = 40;
inline constexpr uint32_t kMaxHeader = kMaxLinkHeader + kMaxProtocolHeader;

inline constexpr uint8_t kIpDefaultTtl = 255;

inline constexpr uint8_t kIpProtocolIcmp = 1;
inline constexpr uint8_t kIpProtocolTcp = 6;
inline constexpr uint8_t kIpProtocolUdp = 17;
inline constexpr uint8_t kIpProtocolRaw = 255;

// The fragment word.
inline constexpr uint16_t kIpDontFragment = 0x4000;
inline constexpr uint16_t kIpMoreFragments = 0x2000;
inline constexpr uint16_t kIpOffsetMask = 0x1FFF;
inline constexpr uint32_t kIpOffsetUnit = 8;

// Addresses are host-order numbers throughout the IP layer.
inline constexpr uint32_t kIpBroadcast = 0xFFFFFFFF;

constexpr bool is_multicast(uint32_t address) { return address >> 28 == 0xE; }
constexpr bool is_class_d_or_e(uint32_t address) { return address >> 28 >= 0xE; }
constexpr bool is_loopback_net(uint32_t address) { return address >> 24 == 127; }
constexpr bool is_zero_net(uint32_t address) { return address >> 24 == 0; }

// The fixed part of the header, all in host order.
struct IpHeader {
  uint8_t version = kIpVersion;
  uint8_t header_length = kIpHeaderSize;  // in bytes, options included
  uint8_t tos = 0;
  uint16_t total_length = 0;
  uint16_t id = 0;
  uint16_t fragment = 0;
  uint8_t ttl = 0;
  uint8_t protocol = 0;
  uint16_t checksum = 0;
  uint32_t source = 0;
  uint32_t destination = 0;

  uint32_t options_length() const { return header_length - kIpHeaderSize; }
  uint32_t payload_length() const { return total_length - header_length; }
  uint32_t fragment_offset() const { return (fragment & kIpOffsetMask) * kIpOffsetUnit; }
  bool more_fragments() const { return (fragment & kIpMoreFragments) != 0; }
  bool dont_fragment() const { return (fragment & kIpDontFragment) != 0; }
};

// The sender that an outbound packet belongs to. A socket of datagrams is one sender wherever it
// sends, as the kernel bounds it by its own send buffer, and is told by `sender` alone. Every other
// packet belongs to its conversation as its headers show it: a TCP connection, or the stack's own
// packets to one place. A packet without ports (ICMP, or a fragment after the first) shows none,
// and shares the flow of its destination.
struct IpFlow {
  uint32_t destination = 0;
  uint16_t source_port = 0;
  uint16_t destination_port = 0;
  uint8_t protocol = 0;
  uint32_t sender = 0;  // of PacketInfo
};

// Takes the fields as they stand and judges none. Nothing for fewer than 20 bytes.
std::optional<IpHeader> parse_ip_header(ByteView bytes);

// The flow of the packet whose header this is, sent by `sender` (of PacketInfo).
IpFlow flow_of(const IpHeader& ip, ByteView packet, uint32_t sender = 0);

// The header of a packet whose first block holds it, as IP input and prepend_ip_header() leave it.
IpHeader ip_header_of(const MBUF_S& packet);

// Writes the fixed part over the start of the packet's first block, which must hold 20 bytes.
void write_ip_header(const IpHeader& header, MBUF_S& packet);

// Puts a header in front of a payload and fills in both lengths. The options are whole words from
// outside the packet. False when memory is short.
[[nodiscard]] bool prepend_ip_header(MBUF_S& packet, IpHeader header, uint32_t module,
                                     ByteView options = {});

// The options of a packet whose first block holds its whole header.
inline MutableBytes ip_options_of(MBUF_S& packet, const IpHeader& header) {
  return packet.first.bytes().subspan(kIpHeaderSize, header.options_length());
}

// Adds `length` contiguous bytes in front, in the head room when there is enough and it is the
// packet's own. Empty when memory is short.
[[nodiscard]] MutableBytes prepend_header(MBUF_S& packet, size_t length, uint32_t module);

// Sees to it that the first block holds `length` bytes, and copies only when it does not. False
// when the packet is shorter or memory is short.
[[nodiscard]] inline bool pull_up(MBUF_S& packet, size_t length, uint32_t module) {
  return packet.first.length >= length || MBUF_MakeContinuous(packet, length, module) == kMbufOk;
}

// Cuts off whatever follows the datagram that the header describes.
inline void cut_to_datagram(MBUF_S& packet, const IpHeader& header) {
  if (packet.total_length > header.total_length) {
    MBUF_CutTail(packet, packet.total_length - header.total_length);
  }
}

// Whether the packet came or goes as a broadcast or multicast of its link.
inline bool is_link_broadcast_or_multicast(const MBUF_S& packet) {
  return (packet.info.ulLinkFlags & (kLinkBroadcast | kLinkMulticast)) != 0;
}

}  // namespace yrn
