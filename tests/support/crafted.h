// IP packets and TCP segments made field by field, sound unless a test says otherwise.

#pragma once

#include <cstdint>

#include "support/wire.h"

namespace yrn::test {

struct IpFields {
  uint32_t source = 0;
  uint32_t destination = 0;
  uint8_t protocol = 0;
  uint16_t id = 1;
  uint16_t fragment = 0;
  Bytes options;
};

Bytes ip_packet(const IpFields& fields, View payload);

// Mends the header checksum after a change.
void seal_ip_header(Bytes& packet);

// The checksum is filled in.
Bytes icmp_message(uint8_t type, uint8_t code, View rest);

struct TcpFields {
  uint8_t flags = 0;
  uint32_t seq = 0;
  uint32_t ack = 0;
  uint16_t window = 65535;
  Bytes data;
  Bytes options;
  uint16_t urgent = 0;
  uint16_t source_port = 0;
  uint16_t destination_port = 0;
};

Bytes tcp_packet(uint32_t source, uint32_t destination, const TcpFields& fields);

// Mends the TCP checksum of a packet without IP options after a change.
void seal_tcp_segment(Bytes& packet);

// Of a sound packet without IP options.
TcpFields tcp_fields_of(View packet);

}  // namespace yrn::test
