// The command line's pointer vectors: holes, growth and what a failed growth leaves.

#include "console/cli/vector.h"

#include <gtest/gtest.h>

#include <array>

#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

class Vector : public testing::Test {
 protected:
  Vector() { test::start_os(); }

  std::array<int, 4> items{};
  void* item(size_t i) { return &items[i]; }
};

TEST_F(Vector, StartsWithOneSlotAndGrowsByDoubling) {
  const test::ExpectNoPoolLeak no_leak;
  CliVector* vector = CLI_VectorInit(0);
  ASSERT_NE(vector, nullptr);
  EXPECT_EQ(vector->allocated, 1U);
  EXPECT_EQ(vector->used, 0U);

  EXPECT_EQ(CLI_VectorSetIndex(*vector, 5, item(0)), 5U);
  EXPECT_EQ(vector->allocated, 8U);
  EXPECT_EQ(vector->used, 6U);
  EXPECT_EQ(CLI_VectorCount(*vector), 1U);
  EXPECT_EQ(CLI_VectorFirstEmpty(*vector), 0U);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(vector->slots[i], nullptr);

  EXPECT_EQ(CLI_VectorSetIndex(*vector, 100, item(1)), 100U);
  EXPECT_EQ(vector->allocated, 128U);
  CLI_VectorFree(vector);
}

TEST_F(Vector, FillsTheLowestHoleAndShrinksOverTrailingHoles) {
  const test::ExpectNoPoolLeak no_leak;
  CliVector* vector = CLI_VectorInit(1);
  ASSERT_NE(vector, nullptr);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(CLI_VectorSet(*vector, item(i)), i);

  CLI_VectorUnset(*vector, 1);
  EXPECT_EQ(vector->used, 3U);
  EXPECT_EQ(CLI_VectorSet(*vector, item(3)), 1U);

  CLI_VectorUnset(*vector, 1);
  EXPECT_EQ(CLI_VectorTake(*vector, 2), item(2));
  EXPECT_EQ(vector->used, 1U);

  CLI_VectorUnset(*vector, 64);
  EXPECT_EQ(CLI_VectorTake(*vector, vector->allocated), nullptr);
  EXPECT_EQ(vector->used, 1U);

  CLI_VectorClear(*vector);
  EXPECT_EQ(vector->used, 0U);
  EXPECT_EQ(vector->allocated, 4U);
  EXPECT_EQ(CLI_VectorSet(*vector, item(0)), 0U);
  CLI_VectorFree(vector);
}

TEST_F(Vector, ACopySharesTheItemsAndKeepsTheHoles) {
  const test::ExpectNoPoolLeak no_leak;
  CliVector* vector = CLI_VectorInit(1);
  ASSERT_NE(vector, nullptr);
  CLI_VectorSetIndex(*vector, 0, item(0));
  CLI_VectorSetIndex(*vector, 2, item(2));
  CliVector* copy = CLI_VectorCopy(*vector);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->used, 3U);
  EXPECT_EQ(copy->allocated, vector->allocated);
  EXPECT_EQ(copy->slots[1], nullptr);
  EXPECT_EQ(copy->slots[2], item(2));
  CLI_VectorFree(copy);
  EXPECT_EQ(CLI_VectorSlot<int>(*vector, 2), &items[2]);
  CLI_VectorFree(vector);
}

TEST_F(Vector, AFailedGrowthStoresNothingAndSaysSo) {
  CliVector* vector = CLI_VectorInit(2);
  ASSERT_NE(vector, nullptr);
  CLI_VectorSet(*vector, item(0));
  CLI_VectorSet(*vector, item(1));
  {
    const test::FailingAllocations exhausted;
    EXPECT_EQ(CLI_VectorSet(*vector, item(2)), kCliNoSlot);
    EXPECT_EQ(CLI_VectorSetIndex(*vector, 9, item(2)), kCliNoSlot);
    EXPECT_EQ(CLI_VectorCopy(*vector), nullptr);
    EXPECT_EQ(CLI_VectorInit(4), nullptr);
  }
  EXPECT_EQ(vector->used, 2U);
  EXPECT_EQ(vector->allocated, 2U);
  EXPECT_EQ(vector->slots[1], item(1));
  CLI_VectorFree(vector);
}

TEST_F(Vector, TheMemoryCallsRefuseNull) {
  std::array<char, 4> bytes{'a', 'b', 'c', 'd'};
  EXPECT_EQ(CLI_MemZero(nullptr, 4), kCliMemNullPointer);
  EXPECT_EQ(CLI_MemCopy(bytes.data(), nullptr, 4), kCliMemNullPointer);
  EXPECT_EQ(CLI_MemCopy(bytes.data() + 1, bytes.data(), 3), kCliMemOk);
  EXPECT_EQ(std::string_view(bytes.data(), 4), "aabc");
  EXPECT_EQ(CLI_MemZero(bytes.data(), 4), kCliMemOk);
  EXPECT_EQ(bytes[3], '\0');
}

}  // namespace
}  // namespace yrn
