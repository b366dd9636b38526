#include <gmock/gmock.h>

#include <random>
#include <vector>

#include "os/memory/partitions.h"
#include "os/word_list.h"
#include "os/word_stack.h"
#include "support/library/console.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

class WordContainers : public testing::Test {
 protected:
  void SetUp() override {
    test::start_os();
    free_bytes_ = VOS_MemPtGetFreeSize(kDosPartition);
  }
  void TearDown() override { EXPECT_EQ(VOS_MemPtGetFreeSize(kDosPartition), free_bytes_); }

  uint32_t free_bytes_ = 0;
};

void expect_links(VOS_LIST_S* list, const std::vector<uintptr_t>& model) {
  const bool circular = list->type >= ListShape::kSingleCircular;
  const bool both_ways = static_cast<uint32_t>(list->type) % 2 == 1;
  VOS_LIST_NODE_S* before = nullptr;
  VOS_LIST_NODE_S* node = VOS_ListFirst(list);
  for (const uintptr_t expected : model) {
    uintptr_t data = 0;
    ASSERT_EQ(VOS_ListNodeGetData(node, data), 0);
    EXPECT_EQ(data, expected);
    VOS_LIST_NODE_S* around = !before && circular ? VOS_ListLast(list) : before;
    EXPECT_EQ(VOS_ListNodePrev(node), both_ways ? around : nullptr);
    EXPECT_EQ(VOS_ListPrev(list, node), both_ways ? before : around);
    before = std::exchange(node, VOS_ListNext(list, node));
  }
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(VOS_ListLast(list), before);
  EXPECT_EQ(VOS_ListNodeNext(before), circular ? VOS_ListFirst(list) : nullptr);
}

void change_at_random(VOS_LIST_S* list, std::vector<uintptr_t>& model, uintptr_t word,
                      std::mt19937& random) {
  const auto place = model.empty() ? model.end() : model.begin() + random() % model.size();
  VOS_LIST_NODE_S* node = model.empty() ? nullptr : VOS_ListFind(list, *place);
  const auto choice = random() % 7;
  if (choice == 0) {
    EXPECT_EQ(VOS_ListInsertHead(list, word), 0);
    model.insert(model.begin(), word);
  } else if (choice == 1) {
    EXPECT_EQ(VOS_ListInsertTail(list, word), 0);
    model.push_back(word);
  } else if (choice == 2 || !node) {
    EXPECT_EQ(VOS_ListInsertBefore(list, word, node), 0);
    model.insert(place, word);
  } else {
    EXPECT_EQ(VOS_ListRemove(list, node), 0);
    model.erase(place);
  }
}

TEST_F(WordContainers, AListKeepsItsShapeThroughEveryChange) {
  VOS_SetPrintHook([](const char*) { return 0U; });
  std::mt19937 random(1);
  for (uint32_t shape = 0; shape < 4; ++shape) {
    VOS_LIST_S* list = VOS_ListCreate(ListShape{shape});
    std::vector<uintptr_t> model;
    for (uintptr_t word = 0; word < 300 && !HasFailure(); ++word) {
      change_at_random(list, model, word, random);
      expect_links(list, model);
    }
    EXPECT_EQ(VOS_ListDelete(list), 0);
  }
}

TEST_F(WordContainers, AListRefusesStrangersAndCountsItsNodesAloud) {
  EXPECT_EQ(VOS_ListCreate(ListShape{4}), nullptr);
  VOS_LIST_S forged{};
  EXPECT_EQ(VOS_ListInsertHead(&forged, 1), -1);
  EXPECT_EQ(VOS_ListDelete(&forged), -1);

  VOS_LIST_S* list = VOS_ListCreate(ListShape::kDouble);
  const std::string printed = test::printed_by([&] {
    VOS_LIST_NODE_S stranger;
    VOS_ListInsertTail(list, 7);
    VOS_ListInsertTail(list, 7);
    EXPECT_EQ(VOS_ListFind(list, 7), VOS_ListFirst(list));
    EXPECT_EQ(VOS_ListInsertBefore(list, 8, &stranger), -1);
    EXPECT_EQ(VOS_ListRemove(list, &stranger), -1);
    VOS_ListDelete(list);
  });
  EXPECT_EQ(printed,
            "\r\n the allocated time:1\r\n\r\n the allocated time:2\r\n"
            "\r\n the free time:1\r\n\r\n the free time:2\r\n");
}

TEST_F(WordContainers, AStackHoldsItsCapacityAndNoMore) {
  for (const uint32_t capacity : {0U, 0x20000000U, 0x40000000U, 0xFFFFFFFFU}) {
    EXPECT_EQ(VOS_StackCreate(capacity), nullptr) << capacity;
  }
  EXPECT_EQ(VOS_StackPush(1, nullptr), -1);

  VOS_STACK_S* stack = VOS_StackCreate(2);
  EXPECT_EQ(VOS_StackPush(10, stack), 0);
  EXPECT_EQ(VOS_StackPush(20, stack), 0);
  EXPECT_EQ(VOS_StackPush(30, stack), -1);
  EXPECT_EQ(VOS_StackCount(stack), 2);
  uintptr_t word = 0;
  for (const uintptr_t expected : {20, 10}) {
    EXPECT_EQ(VOS_StackPop(word, stack), 0);
    EXPECT_EQ(word, expected);
  }
  EXPECT_EQ(VOS_StackPop(word, stack), -1);
  EXPECT_EQ(VOS_StackDelete(stack), 0);
}

}  // namespace
}  // namespace yrn
