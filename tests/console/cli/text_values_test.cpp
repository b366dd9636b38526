#include "console/cli/text_values.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace yrn {
namespace {

struct Check {
  std::string_view text;
  bool accepted;
};

template <typename Function>
void expect_checks(Function check, std::initializer_list<Check> cases) {
  for (const Check& row : cases) {
    EXPECT_EQ(check(row.text), row.accepted ? 0U : 1U) << '"' << row.text << '"';
  }
}

TEST(TextValues, AddressesInTheirThreeForms) {
  expect_checks(CLI_CheckIpAddr, {
                                     {"192.168.1.1", true},
                                     {"0.0.0.0", true},
                                     {"255.255.255.255", true},
                                     {"192.168.1", false},
                                     {"1..2.3.4", false},
                                     {"1.2.3.4.", false},
                                     {".1.2.3", false},
                                     {"256.1.1.1", false},
                                     {"1.2.3.4.5", false},
                                     {"0001.2.3.4", false},
                                     {"1.2.3.x", false},
                                     {"", false},
                                 });
  expect_checks(CLI_CheckMacH3, {
                                    {"0012-ab-FFFF", true},
                                    {"0-0-0", true},
                                    {"00012-ab-FFFF", false},
                                    {"0012-ab", false},
                                    {"-ab-FFFF", false},  // an empty first group is refused
                                    {"0012-ab-FFFF-1", false},
                                    {"0012-ag-FFFF", false},
                                    {"0012.ab.FFFF", false},
                                });
  expect_checks(CLI_CheckMacN4, {
                                    {"1A2B.1-2-3", true},
                                    {"FFFFFFFD.0-0-0", true},
                                    {"FFFFFFFE.0-0-0", false},
                                    {"1-2-3-4", false},
                                    {"1.2.3.4", false},
                                    {".1-2-3", false},
                                    {"1.2-3", false},
                                    {"123456789.1-2-3", false},
                                    {"1.2-3-4-5", false},
                                });
}

TEST(TextValues, DatesOfThisCenturyWithTheirLeapYears) {
  const struct {
    std::string_view text;
    bool accepted;
    uint16_t year;
    uint16_t month_day;
  } kCases[] = {
      {"2004/02/29", true, 2004, 0x021D},
      {"2000/02/29", true, 2000, 0x021D},
      {"2099/12/31", true, 2099, 0x0C1F},
      {"2005/4/1", true, 2005, 0x0401},
      {"2003/02/29", false},
      {"2100/01/01", false},
      {"1999/12/31", false},
      {"2005/04/31", false},
      {"2005/13/01", false},
      {"2005/00/01", false},
      {"2005/01/00", false},
      {"2005/001/01", false},
      {"2005/01", false},
      {"2005/01/01/01", false},
      {"2005/01/", false},
      {"20050/01/01", false},
  };
  for (const auto& row : kCases) {
    CliDate date{};
    EXPECT_EQ(CLI_ParseDate(row.text, date), row.accepted ? 0U : 1U) << row.text;
    if (!row.accepted) continue;
    EXPECT_EQ(date.year, row.year) << row.text;
    EXPECT_EQ(date.month_day, row.month_day) << row.text;
  }
}

TEST(TextValues, TimesOfOneToThreeGroups) {
  const struct {
    std::string_view text;
    bool accepted;
    uint16_t hour;
    uint16_t minute_second;
  } kCases[] = {
      {"23:59:59", true, 23, 59 << 8 | 59},
      {"7", true, 7, 0},
      {"07:30", true, 7, 30 << 8},
      {"0:0:0", true, 0, 0},
      {"24:00:00", false},
      {"12:60:00", false},
      {"12:00:60", false},
      {"1:2:3:4", false},
      {"123:00", false},
      {"12:", false},
      {"", false},
  };
  for (const auto& row : kCases) {
    CliTime time{99, 99};
    EXPECT_EQ(CLI_ParseTime(row.text, time), row.accepted ? 0U : 1U) << row.text;
    if (!row.accepted) continue;
    EXPECT_EQ(time.hour, row.hour) << row.text;
    EXPECT_EQ(time.minute_second, row.minute_second) << row.text;
  }
}

TEST(TextValues, HardwareAddressesBecomeBytesOfEveryGroupAsked) {
  std::array<uint8_t, 6> mac{};
  EXPECT_EQ(CLI_HexGroupsToBytes("0012-ab-FFFF", mac, 3), 0U);
  EXPECT_EQ(mac, (std::array<uint8_t, 6>{0x00, 0x12, 0x00, 0xAB, 0xFF, 0xFF}));
  EXPECT_EQ(CLI_HexGroupsToBytes("0012-ab", mac, 3), 1U);
  EXPECT_EQ(CLI_HexGroupsToBytes("1-2-3-4", mac, 3), 1U);
  EXPECT_EQ(CLI_HexGroupsToBytes("1-2-3", std::span(mac).first(5), 3), 1U) << "too small";

  std::array<uint8_t, 11> node{};
  node.fill(0xEE);
  EXPECT_EQ(CLI_NodeMacToBytes("1.2-3-4", std::span(node).first(10), 4), 0U);
  EXPECT_EQ(node, (std::array<uint8_t, 11>{0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0xEE}));
  EXPECT_EQ(CLI_NodeMacToBytes("FFFFFFFE.0-0-0", node, 4), 0U);
  EXPECT_EQ(CLI_NodeMacToBytes("FFFFFFFF.0-0-0", node, 4), 1U);
  // Three groups are no four, though the first fills two 16-bit units.
  EXPECT_EQ(CLI_NodeMacToBytes("1.2-3", node, 4), 1U);
  EXPECT_EQ(CLI_NodeMacToBytes(".2-3-4", node, 4), 1U);
  EXPECT_EQ(CLI_NodeMacToBytes("1.2-3-4", std::span(node).first(9), 4), 1U);
}

TEST(TextValues, RangesOfElementTypes) {
  const struct {
    std::string_view text;
    uint32_t radix;
    bool accepted;
    uint32_t low;
    uint32_t high;
  } kCases[] = {
      {"INTEGER<1-100>", 10, true, 1, 100},
      {"HEX<0-FF>", 16, true, 0, 255},
      {"STRING<1-4294967295>", 10, true, 1, 4294967295},
      {"INTEGER<5-5>", 10, true, 5, 5},
      {"INTEGER<100-1>", 10, false},
      {"INTEGER<1-4294967296>", 10, false},
      {"INTEGER<1-12345678901>", 10, false},
      {"INTEGER<-1-5>", 10, false},
      {"INTEGER<1-10", 10, false},
      {"INTEGER1-10>", 10, false},
      {"INTEGER<1x-10>", 10, false},
      {"INTEGER<-10>", 10, false},
  };
  for (const auto& row : kCases) {
    uint32_t low = 7;
    uint32_t high = 7;
    EXPECT_EQ(CLI_ParseRange(row.text, low, high, row.radix), row.accepted ? 0U : 1U) << row.text;
    if (!row.accepted) continue;
    EXPECT_EQ(low, row.low) << row.text;
    EXPECT_EQ(high, row.high) << row.text;
  }
}

TEST(TextValues, HexadecimalTextsReadWhole) {
  const struct {
    std::string_view text;
    uint32_t result;
    uint32_t value;
  } kCases[] = {
      {"ff", 0, 0xFF}, {"0x1A", 0, 0x1A}, {"", 0, 0}, {"12g", 1, 0}, {"FFFFFFFFF", 0, UINT32_MAX},
      {"0x", 1, 0},
  };
  for (const auto& row : kCases) {
    uint32_t value = 99;
    EXPECT_EQ(CLI_HexToUlong(row.text, value), row.result) << row.text;
    if (row.result == 0) {
      EXPECT_EQ(value, row.value) << row.text;
    }
  }
}

TEST(TextValues, CaseFoldedCopiesEndAtAControlCharacterAndMakeTabsBlank) {
  std::array<char, 16> copy{};
  EXPECT_EQ(CLI_StrLowerCopy("Sysname\tBIG\rX", copy), 0U);
  EXPECT_STREQ(copy.data(), "sysname big");
  EXPECT_EQ(CLI_StrUpperCopy("ab\tcd", copy), 0U);
  EXPECT_STREQ(copy.data(), "AB");
  EXPECT_EQ(CLI_StrLowerCopy("\xC4\xE3Ok", copy), 0U);
  EXPECT_STREQ(copy.data(), "\xC4\xE3ok") << "GBK bytes pass as they are";
  EXPECT_EQ(CLI_StrLowerCopy("0123456789abcdef", copy), 1U);
  EXPECT_STREQ(copy.data(), "");
  EXPECT_EQ(CLI_StrLowerCopy("0123456789abcde", copy), 0U);
}

TEST(TextValues, HelpWordsSortNumbersFirstAndTheEndLast) {
  std::vector<const char*> words{"<cr>", "b", "10", "a", "9"};
  CLI_SortHelpWords(std::span(words));
  EXPECT_EQ(std::vector<std::string>(words.begin(), words.end()),
            (std::vector<std::string>{"9", "10", "a", "b", "<cr>"}));

  EXPECT_EQ(CLI_CompareHelpWords("<cr>", "<cr>"), 0);
  EXPECT_EQ(CLI_CompareHelpWords("<cr>", "zz"), 1);
  EXPECT_EQ(CLI_CompareHelpWords("zz", "<cr>"), -1);
  EXPECT_EQ(CLI_CompareHelpWords("010", "10"), 0);
  EXPECT_EQ(CLI_CompareHelpWords("2", "10"), -1);
  EXPECT_EQ(CLI_CompareHelpWords("Z", "a"), -1);

  struct Item {
    std::array<char, 8> word;
    int tag;
  };
  std::vector<Item> items;
  const char* const kWords[] = {"undo", "<cr>", "7", "display", "100", "7", "arp", "<cr>", "0"};
  for (int tag = 0; const char* word : kWords) {
    Item& item = items.emplace_back();
    std::strncpy(item.word.data(), word, 7);
    item.tag = tag++;
  }
  CLI_SortHelpWords(std::span(items), [](const Item& item) { return item.word.data(); });
  std::vector<std::string> sorted;
  for (const Item& item : items) sorted.emplace_back(item.word.data());
  EXPECT_EQ(sorted, (std::vector<std::string>{"0", "7", "7", "100", "arp", "display", "undo",
                                              "<cr>", "<cr>"}));
}

}  // namespace
}  // namespace yrn
