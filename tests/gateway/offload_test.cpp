// The gateway's side of the TUN offloads: what it sends on must be what the kernel would have sent
// had it cut the segments and filled in the checksums itself.

#include "support/gateway/offload.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/crafted.h"
#include "support/network.h"

namespace yrn::test {
namespace {

constexpr uint32_t kServer = ipv4(10, 77, 0, 1);
constexpr uint32_t kClient = ipv4(10, 77, 0, 100);
constexpr uint8_t kAck = 0x10;
constexpr uint8_t kFinPush = 0x09;
constexpr uint8_t kCwr = 0x80;

Bytes frame_of(const OffloadHeader& header, View packet) {
  Bytes frame(kOffloadHeaderSize);
  std::memcpy(frame.data(), &header, sizeof header);
  put(frame, packet);
  return frame;
}

std::vector<Bytes> unfolded(Bytes frame) {
  PacketBatch batch;
  unfold_offloaded(frame, batch);
  std::vector<Bytes> packets;
  batch.for_each([&](View packet) { packets.emplace_back(packet.begin(), packet.end()); });
  return packets;
}

TcpFields segment(uint32_t seq, uint8_t flags, Bytes data) {
  return {.flags = flags,
          .seq = seq,
          .ack = 77,
          .data = std::move(data),
          .options = {1, 1, 8, 10, 0, 0, 0, 1, 0, 0, 0, 2},  // a timestamp
          .source_port = 80,
          .destination_port = 40000};
}

// The pieces keep the options, count on from the whole's IP identifier, and carry FIN and PSH
// on the last alone and CWR on the first alone.
TEST(TunOffload, CutsALargeSegmentAsTheKernelWould) {
  struct Case {
    size_t data_size;
    size_t piece_size;
    uint8_t kind;
  };
  for (const Case& c : {Case{3000, 1000, OffloadHeader::kTcpV4},
                        Case{2500, 1348, OffloadHeader::kTcpV4 | OffloadHeader::kEcn}}) {
    SCOPED_TRACE(c.data_size);
    const Bytes data = pattern(c.data_size);
    Bytes whole = tcp_packet(kServer, kClient, segment(1000, kAck | kFinPush | kCwr, data));
    set_be(whole, 4, 2, 0xFFFF);   // the identifier wraps
    set_be(whole, 36, 2, 0x1234);  // the kernel leaves the checksum undone
    const std::vector<Bytes> pieces =
        unfolded(frame_of({.flags = OffloadHeader::kNeedsChecksum,
                           .segment_kind = c.kind,
                           .segment_size = static_cast<uint16_t>(c.piece_size),
                           .checksum_start = 20,
                           .checksum_offset = 16},
                          whole));

    const size_t count = (c.data_size + c.piece_size - 1) / c.piece_size;
    ASSERT_EQ(pieces.size(), count);
    for (size_t i = 0; i < count; ++i) {
      const size_t offset = i * c.piece_size;
      const size_t size = std::min(c.piece_size, c.data_size - offset);
      uint8_t flags = kAck;
      if (i == 0) flags |= kCwr;
      if (i + 1 == count) flags |= kFinPush;
      Bytes expected =
          tcp_packet(kServer, kClient,
                     segment(static_cast<uint32_t>(1000 + offset), flags,
                             Bytes(data.begin() + static_cast<ptrdiff_t>(offset),
                                   data.begin() + static_cast<ptrdiff_t>(offset + size))));
      set_be(expected, 4, 2, (0xFFFF + i) & 0xFFFF);
      seal_ip_header(expected);
      EXPECT_EQ(pieces[i], expected) << "piece " << i;
    }
  }
}

// A small packet passes whole, its checksum completed from the pseudo-header's sum that the
// kernel left in it, or left as it is when it was already done.
TEST(TunOffload, CompletesTheChecksumOfAWholePacket) {
  const Bytes payload = pattern(333);
  const Bytes sound = udp_packet({kServer, 53, kClient, 40000}, payload);
  Bytes partial = sound;
  uint64_t pseudo = Ipv4View::kUdp + 8 + payload.size();
  for (size_t i = 12; i < 20; i += 2) pseudo += get_be(sound, i, 2);
  while (pseudo > 0xFFFF) pseudo = (pseudo >> 16) + (pseudo & 0xFFFF);
  set_be(partial, 26, 2, static_cast<uint32_t>(pseudo));

  EXPECT_EQ(
      unfolded(frame_of(
          {.flags = OffloadHeader::kNeedsChecksum, .checksum_start = 20, .checksum_offset = 6},
          partial)),
      std::vector<Bytes>{sound});
  EXPECT_EQ(unfolded(frame_of({}, sound)), std::vector<Bytes>{sound});
  EXPECT_TRUE(unfolded(Bytes(kOffloadHeaderSize)).empty());
}

}  // namespace
}  // namespace yrn::test
