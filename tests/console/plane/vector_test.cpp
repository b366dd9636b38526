#include "console/plane/vector.h"

#include <gtest/gtest.h>

#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

TEST(CfgVector, DoublesAsItFillsAndTrimsOverEmptySlots) {
  test::start_os();
  const test::ExpectNoPoolLeak no_leak;
  CfgVector* vector = nullptr;
  ASSERT_EQ(CFG_VectCreate(vector, 2), 0U);
  int items[4] = {};
  uint32_t index = 9;
  for (int& item : items) {
    ASSERT_EQ(CFG_VectAdd(*vector, &item, index), 0U);
    EXPECT_EQ(index, static_cast<uint32_t>(&item - items));
    if (index == 2) {
      EXPECT_EQ(vector->allocated, 4U) << "the third doubles two slots to four";
    }
  }
  EXPECT_EQ(vector->used, 4U);

  CFG_VectClear(*vector, 1);
  EXPECT_EQ(vector->used, 4U);
  EXPECT_EQ(CFG_VectFirstFree(*vector), 1U);
  CFG_VectClear(*vector, 2);
  EXPECT_EQ(CFG_VectTake(*vector, 3), &items[3]);
  EXPECT_EQ(vector->used, 1U) << "down to one past the last item";
  EXPECT_EQ(CFG_VectTake(*vector, 0), &items[0]);
  EXPECT_EQ(vector->used, 0U);
  EXPECT_EQ(CFG_VectFirstFree(*vector), 0U);

  ASSERT_EQ(CFG_VectSet(*vector, 9, &items[0]), 0U);
  EXPECT_EQ(vector->allocated, 16U);
  EXPECT_EQ(vector->used, 10U);
  EXPECT_EQ(CFG_VectGet(*vector, 5), nullptr);
  EXPECT_EQ(CFG_VectGet(*vector, 99), nullptr);
  CFG_VectFree(vector);
  EXPECT_EQ(vector, nullptr);
}

TEST(CfgVector, AFailedGrowthLeavesItAsItWas) {
  test::start_os();
  CfgVector* vector = nullptr;
  ASSERT_EQ(CFG_VectCreate(vector, 1), 0U);
  int item = 0;
  ASSERT_EQ(CFG_VectSet(*vector, 0, &item), 0U);
  {
    const test::FailingAllocations failing;
    EXPECT_EQ(CFG_VectSet(*vector, 1, &item), kCfgNoMemory);
  }
  EXPECT_EQ(vector->allocated, 1U);
  EXPECT_EQ(vector->used, 1U);
  EXPECT_EQ(CFG_VectGet(*vector, 0), &item);
  CFG_VectFree(vector);
  CfgVector* refused = nullptr;
  const test::FailingAllocations failing(1);
  EXPECT_EQ(CFG_VectCreate(refused, 4), kCfgNoMemory);
  EXPECT_EQ(refused, nullptr);
}

}  // namespace
}  // namespace yrn
