// RTP header compression. The kernel and the stack both drop a packet with a wrong checksum, so an
// echo proves that it was rebuilt whole.

#include "support/rtp.h"
#include "udp_fixture.h"

namespace yrn::test {
namespace {

// Checks that RTP packets of an agreed flow travel shortened and come out unchanged, and that
// other packets pass uncompressed. SetUp() goes online and agrees on one flow for each direction,
// 1 outward and 2 inward, waiting for the acknowledgement before a test sends anything. The
// journal's compressed counters then tell which packets were shortened, which an echo alone cannot
// show.
class Compression : public UdpTest {
 protected:
  static constexpr uint32_t kSsrc = RtpFields{}.ssrc;
  static constexpr uint8_t kVoice = 8;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(go_online());
    gateway.ask_to_compress({1, kOutward, kSsrc, kVoice});
    gateway.offer_to_compress({2, kInward, kSsrc, kVoice});
    ASSERT_TRUE(gateway.await(Msg::kDecompressFlowAck));
  }
};

TEST_F(Compression, ShortensAFlowBothWaysAndRestoresIt) {
  constexpr uint16_t kPackets = 40;
  for (uint16_t i = 0; i < kPackets; ++i) {
    // The mask 0x2F varies the low flag bits but leaves out 0x10, which does not fit the flow. The
    // type byte alternates between 0x08 and 0x88 as i is even or odd, and the payload grows from 0
    // to 39 bytes.
    ASSERT_TRUE(echoes(rtp({.flags = static_cast<uint8_t>(0x80 | (i & 0x2F)),
                            .marker_and_type = static_cast<uint8_t>(kVoice | i << 7),
                            .sequence = i,
                            .payload_size = i})));
  }
  ASSERT_TRUE(echoes(rtp({.payload_size = 160})));

  const GatewayJournal journal = gateway.journal();
  EXPECT_EQ(journal.compressed_in, kPackets + 1);
  EXPECT_EQ(journal.compressed_out, kPackets + 1);
  // The full packet has 200 bytes: 40 of IP, UDP and RTP headers and 160 of payload. Uncompressed
  // it would take 214, six in clear and 194 filled up to 208.
  EXPECT_EQ(journal.datagrams.back().size(), 182U);
  EXPECT_EQ(journal.of_type(Msg::kDecompressFlowAck).at(0).number(Tag::kFlowId), 2U);
}

TEST_F(Compression, WhatDoesNotFitTheFlowArrivesIntact) {
  EXPECT_TRUE(echoes(rtp({.marker_and_type = 101})));
  EXPECT_TRUE(echoes(rtp({.flags = 0x90})));
  EXPECT_TRUE(echoes(rtp({.ssrc = kSsrc + 1})));
  // One byte short of the 12 that an RTP header takes.
  EXPECT_TRUE(echoes(pattern(11)));
  EXPECT_EQ(gateway.journal().compressed_in, 0U);
  // Shows that the flow was active all along, so the zero above is due to the packets.
  EXPECT_TRUE(echoes(rtp()));
  EXPECT_EQ(gateway.journal().compressed_in, 1U);
}

TEST_F(Compression, AnUnknownIdIsReportedOnceAndCanStillBeAnnounced) {
  const RtpFlow unknown{77, kInward, kSsrc + 1, kVoice};
  const Bytes payload = rtp({.ssrc = unknown.ssrc});
  const Bytes datagram =
      DataKey::numbered(0).seal(unknown.compress(udp_packet(kInward, payload)), 0);
  for (int i = 0; i < 5; ++i) gateway.send_datagram(datagram);
  // Also proves that none of the five reached the socket, because the echo must be the next
  // datagram read.
  ASSERT_TRUE(echoes(pattern(10)));
  ASSERT_TRUE(client_has_caught_up());

  const std::vector<Message> errors = gateway.journal().of_type(Msg::kDecompressionError);
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_EQ(errors[0].number(Tag::kFlowId), unknown.id);
  EXPECT_EQ(errors[0].number(Tag::kResult), 201U);

  gateway.offer_to_compress(unknown);
  ASSERT_TRUE(gateway.await(Msg::kDecompressFlowAck, 2));
  // The very bytes that were refused before now yield the payload.
  gateway.send_datagram(datagram);
  EXPECT_EQ(socket->receive_datagram(), payload);
}

}  // namespace
}  // namespace yrn::test
