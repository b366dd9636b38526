#include "net/iface/number_text.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace yrn {
namespace {

TEST(InterfaceNumbers, ReadersStopAtTheirLimits) {
  uint32_t value = 0;
  uint32_t length = 0;
  EXPECT_EQ(IF_ParseNum("4294967295", value, length), 0U);
  EXPECT_EQ(value, 4294967295U);
  EXPECT_EQ(IF_ParseNum("4294967296", value, length), 1U);
  EXPECT_EQ(value, 429496729U);
  EXPECT_EQ(length, 9U);
  EXPECT_EQ(IF_ParseNumToEnd("12/3", value), 1U);
  EXPECT_EQ(value, 12U);

  struct At {
    std::string_view text;
    uint32_t minimum;
    uint32_t result;
    std::string_view rest;
  };
  for (const At& c : {At{"1023", 0, 0, ""}, At{"1024", 0, 1, "4"}, At{"0", 1, 1, ""},
                      At{"0/1", 1, 0, "/1"}, At{"/1", 0, 1, "/1"}, At{"", 0, 1, ""}}) {
    std::string_view text = c.text;
    EXPECT_EQ(IF_ParseNumAt(text, value, c.minimum, 1023), c.result) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }

  std::array<char, 8> out{};
  std::string_view text = "Eth0/0.5";
  EXPECT_EQ(IF_CopyUntil(text, out, '.', 7), kIfCopyStopped);
  EXPECT_STREQ(out.data(), "Eth0/0");
  EXPECT_EQ(text, "5");
  text = "abcdefghij";
  EXPECT_EQ(IF_CopyUntil(text, out, '.', 20), kIfCopyFull);  // the output's size bounds it
  EXPECT_STREQ(out.data(), "abcdefg");
  EXPECT_EQ(text, "hij");
  EXPECT_EQ(IF_SepDiff('/', '.'), 2);
}

TEST(InterfaceNumbers, TextsOfNumbersAndLists) {
  EXPECT_EQ(IF_UlToStr(255, 16), "FF");
  EXPECT_EQ(IF_UlToStr(0, 2), "0");
  EXPECT_EQ(IF_UlToStr(35, 36), "Z");
  EXPECT_EQ(IF_UlToStr(5, 1), "");  // a base that cannot end
  EXPECT_EQ(IF_UlToStr(5, 37), "");

  EXPECT_EQ(IF_FormatNumList(std::vector<uint32_t>{1, 2, 3, 5}), "<1-3,5>");
  EXPECT_EQ(IF_FormatNumList(std::vector<uint32_t>{4, 9}), "<4,9>");
  EXPECT_EQ(IF_FormatNumList(std::vector<uint32_t>{1, 2}), "<1,2>");
  EXPECT_EQ(IF_FormatNumList(std::vector<uint32_t>{7}), "<7>");
  std::vector<uint32_t> odd;
  for (uint32_t n = 1; n <= 39; n += 2) odd.push_back(n);
  const std::string list = IF_FormatNumList(odd);
  EXPECT_TRUE(list.ends_with(",...>")) << list;
  EXPECT_LT(list.size(), 45U + 5U);
}

}  // namespace
}  // namespace yrn
