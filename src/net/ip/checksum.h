// The Internet checksum (RFC 1071). Results are host-order numbers, to be stored high byte first;
// bytes that include their own correct checksum give 0.

#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "packet/mbuf.h"

namespace yrn {

// The folded sum, not complemented.
uint16_t IN_SumBuffer(ByteView bytes);
uint16_t IN_CksumBuffer(ByteView bytes);

// Of 20 bytes, and unlike the others in memory order: it is stored without a swap.
uint16_t IN_CksumIpHeader(std::span<const uint8_t, 20> header);

// Of `length` bytes of a packet from `offset` on, or of as many as there are.
uint16_t IN_Cksum(const MBUF_S& packet, size_t length, size_t offset = 0);

// What TCP and UDP sum ahead of their own bytes. In host order.
struct PseudoHeader {
  uint32_t source;
  uint32_t destination;
  uint8_t protocol;
  uint16_t length;
};

// Of the pseudo-header and its `length` bytes of the packet from `offset` on.
uint16_t transport_checksum(const PseudoHeader& pseudo, const MBUF_S& packet, size_t offset);
uint16_t transport_checksum(const PseudoHeader& pseudo, ByteView segment);

}  // namespace yrn
