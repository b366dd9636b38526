// YRN_API_CleanEnv at the worst moments.

#include <yrn/yrnapi.h>

#include <thread>

#include "base/bytes.h"
#include "os/memory/allocate.h"
#include "os/memory/level.h"
#include "support/client/client.h"
#include "support/library/pool.h"

namespace yrn::test {
namespace {

using CleanUp = TunnelTest;

TEST_F(CleanUp, EndsTheTasksThoughThePoolIsExhausted) {
  const FailingAllocations exhausted;
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

TEST_F(CleanUp, EndsTheTasksThoughThereIsRoomForAMessageAndNotForItsCopy) {
  memory_hooks.refuse.set([](uint32_t module, size_t) { return module != kMemCmtm; });
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

TEST_F(CleanUp, LeavesThePoolToACallThatHoldsABlock) {
  ASSERT_TRUE(log_in());
  // A ping's first block is its request, and the second is the copy for the DIAG task.
  static thread_local int blocks_until_clean_up = 0;
  blocks_until_clean_up = 2;
  memory_hooks.refuse.set([](uint32_t, size_t) {
    if (--blocks_until_clean_up == 0) {
      std::thread([] { EXPECT_EQ(YRN_API_CleanEnv(), 0U); }).join();
      EXPECT_NE(VOS_MemTotalSize(), 0U);
    }
    return false;
  });
  EXPECT_EQ(YRN_API_Ping(swap32(kPrivateHost), 56, [](const char*) { return 0U; }), 1U);
  EXPECT_EQ(VOS_MemTotalSize(), 0U);
}

}  // namespace
}  // namespace yrn::test
