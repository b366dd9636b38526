#include "net/iface/index_table.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "net/iface/access_numbers.h"
#include "net/iface/stack_interface.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

constexpr uint32_t index_of(uint32_t entry, uint32_t tag, uint32_t board = 0) {
  return board << 26 | entry << 7 | tag;
}

class IndexTable : public testing::Test {
 protected:
  IndexTable() { test::start_os(); }

  IFNET_S& record(uint32_t type = kIfTypeGigabitEthernet, std::string_view name = "if") {
    IFNET_S& ifnet = records_.emplace_back();
    ifnet.if_ulIfType = type;
    name.copy(ifnet.if_szIfName.data(), name.size());
    return ifnet;
  }

  uint32_t allocate(uint32_t type = kIfTypeGigabitEthernet) {
    IFNET_S& ifnet = record(type);
    EXPECT_EQ(IF_AllocIfIndex(ifnet), 0U);
    return ifnet.if_ulIfIndex;
  }

  std::deque<IFNET_S> records_;
};

TEST_F(IndexTable, StackInterfaceAnswersToIndexZeroAndItsOwn) {
  EXPECT_EQ(IF_GetIfByIndex(0), nullptr);
  IF_CreateStackIf();

  const IFNET_S* stack = IF_GetIfByIndex(0);
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(IF_GetIfByIndex(129), stack);
  EXPECT_STREQ(stack->if_szDescript.data(), "TALVOR, Brennix Series, a Interface");
  EXPECT_EQ(stack->if_ulMtu, 1400U);
  EXPECT_NE(stack->if_pstIpCtl, nullptr);
  for (const uint32_t stranger : {1U, 130U, index_of(128, 1), index_of(1, 1, 1), 0xFC000000U}) {
    EXPECT_EQ(IF_GetIfByIndex(stranger), nullptr) << stranger;
  }

  EXPECT_EQ(IF_AllocGivenIfIndex(record(), index_of(0, 1)), kIfIndexMismatch);
  EXPECT_EQ(IF_FreeIfIndex(0), 0U);
  EXPECT_EQ(IF_GetIfByIndex(0), stack);
}

TEST_F(IndexTable, ReusedEntryGetsTheNextOfSixteenGenerations) {
  for (uint32_t round = 0; round < 18; ++round) {
    const uint32_t index = allocate();
    ASSERT_EQ(index, index_of(1, (round % 16) << 3 | 1));
    const uint32_t stale = index_of(1, ((round + 15) % 16) << 3 | 1);
    EXPECT_EQ(IF_GetIfByIndex(stale), nullptr);
    EXPECT_EQ(IF_FreeIfIndex(stale), kIfIndexMismatch);

    EXPECT_EQ(IF_FreeIfIndex(index), 0U);
    EXPECT_EQ(IF_FreeIfIndex(index), 0U);
    EXPECT_EQ(IF_GetIfByIndex(index), nullptr);
  }
  EXPECT_EQ(IF_FreeIfIndex(index_of(1, 1, 63)), kIfIndexMismatch);
}

TEST_F(IndexTable, IndexTellsTheKindOfItsInterface) {
  for (const uint32_t type : {8U, 20U, 1U, 9U, 10U, 13U}) {
    EXPECT_EQ(IF_ClassToType(allocate(type)), type);
  }
  EXPECT_EQ(allocate(kIfTypeAtm) & 7, 6U);
  EXPECT_EQ(allocate(0) & 7, 6U);
}

TEST_F(IndexTable, GrowsWhenFullAndStaysWholeWhenItCannot) {
  for (int i = 1; i < 128; ++i) allocate();
  {
    const test::FailingAllocations no_memory;
    EXPECT_EQ(IF_AllocIfIndex(record()), kIfIndexNoMemory);
  }
  EXPECT_EQ(allocate(), index_of(128, 1));
  EXPECT_EQ(IF_GetIfByIndex(index_of(127, 1)), &records_[126]);
}

TEST_F(IndexTable, GivenIndexIsTakenUnlessAnotherHoldsItsEntry) {
  EXPECT_EQ(IF_AllocGivenIfIndex(record(), index_of(2, 1)), kIfIndexNoTable);
  allocate();
  EXPECT_EQ(IF_AllocGivenIfIndex(record(), index_of(1, 9)), kIfIndexMismatch);
  EXPECT_EQ(IF_AllocGivenIfIndex(record(), index_of(1, 1, 2)), kIfIndexNoTable);
  for (const uint32_t index : {index_of(2, 9), index_of(2, 9), index_of(1000, 2)}) {
    IFNET_S& ifnet = record();
    EXPECT_EQ(IF_AllocGivenIfIndex(ifnet, index), 0U);
    EXPECT_EQ(IF_GetIfByIndex(index), &ifnet);
  }
  EXPECT_EQ(allocate(), index_of(3, 1));
}

TEST_F(IndexTable, LoadedImageKeepsEntryZeroAndReservations) {
  allocate();
  IFNET_S& first = record();
  const std::vector<IF_INDEX_ENTRY_S> full{{0xFF07, &first}, {1, &record(), 1}, {1, &record()}};
  {
    const test::ExpectNoPoolLeak old_table_is_freed;
    EXPECT_EQ(IF_LoadIndexTable(full, 0), 0U);
  }
  EXPECT_EQ(IF_GetIfByIndex(0), &first);
  EXPECT_EQ(IF_GetIfByIndex(index_of(1, 1)), nullptr);
  EXPECT_EQ(allocate(), index_of(2, 1));
  EXPECT_EQ(IF_LoadIndexTable(full, 2), kIfMissing);
}

TEST_F(IndexTable, OnlyTemporaryInterfacesAreDeletedAsSuch) {
  const uint32_t lasting = allocate();
  const uint32_t temporary = allocate();
  for (IFNET_S& ifnet : records_) {
    ifnet.if_pfDelete = [](IFNET_S& doomed) { return IF_FreeIfIndex(doomed.if_ulIfIndex); };
  }
  records_.back().ulProperty = kIfTemporary;
  EXPECT_TRUE(IF_IsTempIf(temporary));
  EXPECT_FALSE(IF_IsTempIf(lasting));

  EXPECT_EQ(IF_DelTempIfs(), 0U);
  EXPECT_EQ(IF_GetIfByIndex(temporary), nullptr);
  EXPECT_NE(IF_GetIfByIndex(lasting), nullptr);
}

TEST_F(IndexTable, FreedVirtualAccessInterfaceGivesItsNumberBack) {
  uint32_t number = 0;
  for (uint32_t expected = 0; expected <= 128; ++expected) {
    ASSERT_EQ(IF_AllocVaNum(3, number), 0U);
    ASSERT_EQ(number, expected);
  }
  IFNET_S& access = record(kIfTypeVirtualAccess, "Virtual-Template3:17");
  ASSERT_EQ(IF_AllocVaIfIndex(access), 0U);
  EXPECT_EQ(access.if_ulIfIndex, index_of(1, 4));
  EXPECT_EQ(allocate(), index_of(1, 1)) << "the tables are separate";

  EXPECT_EQ(IF_FreeIfIndex(access.if_ulIfIndex), 0U);
  EXPECT_EQ(IF_FreeIfIndex(access.if_ulIfIndex), kIfMissing);
  EXPECT_EQ(IF_AllocVaNum(3, number), 0U);
  EXPECT_EQ(number, 17U);
}

}  // namespace
}  // namespace yrn
