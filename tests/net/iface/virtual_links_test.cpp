#include "net/iface/virtual_links.h"

#include <gtest/gtest.h>

#include "support/library/os_fixture.h"

namespace yrn {
namespace {

stVLinkStatus add_record(uint32_t if_index) {
  IFNET_S ifnet;
  ifnet.if_ulIfIndex = if_index;
  return IF_VLinkAddRecord(ifnet);
}

uint32_t add(uint32_t if_index, uint32_t value = 7) {
  stVLinkStatus record = add_record(if_index);
  return IF_VLinkProcess(&record, value);
}

uint32_t remove(uint32_t handle) {
  stVLinkStatus record;
  record.put16(10, kVLinkDelete);
  record.set_handle(handle);
  return IF_VLinkProcess(&record, 0);
}

TEST(VirtualLinks, HandlesCarryAReuseCountThatRefusesStaleOnes) {
  test::start_os();
  IF_VLinkInit();
  EXPECT_EQ(add(1, 0), 0U);  // a user value of 0 is refused
  const uint32_t first = add(1, 42);
  EXPECT_EQ(first, 1U);
  EXPECT_EQ(IF_VLinkGetValue(first), 42U);
  EXPECT_EQ(remove(first), first);
  EXPECT_EQ(IF_VLinkGetValue(first), 0U);
  EXPECT_EQ(IF_VLinkSetValue(first, 3), kIfMissing);
  EXPECT_EQ(remove(first), 0U);
  EXPECT_EQ(add(2), 2U);  // the freed entry waits at the end of the free list

  // Indexes 2 to 255 in use: the next add grows the table and takes 256.
  for (uint32_t i = 3; i <= 255; ++i) ASSERT_EQ(add(i), i);
  EXPECT_EQ(add(300), 1U | 0x10000U);  // index 1 again, one reuse on
  EXPECT_EQ(add(301), 256U);
  EXPECT_EQ(IF_VLinkSetValue(256, 9), 0U);
  EXPECT_EQ(IF_VLinkGetValue(256), 9U);
}

// The pool or the handles' 16 index bits end the growth, whichever comes first; the table
// stays whole.
TEST(VirtualLinks, AGrowthThatCannotBeHadLeavesTheTableAsItWas) {
  test::start_os();
  IF_VLinkInit();
  uint32_t made = 0;
  while (made < 70'000 && add(made + 1) != 0) ++made;
  EXPECT_LE(made, 65535U);
  EXPECT_GE(made, 255U);
  EXPECT_EQ(IF_VLinkGetValue(made), 7U);
  EXPECT_EQ(IF_VLinkGetValue(1), 7U);
  EXPECT_EQ(remove(made), made);
  EXPECT_EQ(add(99), made | 0x10000U);
}

TEST(VirtualLinks, EventRecordsCarryTheirFields) {
  IFNET_S ifnet;
  ifnet.if_ulIfIndex = 0x1234;
  ifnet.if_ulBandwidth = 64'000;
  ifnet.if_ulMtu = 1400;
  ifnet.if_ulFlags = 0x8010;
  stVLinkStatus record;
  EXPECT_EQ(IF_VLinkForm(ifnet, 2, 0, record), 1U);
  const std::array<uint8_t, 8> mac{1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(IF_VLinkForm(ifnet, 25, reinterpret_cast<uintptr_t>(mac.data()), record), 0U);
  EXPECT_EQ(record.u32(176), 6U);
  EXPECT_EQ(record.bytes[185], 6);
  EXPECT_EQ(record.bytes[186], 0);  // exactly six bytes
  EXPECT_EQ(record.record_class(), kVLinkState);
  EXPECT_EQ(record.sub_code(), 4U);
  // The events passed on as 25 without an address of their own.
  ASSERT_EQ(IF_VLinkForm(ifnet, 25, 0, record), 0U);
  EXPECT_EQ(record.u32(176), 0U);
  ASSERT_EQ(IF_VLinkForm(ifnet, 30, 0, record), 0U);
  EXPECT_EQ(record.u32(0), 0x1234U);
  EXPECT_EQ(record.u16(14), 0x8010U);
  EXPECT_EQ(record.u32(76), 64'000U);
  EXPECT_EQ(record.u32(84), 1400U);
  ifnet.if_szIfName = {'L', 'o', 'o', 'p', 'B', 'a', 'c', 'k', '1'};
  ifnet.if_ulCfgMtu = 1500;
  const stVLinkStatus added = IF_VLinkAddRecord(ifnet);
  EXPECT_EQ(added.record_class(), kVLinkAdd);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&added.bytes[18])), "LoopBack1");
  EXPECT_EQ(added.u32(84), 1500U);
}

}  // namespace
}  // namespace yrn
