#include "os/kernel/timer_pool.h"

#include <gmock/gmock.h>

#include <set>
#include <vector>

#include "os/global_section.h"
#include "os/kernel/queues.h"
#include "support/library/pool.h"
#include "support/library/services.h"

namespace yrn {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr TaskId kOwner = 50;

// The test turns the wheel; a tick is a millisecond.
class TimerPool : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::start_services());
    ASSERT_EQ(VOS_Que_Create(nullptr, 0, kQueNonBlocking, queue_), 0U);
  }

  uint32_t start(uint32_t duration_ms, uint8_t flags = kTimerOnce, TaskId task = kOwner) const {
    const GlobalSection section;
    VOS_TIMER_BLOCK_S& block = *VOS_Timer_AllocBlock();
    block.duration_ms = duration_ms;
    block.flags = flags;
    block.task = task;
    block.queue = queue_;
    block.type = kPoolTimerType;
    block.state = TimerState::kRunning;
    TM_RelTimerInsert(block);
    return block.handle;
  }

  std::vector<uint32_t> expired_within(uint32_t ticks) const {
    TM_RelTimerTick(ticks);
    std::vector<uint32_t> handles;
    VOS_TIMER_MSG_S record;
    while (VOS_Que_Read(queue_, record, kVosNoWait) == 0) handles.push_back(record.timer);
    return handles;
  }

  static uint32_t remaining(uint32_t handle, uint32_t result = 0) {
    uint32_t milliseconds = 0;
    EXPECT_EQ(VOS_Timer_GetRemain(handle, milliseconds), result);
    return milliseconds;
  }

  QueueId queue_ = 0;
};

TEST_F(TimerPool, ATimerFiresAtItsTickHoweverManyTurnsAway) {
  for (const uint32_t duration : {1U, 1023U, 1024U, 1025U, 2048U, 5000U}) {
    const uint32_t handle = start(duration);
    EXPECT_EQ(remaining(handle), duration);
    EXPECT_THAT(expired_within(duration - 1), IsEmpty()) << duration;
    EXPECT_THAT(expired_within(1), ElementsAre(handle)) << duration;
    remaining(handle, kTimerRemainBadHandle);
  }
}

TEST_F(TimerPool, TimersOfOneBucketFireByTimeAndThenByInsertion) {
  const std::array handles{start(5 + 3072), start(5 + 1024), start(5 + 3072), start(5),
                           start(5 + 2048)};
  VOS_Timer_FreeBlock(*VOS_Timer_GetBlock(handles[1]));
  EXPECT_THAT(expired_within(4000), ElementsAre(handles[3], handles[4], handles[0], handles[2]));
}

TEST_F(TimerPool, APausedOneShotKeepsItsRestAndAPeriodicOneItsPeriod) {
  const uint32_t once = start(100, kTimerKeep);
  const uint32_t periodic = start(100, kTimerPeriodic);
  TM_RelTimerTick(70);
  for (const uint32_t handle : {once, periodic}) {
    EXPECT_EQ(VOS_Timer_Resume(handle), kTimerNotPaused);
    EXPECT_EQ(VOS_Timer_Pause(handle), 0U);
    EXPECT_EQ(VOS_Timer_Pause(handle), kTimerNotRunning);
    remaining(handle, kTimerRemainNotRunning);
  }
  EXPECT_THAT(expired_within(500), IsEmpty());
  for (const uint32_t handle : {once, periodic}) EXPECT_EQ(VOS_Timer_Resume(handle), 0U);
  EXPECT_THAT(expired_within(30), ElementsAre(once));
  EXPECT_THAT(expired_within(70), ElementsAre(periodic));

  EXPECT_EQ(VOS_Timer_Resize(periodic, 7), 0U);
  EXPECT_THAT(expired_within(7), ElementsAre(periodic));
  VOS_TIMER_INFO_S info{};
  EXPECT_EQ(VOS_Timer_GetInfo(once, info), 0U);
  EXPECT_EQ(info.state, TimerState::kExpired);
  EXPECT_EQ(VOS_Timer_GetInfo(kFirstTimerId, info), kTimerUnknownHandle);
}

TEST_F(TimerPool, DeleteByTaskStopsAndFreesThatTasksTimers) {
  const uint32_t running = start(10, kTimerPeriodic);
  const uint32_t paused = start(10);
  const uint32_t anothers = start(10, kTimerOnce, kOwner + 1);
  ASSERT_EQ(VOS_Timer_Pause(paused), 0U);
  VOS_Timer_DeleteByTask(kOwner);
  EXPECT_EQ(VOS_Timer_CheckHandle(running), 1U);
  EXPECT_EQ(VOS_Timer_CheckHandle(paused), 1U);
  EXPECT_THAT(expired_within(100), ElementsAre(anothers));
}

TEST_F(TimerPool, GrowsByAChunkWhenOneBlockIsLeft) {
  const test::FailingAllocations once(0, 1);
  std::set<uint32_t> handles;
  while (const VOS_TIMER_BLOCK_S* block = VOS_Timer_AllocBlock()) handles.insert(block->handle);
  EXPECT_EQ(handles.size(), 1022U);
  EXPECT_FALSE(handles.contains(0));

  EXPECT_EQ(VOS_Timer_AllocBlock()->handle, 1023U);
  const VOS_TIMER_BLOCK_S* first_of_chunk = VOS_Timer_AllocBlock();
  EXPECT_EQ(first_of_chunk, VOS_Timer_GetBlock(1024));
}

}  // namespace
}  // namespace yrn
