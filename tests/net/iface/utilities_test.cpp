#include "net/iface/utilities.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "net/iface/console_hooks.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

std::vector<uint8_t> counting(size_t size) {
  std::vector<uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

TEST(MessageRecords, SwapTheirFieldsAndNothingElse) {
  // Record A: halves at 0-10, words at 12 and 28-40.
  std::vector<uint8_t> a = counting(44);
  const std::vector<uint8_t> original = a;
  IF_HtonRecord(IfMsgRecord::kA, a);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[12], 15);
  EXPECT_EQ(a[15], 12);
  EXPECT_EQ(a[16], 16);  // between the fields
  EXPECT_EQ(a[28], 31);
  IF_NtohRecord(IfMsgRecord::kA, a);
  EXPECT_EQ(a, original);

  // Record G carries a record H at 68.
  std::vector<uint8_t> g = counting(88);
  IF_HtonRecord(IfMsgRecord::kG, g);
  EXPECT_EQ(g[68], 69);
  EXPECT_EQ(g[76], 79);

  std::vector<uint8_t> short_record = counting(10);
  IF_HtonRecord(IfMsgRecord::kA, short_record);
  EXPECT_EQ(short_record, counting(10));

  std::vector<uint8_t> b = counting(2 * kIfRecordBSize);
  EXPECT_EQ(IF_HtonRecBArray(b, 0), 0U);
  EXPECT_EQ(b, counting(2 * kIfRecordBSize));
  EXPECT_EQ(IF_HtonRecBArray(b, 5), 2U);  // no more than the buffer holds
  EXPECT_EQ(b[kIfRecordBSize + 50], static_cast<uint8_t>(kIfRecordBSize + 51));
}

TEST(InterfacePrint, CutsALongTextAtTheBuffer) {
  static std::string printed;
  if_console_hooks.out_string.set([](uint32_t line, std::string_view text) {
    EXPECT_EQ(line, 0U);
    printed = text;
    return 0U;
  });
  const std::string long_text(700, 'x');
  EXPECT_EQ(IF_Printf("%s-%d", long_text.c_str(), 5), 0U);
  EXPECT_EQ(printed.size(), 511U);
  EXPECT_EQ(IF_Printf("%s %u", "mtu", 1500U), 0U);
  EXPECT_EQ(printed, "mtu 1500");
  if_console_hooks.out_string.set(nullptr);
}

TEST(InterfacePosition, ComesFromTheSlotNumbers) {
  IFNAME_S name;
  ASSERT_EQ(IF_ParseIfName(name, "LoopBack7"), 0U);
  EXPECT_EQ(IF_PositionOfName(&name), 0U);
  ASSERT_EQ(IF_ParseIfName(name, "Ethernet3/1"), 0U);
  EXPECT_EQ(IF_PositionOfName(&name), 3U);
  ASSERT_EQ(IF_ParseIfName(name, "Ethernet3/2/1"), 0U);
  EXPECT_EQ(IF_PositionOfName(&name), 3U + (2U << 16));
  EXPECT_EQ(IF_PositionOfName(nullptr), 0U);
}

}  // namespace
}  // namespace yrn
