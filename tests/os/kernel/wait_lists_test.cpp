#include "os/kernel/wait_lists.h"

#include <gtest/gtest.h>

#include <array>

#include "support/library/pool.h"
#include "support/library/services.h"

namespace yrn {
namespace {

constexpr uint32_t kType = 1000;
constexpr std::array<char, 3> kItems{'a', 'b', 'c'};

uintptr_t item(size_t index) { return reinterpret_cast<uintptr_t>(&kItems.at(index)); }

// The auxiliary word is the item's index.
uintptr_t next_item(uintptr_t aux, uintptr_t& next_aux) {
  next_aux = aux + 1;
  return item(next_aux);
}

uint32_t cursor_at(uint32_t type, size_t index) {
  uint32_t handle = 0;
  EXPECT_EQ(VOS_WaitListReg(type, handle, next_item), 0U);
  EXPECT_EQ(VOS_WaitListSet(handle, item(index), index), 0U);
  return handle;
}

void expect_at(uint32_t handle, size_t index) {
  uintptr_t word = 0;
  EXPECT_EQ(VOS_WaitListGet(handle, word), 0U);
  EXPECT_EQ(word, item(index));
  EXPECT_EQ(VOS_WaitListGetAux(handle, word), 0U);
  EXPECT_EQ(word, index);
}

TEST(WaitLists, ADeletionMovesOnlyTheCursorsOfItsTypeThatStandOnTheItem) {
  ASSERT_TRUE(test::start_services());
  const std::array handles{cursor_at(kType, 0), cursor_at(kType, 2), cursor_at(kType, 0),
                           cursor_at(kType + 1, 0)};
  EXPECT_EQ(VOS_WaitListDelFromList(kType, item(0)), 0U);
  expect_at(handles[0], 1);
  expect_at(handles[1], 2);
  expect_at(handles[2], 1);
  expect_at(handles[3], 0);

  EXPECT_EQ(VOS_WaitListUnReg(handles[3]), 0U);
  EXPECT_EQ(VOS_WaitListDelFromList(kType + 1, item(0)), kWaitListUnknownType);
}

TEST(WaitLists, RowsAreReusedAndOtherHandlesRefused) {
  ASSERT_TRUE(test::start_services());
  std::array<uint32_t, 45> handles{};
  for (uint32_t& handle : handles) handle = cursor_at(kType, 0);
  EXPECT_EQ(handles.back() & 0xFFFF, handles.size());

  uintptr_t word = 0;
  EXPECT_EQ(VOS_WaitListGet(handles[0] ^ 0x10000, word), kWaitListBadHandle);
  EXPECT_EQ(VOS_WaitListUnReg(0), kWaitListNullHandle);
  EXPECT_EQ(VOS_WaitListUnReg(handles[6]), 0U);
  EXPECT_EQ(VOS_WaitListUnReg(handles[6]), kWaitListBadHandle);
  EXPECT_EQ(VOS_WaitListSet(handles[6], 0, 0), kWaitListBadHandle);
  EXPECT_EQ(cursor_at(kType, 0) & 0xFFFF, 7U);

  const test::FailingAllocations no_memory;
  EXPECT_EQ(VOS_WaitListReg(kType, handles[0], next_item), kWaitListNoMemory);
  EXPECT_EQ(handles[0], 0U);
}

}  // namespace
}  // namespace yrn
