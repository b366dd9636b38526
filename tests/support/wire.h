// Big-endian fields and IPv4 packets, for the tests' side of every wire.

#pragma once

#include <cstdint>
#include <span>

#include "support/pattern.h"

namespace yrn::test {

using View = std::span<const uint8_t>;

inline uint32_t get_be(View bytes, size_t offset, size_t width) {
  uint32_t value = 0;
  for (const uint8_t byte : bytes.subspan(offset, width)) value = value << 8 | byte;
  return value;
}

inline void set_be(std::span<uint8_t> bytes, size_t offset, size_t width, uint32_t value) {
  for (size_t i = width; i-- > 0; value >>= 8) bytes[offset + i] = static_cast<uint8_t>(value);
}

inline void put_be(Bytes& bytes, size_t width, uint32_t value) {
  bytes.resize(bytes.size() + width);
  set_be(bytes, bytes.size() - width, width, value);
}

void put(Bytes& bytes, View more);

// The fields of a packet of at least kHeaderSize bytes.
struct Ipv4View {
  static constexpr size_t kHeaderSize = 20;
  static constexpr uint8_t kTcp = 6;
  static constexpr uint8_t kUdp = 17;

  View bytes;

  bool whole() const {
    return bytes.size() >= kHeaderSize && bytes[0] >> 4 == 4 && total_length() >= kHeaderSize &&
           total_length() <= bytes.size();
  }
  uint32_t total_length() const { return get_be(bytes, 2, 2); }
  uint32_t id() const { return get_be(bytes, 4, 2); }
  bool is_fragment() const { return (get_be(bytes, 6, 2) & 0x3FFF) != 0; }
  uint8_t protocol() const { return bytes[9]; }
  uint32_t source() const { return get_be(bytes, 12, 4); }
  uint32_t destination() const { return get_be(bytes, 16, 4); }
  // Of a TCP or UDP packet without IP options; 0 when it is too short to have them.
  uint32_t source_port() const { return bytes.size() < 24 ? 0 : get_be(bytes, 20, 2); }
  uint32_t destination_port() const { return bytes.size() < 24 ? 0 : get_be(bytes, 22, 2); }
  // Of a TCP segment without IP options; 0 when it is too short to have them.
  uint8_t tcp_flags() const { return bytes.size() < 34 ? 0 : bytes[33]; }
  bool tcp_fin() const { return protocol() == kTcp && (tcp_flags() & kTcpFin) != 0; }

  static constexpr uint8_t kTcpFin = 0x01;
};

// The Internet checksum; 0 over bytes that hold their right one.
uint16_t checksum(View bytes);

struct UdpEnds {
  uint32_t source = 0;
  uint16_t source_port = 0;
  uint32_t destination = 0;
  uint16_t destination_port = 0;
};

// A whole IPv4 packet with both checksums.
Bytes udp_packet(const UdpEnds& ends, View payload, uint16_t id = 0, uint8_t type_of_service = 0);

}  // namespace yrn::test
