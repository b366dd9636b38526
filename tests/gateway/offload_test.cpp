// The gateway's side of the TUN offloads: what it sends on must be what the kernel would have sent
// had it cut the segments and filled in the checksums itself.

#include "support/gateway/offload.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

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

// Each frame that the device would take in, as the kernel would cut it again.
struct Written {
  size_t frames = 0;
  std::vector<Bytes> packets;
};

Written written(const std::vector<Bytes>& packets) {
  int ends[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  const Fd device(ends[0]);
  const Fd kernel(ends[1]);
  PacketBatch batch;
  for (const Bytes& packet : packets) batch.add(packet);
  EXPECT_EQ(write_offloaded(device.get(), batch), 0U);
  shutdown(device.get(), SHUT_WR);

  Written seen;
  Bytes frame(kOffloadHeaderSize + 65535);
  for (ssize_t size; (size = recv(kernel.get(), frame.data(), frame.size(), 0)) > 0;) {
    ++seen.frames;
    PacketBatch unfolded_batch;
    unfold_offloaded(std::span(frame).first(static_cast<size_t>(size)), unfolded_batch);
    unfolded_batch.for_each([&](View p) { seen.packets.emplace_back(p.begin(), p.end()); });
  }
  return seen;
}

// A run of one stream's segments of a size leaves as one; whatever differs from the run's
// headers, or follows a short segment or one with PSH, starts a frame of its own.
TEST(TunOffload, JoinsARunOfSegmentsIntoOneWrite) {
  const auto piece = [](uint16_t id, uint32_t seq, size_t size, uint8_t flags = kAck,
                        uint32_t ack = 77) {
    TcpFields fields = segment(seq, flags, pattern(size, seq));
    fields.ack = ack;
    Bytes packet = tcp_packet(kClient, kServer, fields);
    set_be(packet, 4, 2, id);
    seal_ip_header(packet);
    return packet;
  };
  struct Case {
    const char* name;
    std::vector<Bytes> packets;
    size_t frames;
  };
  const Case cases[] = {
      {"a run ending with PSH",
       {piece(1, 100, 1000), piece(2, 1100, 1000), piece(3, 2100, 400, kAck | 0x08)},
       1},
      {"each breaks the run",
       {piece(1, 100, 1000), piece(2, 1100, 600), piece(3, 1700, 1000),  // after a short one
        piece(4, 2700, 1000, kAck | 0x08), piece(5, 3700, 1000),         // after PSH
        piece(6, 4700, 1000, kAck, 78), piece(7, 9999, 1000, kAck, 78),  // ack, a gap
        piece(8, 10999, 1000, kAck | kFinPush, 78), piece(9, 12000, 0, kAck, 78)},
       7},
      {"as many as one write takes", {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> packets = c.packets;
    if (packets.empty()) {
      for (uint16_t i = 0; i < 70; ++i) packets.push_back(piece(i, 100 + i * 1000U, 1000));
    }
    const Written seen = written(packets);
    EXPECT_EQ(seen.frames, c.frames);
    EXPECT_EQ(seen.packets, packets);
  }
}

}  // namespace
}  // namespace yrn::test
