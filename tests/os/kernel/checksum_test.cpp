/*
 * Checks the Internet checksum over data cut into pieces against a known sum and a reference
 * implementation.
 */
#include "os/kernel/checksum.h"

#include <gtest/gtest.h>

#include "support/wire.h"

namespace yrn {
namespace {

TEST(PieceChecksum, GivesTheRfcExampleWhereverItIsSplit) {
  const test::Bytes example = test::from_hex("0001 f203 f4f5 f6f7");
  const ByteView all(example);
  for (size_t i = 0; i <= all.size(); ++i) {
    for (size_t j = i; j <= all.size(); ++j) {
      const ByteView pieces[] = {all.first(i), all.subspan(i, j - i), all.subspan(j)};
      // The words add up to 0x2DDF0, which folds to 0xDDF2 and inverts to 0x220D; odd cuts split a
      // word between pieces.
      EXPECT_EQ(swap16(VOS_InCksum(pieces, all.size())), 0x220D) << i << " " << j;
    }
  }
}

TEST(PieceChecksum, EndsWithTheLengthOrWithThePieces) {
  const test::Bytes bytes = test::pattern(101);
  const ByteView all(bytes);
  const ByteView pieces[] = {all.first(33), all.subspan(33)};
  // 500 exceeds the 101 bytes there are.
  for (const size_t length : {0, 1, 33, 34, 101, 500}) {
    EXPECT_EQ(swap16(VOS_InCksum(pieces, length)),
              test::checksum(all.first(std::min(length, all.size()))));
  }
  EXPECT_EQ(swap16(VOS_InCksumBuf(all)), test::checksum(all));
}

}  // namespace
}  // namespace yrn
