/*
 * Compresses IP packets that carry RTP for one fixed flow and restores them, comparing bytes and
 * sizes. The helpers turn a refusal into an empty vector, so a test sees either the whole output
 * or nothing. Packets are built as the decompressor would rebuild them, which lets a round trip be
 * compared byte for byte.
 */
#include "tunnel/udp/rtp_header.h"

#include <gtest/gtest.h>

#include "support/rtp.h"

namespace yrn {
namespace {

using test::Bytes;

constexpr RtpFlow kFlow{0x01020304, 0x0a000001, 0x0a000002, 4000, 4002, 0x5eed5eed, 8, 0xB8};

Bytes packet(const test::RtpFields& fields) {
  Bytes bytes =
      test::udp_packet({kFlow.source, kFlow.source_port, kFlow.destination, kFlow.destination_port},
                       test::rtp(fields), 0xABCD, kFlow.type_of_service);
  bytes[8] = 255;  // the time to live of a rebuilt packet
  // The checksum covers its own field, which must be zero while the sum is taken, and the time to
  // live, which must be set before.
  test::set_be(bytes, 10, 2, 0);
  test::set_be(bytes, 10, 2, test::checksum(ByteView(bytes).first(20)));
  return bytes;
}

Bytes compressed(const Bytes& plain, size_t block_size = 16) {
  Bytes out(2048);
  out.resize(CMTM_RTPCompression(plain, kFlow, block_size, out).value_or(0));
  return out;
}

Bytes restored(const Bytes& bytes) {
  Bytes out(bytes.size() + kRtpCompressionGain);
  out.resize(CMTM_RTPDecompression(bytes, kFlow, out).value_or(ByteView{}).size());
  return out;
}

TEST(RtpHeader, HasItsWireForm) {
  const Bytes plain = packet({.flags = 0xA3, .marker_and_type = 0x88, .sequence = 2});
  const Bytes bytes = compressed(plain);
  // 176 bytes without fill and 6 of fill; the last byte holds that number.
  ASSERT_EQ(bytes.size(), 182U);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16),
            test::from_hex("cff3 01020304 ffff abcd 0002 02020202"));
  EXPECT_EQ(bytes.back(), 6);
  EXPECT_EQ(compressed(plain, 0).size(), 176U);
  EXPECT_EQ(rtp_flow_of(plain), key_of(kFlow));
}

TEST(RtpHeader, RestoresEveryByteAtEveryFillLength) {
  for (uint16_t size = 0; size <= 33; ++size) {
    // The mask keeps bit 0x10 clear, since a packet with flags 0x90 is not compressed. Odd sizes
    // set the marker bit.
    const Bytes plain = packet({.flags = static_cast<uint8_t>(0x80 | (size & 0x2F)),
                                .marker_and_type = static_cast<uint8_t>(8 | size << 7),
                                .sequence = size,
                                .payload_size = size});
    EXPECT_EQ(restored(compressed(plain)), plain) << size;
  }
}

TEST(RtpHeader, LeavesAloneWhatCouldNotBeRebuilt) {
  EXPECT_TRUE(compressed(packet({.flags = 0x90})).empty());
  EXPECT_TRUE(compressed(packet({.flags = 0x40})).empty());
  EXPECT_TRUE(compressed(packet({.marker_and_type = 101})).empty());

  Bytes with_options = packet({});
  with_options[0] = 0x46;
  EXPECT_TRUE(compressed(with_options).empty());

  Bytes too_short = packet({});
  // One byte less than the 20 of IP, 8 of UDP and 12 of RTP.
  too_short.resize(39);
  EXPECT_FALSE(rtp_flow_of(too_short));
  EXPECT_TRUE(compressed(too_short).empty());
}

TEST(RtpHeader, RefusesAHeaderThatIsCutOrOverlappedByItsFill) {
  EXPECT_TRUE(restored(test::from_hex("c8f0 01020304 ffff abcd 0002 020202")).empty());
  // The header ends after 16 of the 18 bytes. A fill of 3 would reach into it; a fill of 2 fits
  // exactly and leaves an empty payload.
  EXPECT_TRUE(restored(test::from_hex("c9f0 01020304 ffff abcd 0002 02020202 00 03")).empty());
  EXPECT_EQ(restored(test::from_hex("c9f0 01020304 ffff abcd 0002 02020202 00 02")).size(), 40U);
}

}  // namespace
}  // namespace yrn
