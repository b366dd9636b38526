/*
 * Builds information items parameter by parameter and expands descriptions with them. An item is
 * one growing block of big-endian words, and a cursor over its parameters feeds the bracketed
 * placeholders of a description. The fixture makes a fresh item for each test, and expand turns
 * the result code into a leading '!' so that one string comparison covers both text and
 * completeness.
 */
#include <gtest/gtest.h>

#include "log/info_text.h"
#include "os/memory/allocate.h"
#include "os/memory/level.h"
#include "support/library/os_fixture.h"
#include "support/pattern.h"

namespace yrn {
namespace {

class InfoItems : public testing::Test {
 protected:
  InfoItems() {
    test::start_os();
    item_ = IC_CreateInfo();
  }

  // Passes four bytes per word whatever the type. A kUshort is still stored with two, as the byte
  // dump in the first test shows.
  void add(InfoType type, std::vector<uint32_t> words) {
    ASSERT_EQ(IC_AddInfoParam(item_, type, words.size() * 4, words.data()), 0);
  }

  // The text, behind a '!' when the expansion was incomplete.
  std::string expand(std::string_view description) {
    std::string text;
    const int32_t result = IC_FormatInfoDesc(text, description, ParamCursor(item_));
    // A complete expansion returns the length of its text and an incomplete one -1, but the text
    // is filled in both cases.
    EXPECT_TRUE(result == -1 || result == std::ssize(text));
    return result < 0 ? "!" + text : text;
  }

  InfoItem item_;
};

// The dump has 24 bytes of header, 12 describing the parameter and 2 of value: 38, or 0x26. The
// sixth word is the free room, 0x5a or 90, which makes a block of 128.
TEST_F(InfoItems, AreBigEndianAndGrowOnDemand) {
  item_.set_id(0x03921001);
  add(InfoType::kUshort, {0x1234});
  EXPECT_EQ(test::to_hex(item_.bytes()),
            test::to_hex(test::from_hex("00000002 00000000 00000026 03921001 00000001 0000005a"
                                        "00000003 00000002 00000024 1234")));
  add_info_text(item_, std::string(100, 's'));
  // The text needs 12 + 100 = 112 bytes where 90 are free, so the block grows by 64 and 42 remain.
  EXPECT_EQ(load_be32(&item_.bytes()[20]), 90 + 64 - 112);
  EXPECT_EQ(IC_AddInfoParam(item_, InfoType::kString, 0, std::string(3000, 'l').c_str()), 0);
  // The string is cut to 1024 bytes. With its 12 bytes of description it needs far more than 42 +
  // 64, so the block grows to an exact fit and no room is left.
  EXPECT_EQ(load_be32(&item_.bytes()[20]), 0);

  InfoType type{};
  test::Bytes value;
  EXPECT_EQ(IC_GetInfoParam(item_, 0, type, value), 0);
  // Reading turns the stored 12 34 back into the byte order of the host.
  EXPECT_EQ(value, (test::Bytes{0x34, 0x12}));
  EXPECT_EQ(IC_GetInfoParam(item_, 2, type, value), 0);
  EXPECT_EQ(test::to_text(value), std::string(1024, 'l'));
  EXPECT_EQ(IC_GetInfoParam(item_, 3, type, value), 1);
}

// A failed growth costs the whole item: the add returns 1, a later free finds nothing to release,
// and the pool holds one block fewer.
TEST_F(InfoItems, OneThatCannotGrowIsFreed) {
  const uint32_t blocks = pool_blocks_in_use();
  memory_hooks.refuse.set([](uint32_t, size_t) { return true; });
  EXPECT_EQ(add_info_text(item_, std::string(200, 's')), 1);
  EXPECT_EQ(IC_FreeInfo(item_), 1);
  EXPECT_EQ(pool_blocks_in_use(), blocks - 1);
  EXPECT_FALSE(IC_CreateInfo());
}

// Signed and unsigned types differ on the same bits: 0xFFFFFFFE is -2 as kLong and 4294967294 as
// kTimeTick. Dates and times pack their fields by shifts and pad them with blanks to two places.
// The last row's type matches no placeholder, so [ULONG] stays.
TEST_F(InfoItems, EveryTypeHasItsText) {
  const struct {
    InfoType type;
    std::vector<uint32_t> value;
    const char* description;
    const char* text;
  } cases[] = {
      {InfoType::kLong, {0xFFFFFFFE}, "[LONG]", "-2"},
      {InfoType::kTimeTick, {0xFFFFFFFE}, "[TimeTick]", "4294967294"},
      {InfoType::kShort, {0xFFFE}, "[SHORT]", "-2"},
      {InfoType::kUshort, {0xFFFE}, "[USHORT]", "65534"},
      {InfoType::kUchar, {'x'}, "[UCHAR]", "x"},
      {InfoType::kIpAddr, {0x0A010203}, "[IPADDR]", "10.1.2.3"},
      {InfoType::kDate, {2014 << 16 | 6 << 8 | 13}, "[DATE]", "Year=2014,Month= 6,Day=13"},
      {InfoType::kTime, {9 << 16 | 5 << 8 | 27}, "[TIME]", " 9: 5:27"},
      {InfoType::kOctet, {0x64636261}, "[OCTET]", "abcd"},
      {InfoType::kOid, {1, 3, 6}, "[OID]", "1.3.6"},
      {InfoType::kCounter64, {7, 8}, "[COUNTER64]", "7 8"},
      {InfoType{17}, {1}, "[ULONG]", "![ULONG]"},
  };
  for (const auto& c : cases) {
    item_ = IC_CreateInfo();
    add(c.type, c.value);
    EXPECT_EQ(expand(c.description), c.text);
  }
}

TEST_F(InfoItems, WhatCannotBeExpandedStaysInTheText) {
  add_info_text(item_, "text");
  add(InfoType::kUlong, {5});
  // A backslash makes the bracket after it plain text, one at the very end disappears, and
  // placeholder names may be in lower case.
  EXPECT_EQ(expand(R"(\[[string]\] [ulong]\)"), "[text] 5");
  EXPECT_EQ(expand("[ULONG] [STRING] [ULONG]"), "![ULONG] text [ULONG]");
  EXPECT_EQ(expand("[nonsense] [open"), "![NONSENSE] [OPEN");
  // A placeholder's name is taken up to 50 characters and put in upper case. The last two letters
  // and the bracket follow as ordinary text.
  EXPECT_EQ(expand("[" + std::string(52, 'a') + "]"), "![" + std::string(50, 'A') + "aa]");
}

TEST_F(InfoItems, TextIsBounded) {
  add(InfoType::kOid, std::vector<uint32_t>(5000, UINT32_MAX));
  EXPECT_EQ(expand("[OID] more").size(), kMaxInfoLine);
  EXPECT_EQ(expand(std::string(2000, 'x')).size(), 1550);
}

}  // namespace
}  // namespace yrn
