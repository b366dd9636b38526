/*
 * Compares the checksum routines with known values, and the one that walks a packet's blocks with
 * a plain sum over the same bytes.
 */
#include "net/ip/checksum.h"

#include <gtest/gtest.h>

#include "support/library/os_fixture.h"
#include "support/wire.h"

namespace yrn {
namespace {

using namespace test;

TEST(Checksum, MatchesKnownValues) {
  EXPECT_EQ(IN_CksumBuffer(bytes_of("abc")), 0x3B9D);
  // The 32767 full words fold to 0xFFFF; the odd last byte counts as 0xFF00, and 0x1FEFF folds to
  // 0xFF00.
  EXPECT_EQ(IN_SumBuffer(Bytes(65535, 0xFF)), 0xFF00);
  const Bytes header = from_hex("4500 0073 0000 4000 4011 0000 c0a8 0001 c0a8 00c7");
  EXPECT_EQ(IN_CksumIpHeader(View(header).first<20>()), swap16(0xB861));
}

TEST(Checksum, DoesNotDependOnWhereBlocksEndOrTheRangeBegins) {
  start_os();
  const Bytes bytes = pattern(41);
  for (size_t split = 0; split <= bytes.size(); ++split) {
    const auto packet_of = [&](View part) {
      return MBUF_CreateByCopyBuffer(split % 3, part, MbufType::kData, 0);
    };
    const PacketPtr packet = packet_of(View(bytes).first(split));
    ASSERT_EQ(MBUF_Concatenate(*packet, packet_of(View(bytes).subspan(split)), 0), kMbufOk);
    // Offset 1 shifts which bytes pair up into words.
    for (const size_t offset : {0, 1, 20}) {
      EXPECT_EQ(IN_Cksum(*packet, 19, offset), checksum(View(bytes).subspan(offset, 19)));
      // A length of 100 runs past the 41 bytes, so the sum stops at the packet's end.
      EXPECT_EQ(IN_Cksum(*packet, 100, offset), checksum(View(bytes).subspan(offset)));
    }
  }
}

}  // namespace
}  // namespace yrn
