/*
 * Plays inserts, deletions, searches and walks on an ordered tree and on a std::set, which must
 * agree after each step. Nodes are embedded in records that the fixture owns, and inserting or
 * deleting returns the new root, which must be stored before the next call. Other tests look at
 * the shape of the tree, a walk cut short and freeing.
 */
#include "os/kernel/ordered_tree.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace yrn {
namespace {

constexpr int32_t kNone = -1;

struct Record : UTL_AVL_NODE_S {
  int32_t value = 0;
};

int32_t value_of(const UTL_AVL_NODE_S* node) {
  return node ? static_cast<const Record*>(node)->value : kNone;
}

// The key is a node too, not a bare number; values lie between 0 and 199, so the difference cannot
// overflow.
int32_t compare(const void* key, const UTL_AVL_NODE_S& element) {
  return value_of(static_cast<const UTL_AVL_NODE_S*>(key)) - value_of(&element);
}

int32_t depth_of(const UTL_AVL_NODE_S* node) {
  return node ? 1 + std::max(depth_of(node->left), depth_of(node->right)) : 0;
}

class OrderedTree : public testing::Test {
 protected:
  static constexpr int32_t kRecords = 200;

  OrderedTree() {
    for (int32_t i = 0; i < kRecords; ++i) records_[i].value = i;
  }

  void insert(int32_t value) { root_ = UTL_AvlInsert(root_, records_[value], compare); }
  void erase(int32_t value) { root_ = UTL_AvlDelete(root_, records_[value], compare); }

  std::vector<int32_t> walk() const {
    std::vector<int32_t> values;
    const AvlVisit note = [](UTL_AVL_NODE_S& element, void* list) {
      static_cast<std::vector<int32_t>*>(list)->push_back(value_of(&element));
      return 1;
    };
    // Each visit returns 1 and the walk adds the results, so the sum is the number of elements.
    const int32_t sum = UTL_AvlWalk(root_, note, &values);
    EXPECT_EQ(sum, std::ssize(values));
    return values;
  }

  void expect_same_as(const std::set<int32_t>& model, int32_t key) const {
    ASSERT_EQ(walk(), std::vector(model.begin(), model.end()));
    EXPECT_EQ(value_of(UTL_AvlFirst(root_)), model.empty() ? kNone : *model.begin());
    EXPECT_EQ(value_of(UTL_AvlLast(root_)), model.empty() ? kNone : *model.rbegin());
    EXPECT_EQ(value_of(UTL_AvlFind(root_, &records_[key], compare)),
              model.contains(key) ? key : kNone);
    // The floor is the greatest value not above the key: for 3 and 7 with key 5, upper_bound gives
    // 7 and the one before it is 3.
    const auto above = model.upper_bound(key);
    EXPECT_EQ(value_of(UTL_AvlFindFloor(root_, &records_[key], compare)),
              above == model.begin() ? kNone : *std::prev(above));
  }

  std::vector<Record> records_{kRecords};
  UTL_AVL_NODE_S* root_ = nullptr;
};

TEST_F(OrderedTree, AgreesWithASetAsItFillsAndEmpties) {
  std::mt19937 random(1);
  std::set<int32_t> model;
  // Drawing from 200 values repeats many, so inserts of present records and deletions of absent
  // ones are covered too.
  for (const uint32_t insert_percent : {50, 90, 10, 70, 0}) {
    for (int step = 0; step < 1500; ++step) {
      const auto value = static_cast<int32_t>(random() % kRecords);
      if (random() % 100 < insert_percent) {
        insert(value);
        model.insert(value);
      } else {
        erase(value);
        model.erase(value);
      }
      ASSERT_NO_FATAL_FAILURE(expect_same_as(model, static_cast<int32_t>(random() % kRecords)));
      ASSERT_LE(depth_of(root_), 8);
    }
  }
}

TEST_F(OrderedTree, StaysShallowUnderSortedInserts) {
  insert(1);
  insert(2);
  // The root is 2 with 1 in its second field; the next insert spreads the neighbours to both
  // sides.
  EXPECT_THAT(*root_, testing::FieldsAre(nullptr, &records_[1], nullptr));
  insert(3);
  EXPECT_THAT(*root_, testing::FieldsAre(&records_[1], nullptr, &records_[3]));
  for (int32_t value = 4; value <= 127; ++value) insert(value);
  EXPECT_EQ(depth_of(root_), 7);
}

TEST_F(OrderedTree, AWalkEndsAtANegativeResultAndFreeAllReachesEveryElement) {
  for (int32_t value = 0; value < 20; ++value) insert(value);
  int32_t visits = 0;
  const AvlVisit up_to_three = [](UTL_AVL_NODE_S& element, void* count) {
    ++*static_cast<int32_t*>(count);
    return value_of(&element) == 3 ? -1 : 1;
  };
  // The -1 at value 3 ends the walk after four visits and makes its result 0 instead of the sum.
  EXPECT_EQ(UTL_AvlWalk(root_, up_to_three, &visits), 0);
  EXPECT_EQ(visits, 4);

  const auto wipe = [](UTL_AVL_NODE_S& element) {
    // This clears the links, so UTL_AvlFreeAll must be done with them before its callback runs.
    element = {};
    return std::exchange(static_cast<Record&>(element).value, kNone);
  };
  const int32_t root_value = value_of(root_);
  EXPECT_EQ(UTL_AvlFreeAll(root_, wipe), root_value);
  EXPECT_EQ(std::ranges::count(records_, kNone, &Record::value), 20);
}

}  // namespace
}  // namespace yrn
