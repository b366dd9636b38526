// The device's share of the work that the kernel leaves to a TUN device with offloads on: it
// hands over a TCP segment of up to 64 KB in one read, and leaves checksums for the device to
// fill in. Each read or write then carries a small header that says which.
//
// Called by whichever gateway thread reads or writes the device; it keeps no state.

#pragma once

#include "support/gateway/packet_batch.h"

namespace yrn::test {

// The header of each read and write, in the host's byte order.
struct OffloadHeader {
  static constexpr uint8_t kNeedsChecksum = 1;  // of flags
  static constexpr uint8_t kTcpV4 = 1;          // a segment kind
  static constexpr uint8_t kEcn = 0x80;         // added to the kind

  uint8_t flags;
  uint8_t segment_kind;
  uint16_t header_size;
  uint16_t segment_size;  // of each piece, without the headers
  uint16_t checksum_start;
  uint16_t checksum_offset;  // from the start
};
inline constexpr size_t kOffloadHeaderSize = sizeof(OffloadHeader);
static_assert(kOffloadHeaderSize == 10);

// Turns what one read gave, its header first, into packets as a wire carries them: large TCP
// segments cut to the size that the header names, every checksum filled in.
void unfold_offloaded(std::span<uint8_t> frame, PacketBatch& packets);

// Writes packets to such a device in their order, a run of one TCP stream's segments of a size
// as one large segment, which the kernel takes in at about the cost of one. Gives the number
// that the device refused.
size_t write_offloaded(int device, const PacketBatch& packets);

}  // namespace yrn::test
