// The library's packet cipher against the test gateway's, which shares no code with it.

#include "tunnel/crypto/packet_cipher.h"

#include <gtest/gtest.h>

#include "support/gateway/datagram.h"

namespace yrn {
namespace {

using test::Bytes;
using test::DataKey;

uint32_t install(uint32_t number, bool genuine = true, uint32_t cipher = NID_aes_256_cbc) {
  test::Message message;
  const DataKey key = DataKey::numbered(number);
  key.describe_in(message, genuine);
  return CMTM_UdpsKeyUpdate(make_key_info(cipher, key.key(), key.iv()),
                            ByteView(*message.find(test::Tag::kKeyCheck)).first<32>());
}

Bytes packet(size_t payload) { return test::udp_packet({1, 2, 3, 4}, test::pattern(payload), 7); }

Bytes sealed(Bytes bytes, PacketKey key = PacketKey::kData) {
  size_t length = bytes.size();
  bytes.resize(length + 15, 0xEE);
  if (encipher_packet(bytes, length, key) != 0) return {};
  bytes.resize(length);
  return bytes;
}

bool opens_to(Bytes datagram, const Bytes& expected, PacketKey key = PacketKey::kData) {
  return decipher_packet(datagram, key) == 0 &&
         std::equal(expected.begin(), expected.end(), datagram.begin());
}

TEST(PacketCipher, AgreesWithTheGatewayAtEveryFillLength) {
  ASSERT_EQ(install(0), 0U);
  ASSERT_EQ(CMTM_API_InitBypassCtx(), 0U);
  for (size_t payload = 0; payload <= 32; ++payload) {
    const Bytes plain = packet(payload);
    const Bytes by_data = DataKey::numbered(0).seal(plain, 0);
    const Bytes by_bypass = DataKey::bypass().seal(plain, test::kMarkBypass | test::kMarkSlotOne);
    EXPECT_EQ(sealed(plain), by_data);
    EXPECT_EQ(sealed(plain, PacketKey::kBypass), by_bypass);
    EXPECT_TRUE(opens_to(by_data, plain));
    EXPECT_TRUE(opens_to(by_bypass, plain, PacketKey::kBypass));
  }
}

TEST(PacketCipher, KeysTakeTurnsAndThePreviousOneStaysReadable) {
  const Bytes plain = packet(40);
  ASSERT_EQ(install(0), 0U);
  const Bytes first = sealed(plain);
  EXPECT_EQ(first[0], 0x15);

  EXPECT_EQ(install(9, false), 1U);
  EXPECT_EQ(install(9, true, 0x7FFFFFFF), 1U);
  EXPECT_EQ(sealed(plain), first);

  ASSERT_EQ(install(1), 0U);
  EXPECT_EQ(sealed(plain)[0], 0x55);
  EXPECT_TRUE(opens_to(first, plain));
  ASSERT_EQ(install(2), 0U);
  EXPECT_FALSE(opens_to(first, plain));

  clear_data_keys();
  EXPECT_TRUE(sealed(plain).empty());
  ASSERT_EQ(install(0), 0U);
  EXPECT_EQ(sealed(plain), first);
}

TEST(PacketCipher, RefusesShortPacketsPartialBlocksAndTooLittleRoom) {
  ASSERT_EQ(install(0), 0U);
  EXPECT_TRUE(sealed(Bytes(5, 0x45)).empty());
  EXPECT_EQ(sealed(test::from_hex("450102030405")), test::from_hex("150102030405"));

  Bytes datagram = sealed(packet(20));
  datagram.pop_back();
  EXPECT_EQ(decipher_packet(datagram, PacketKey::kData), 1U);
  EXPECT_TRUE(opens_to(sealed(packet(20)), packet(20)));  // nothing of it has stuck

  Bytes no_room_for_fill = packet(0);
  size_t length = no_room_for_fill.size();
  EXPECT_EQ(encipher_packet(no_room_for_fill, length, PacketKey::kData), 1U);
}

}  // namespace
}  // namespace yrn
