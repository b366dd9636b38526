/*
 * Feeds a reader and a writer more fields than their bytes allow, to show that the first misfit is
 * final, and cuts fixed fields at their terminator.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>

#include "support/pattern.h"

namespace yrn {
namespace {

TEST(Bytes, ReaderFailsForGoodAtTheEnd) {
  const test::Bytes wire = test::from_hex("01 0203 04050607 0809");
  ByteReader reader(wire);
  EXPECT_EQ(reader.u8(), 0x01);
  EXPECT_EQ(reader.be16(), 0x0203);
  EXPECT_EQ(reader.le32(), 0x07060504U);
  EXPECT_TRUE(reader.ok());

  // Two bytes are left, so four cannot be read. The single byte asked for next would fit, but a
  // failed reader keeps giving 0.
  EXPECT_EQ(reader.be32(), 0U);
  EXPECT_EQ(reader.u8(), 0);
  EXPECT_FALSE(reader.ok());
}

TEST(Bytes, WriterAddsNothingAfterAFieldThatDoesNotFit) {
  std::array<uint8_t, 7> buffer{};
  ByteWriter writer(buffer);
  writer.be32(0x01020304);
  writer.text("A");
  EXPECT_TRUE(writer.ok());

  // Five of the seven bytes are taken. The u8 alone would fit, yet it is dropped after the failed
  // be32.
  writer.be32(0xFFFFFFFF);
  writer.u8(0xFF);
  EXPECT_FALSE(writer.ok());
  EXPECT_EQ(test::to_hex(writer.written()), "0102030441");
}

TEST(Bytes, AFieldsTextEndsAtItsTerminatorOrWithTheField) {
  const std::array field{'a', 'b', '\0', 'c'};
  EXPECT_EQ(field_text(field), "ab");
  EXPECT_EQ(field_text(std::span(field).first(1)), "a");
  EXPECT_EQ(field_text({}), "");
}

}  // namespace
}  // namespace yrn
