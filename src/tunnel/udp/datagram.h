// Whole IPv4 packets with a UDP header, for what the tunnel says for itself and what it rebuilds
// from a compressed header.

#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

namespace yrn {

// An IPv4 header without options, and the UDP header.
inline constexpr size_t kDatagramHeaderSize = 28;

struct DatagramHeader {
  uint32_t source = 0;
  uint32_t destination = 0;
  uint16_t source_port = 0;
  uint16_t destination_port = 0;
  uint16_t id = 0;
  uint8_t type_of_service = 0;

  bool between_ports(uint16_t port) const {
    return source_port == port && destination_port == port;
  }
};

// Takes the fields from where they would be, whatever the packet says of its protocol or options.
DatagramHeader read_datagram_header(ByteReader& in);

// Writes both headers, with their checksums, in front of the payload that is already in `packet`.
void write_datagram_header(const DatagramHeader& header, MutableBytes packet);

}  // namespace yrn
