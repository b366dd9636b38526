/*
 * Records where the string and number helpers differ from the C library and from one another. The
 * project has two families, with and without Mini in the name, which order bytes, end copies, skip
 * blanks and saturate in their own ways. Callers depend on these differences, so most expectations
 * are exact values, not just signs.
 */
#include "base/strings.h"

#include <gtest/gtest.h>

#include "base/numbers.h"

namespace yrn {
namespace {

using namespace std::string_literals;

TEST(Strings, TheTwoFamiliesCompareDifferently) {
  // VOS_StrCmp compares unsigned bytes, so 0x80 is above 0x10; VOS_StriCmp takes them as signed,
  // so it is below.
  EXPECT_GT(VOS_StrCmp("a\x80", "a\x10"), 0);
  EXPECT_LT(VOS_StriCmp("a\x80", "a\x10"), 0);
  EXPECT_EQ(VOS_StrNiCmp("ABCx", "abcy", 3), 0);
  // A null text compares equal to anything.
  EXPECT_EQ(VOS_StrCmp(nullptr, "x"), 0);
  EXPECT_EQ(VOS_MiniStrCmp("", "x"), -120);
  // The Mini functions return the difference of signed characters: 97 - (-30) = 127.
  EXPECT_EQ(VOS_MiniStrCmp("a", "\xE2"), 127);
  EXPECT_EQ(VOS_MiniStrNCmp("abcl", "abcz", 3), 0);
  EXPECT_EQ(VOS_MiniStrNiCmp("abL", "ABz", 9), -14);
  // Memory comparison goes on past a zero byte, up to the third byte, where 'l' - 'z' is -14.
  EXPECT_EQ(VOS_MemCmp("a\0l", "a\0z", 3), -14);
  EXPECT_EQ(VOS_MemCmp("a\0l", "a\0z", 2), 0);
}

TEST(Strings, BoundedCopiesTerminateEachInItsOwnWay) {
  // Returns the whole buffer, so that bytes behind the terminator can be checked too.
  const auto after = [](auto copy, const char* source, size_t n) {
    std::string buffer = "xy\0###"s;
    copy(buffer.data(), source, n);
    return buffer;
  };
  // VOS_strncpy writes its terminator after the n characters, so the destination needs n + 1
  // bytes. VOS_MiniStrNCpy writes none when n characters were copied. Neither fills the rest with
  // zeros as strncpy does.
  EXPECT_EQ(after(VOS_strncpy, "abcdef", 4), "abcd\0#"s);
  EXPECT_EQ(after(VOS_strncpy, "abc", 5), "abc\0##"s);
  EXPECT_EQ(after(VOS_MiniStrNCpy, "abcdef", 4), "abcd##"s);
  EXPECT_EQ(after(VOS_MiniStrNCpy, "abc", 6), "abc\0##"s);
  EXPECT_EQ(after(VOS_MiniStrNCat, "abc", 2), "xyab\0#"s);
  EXPECT_EQ(after(VOS_MiniStrNCpy, nullptr, 2), "xy\0###"s);
}

TEST(Strings, TokenisersDifferOnEmptyTokens) {
  EXPECT_EQ(VOS_StrTok(nullptr, ","), nullptr);
  char words[] = "  a,,b";
  // VOS_StrTok treats a run of separators as one and keeps its place between calls.
  EXPECT_STREQ(VOS_StrTok(words, " ,"), "a");
  EXPECT_STREQ(VOS_StrTok(nullptr, " ,"), "b");
  EXPECT_EQ(VOS_StrTok(nullptr, " ,"), nullptr);

  char fields[] = "a,,b";
  char* rest = fields;
  // VOS_StrSep yields the empty token between two commas and keeps its place in the caller's
  // pointer, which must therefore be a separate variable.
  for (const char* token : {"a", "", "b"}) EXPECT_STREQ(VOS_StrSep(rest, ","), token);
  EXPECT_EQ(VOS_StrSep(rest, ","), nullptr);
}

TEST(Numbers, ParsingSaturatesAndTellsWhereItEnded) {
  // Too large a value stops at the limit of its type, while the end still passes all digits. A
  // negative number read as unsigned wraps: -12 is 0xFFFFFFF4. When no digit follows the 0x,
  // nothing is consumed and the end is the start of the text. A form feed is no blank here.
  const struct {
    const char* text;
    uint32_t base;
    uint32_t as_unsigned;
    int32_t as_signed;
    int length;
  } cases[] = {
      {"  0x1fZ", 0, 31, 31, 6},
      {"0777", 0, 511, 511, 4},
      {"-12", 10, 0xFFFFFFF4, -12, 3},
      {"Zz", 36, 1295, 1295, 2},
      {"4294967296", 10, UINT32_MAX, INT32_MAX, 10},
      {"-2147483648", 10, 0x80000000, INT32_MIN, 11},
      {"-99999999999999999999999", 10, UINT32_MAX, INT32_MIN, 24},
      {" 0x", 16, 0, 0, 0},
      {"\f1", 10, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(VOS_MiniStrToUl(c.text, &end, c.base), c.as_unsigned) << c.text;
    EXPECT_EQ(end - c.text, c.length) << c.text;
    EXPECT_EQ(VOS_MiniStrToL(c.text, nullptr, c.base), c.as_signed) << c.text;
  }
  // This family does skip a form feed; -31 wraps to 0xFFFFFFE1.
  EXPECT_EQ(VOS_StrToUl("\f-0x1F", nullptr, 0), 0xFFFFFFE1);
  EXPECT_EQ(VOS_MiniSimpleStrToUl("0x1Fg", nullptr, 0), 31);
  // The simple parser accepts the 0x prefix only when it chooses the base itself. With base 16
  // given, it stops at the x and returns 0.
  EXPECT_EQ(VOS_MiniSimpleStrToUl("0x1F", nullptr, 16), 0);

  int32_t value = 1;
  // A failure does not leave the old value: a text without digits stores 0, and one out of range
  // stores what was read, here 255.
  EXPECT_EQ(VOS_StrToInt("x", value), -1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(VOS_HexStrToIntInRange("ff", value, 0, 254), -1);
  EXPECT_EQ(value, 255);
}

TEST(Numbers, AddressesGoBothWays) {
  uint32_t address = 0;
  EXPECT_EQ(VOS_StrToIpAddr("192.168.0.1", address), 0);
  // 4294967297 would wrap to 1 in 32 bits, so its refusal needs an overflow check. None of the
  // refusals may change the address read before.
  for (const char* bad : {"10.1.2.256", "10.1.2", "10.1.-2.3", "4294967297.0.0.1", ""}) {
    EXPECT_EQ(VOS_StrToIpAddr(bad, address), -1) << bad;
  }
  EXPECT_EQ(address, 0xC0A80001);
  EXPECT_EQ(VOS_IpAddrToStr(address), "192.168.0.1");
}

TEST(Numbers, TextsNeverOverrunTheirBuffer) {
  char text[21];
  // Both halves at their maximum make the longest 64-bit number: 20 digits and a terminator,
  // exactly the buffer.
  EXPECT_EQ(VOS_Uint64ToStr(text, UINT32_MAX, UINT32_MAX), 20);
  EXPECT_STREQ(text, "18446744073709551615");
  VOS_UintToStrRadix(255, text, 16);
  EXPECT_STREQ(text, "FF");
  // Radix 2 is valid but needs 32 digits, more than fit; the others are no radix at all. Both
  // cases give an empty text.
  for (const uint32_t radix : {0, 1, 2, 37}) {
    VOS_UintToStrRadix(UINT32_MAX, text, radix);
    EXPECT_STREQ(text, "") << radix;
  }
}

TEST(Numbers, PackedDecimalStartsWithTheUnits) {
  // 4294967295 is stored in pairs from its end, with the units in the high half of each byte: 95
  // becomes 0x59 and 72 becomes 0x27.
  const PackedDecimal largest = {0x59, 0x27, 0x69, 0x49, 0x24};
  EXPECT_EQ(VOS_MiniLongToBcd(UINT32_MAX), largest);
  uint32_t value = 0;
  EXPECT_EQ(VOS_MiniBcdToLong(largest, value), 0);
  // Starting with 0x69 this is 4294967296, one too many for 32 bits; the value stays as it was.
  EXPECT_EQ(VOS_MiniBcdToLong({0x69, 0x27, 0x69, 0x49, 0x24}, value), -1);
  EXPECT_EQ(value, UINT32_MAX);
}

}  // namespace
}  // namespace yrn
