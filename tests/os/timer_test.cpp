#include "os/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <utility>

#include "host/parker.h"
#include "os/event.h"
#include "support/library/os_fixture.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;
using test::eventually;

constexpr uint32_t kHourMs = 3'600'000;

void count_expiry(uintptr_t counter) { ++*reinterpret_cast<std::atomic<int>*>(counter); }

class Timers : public testing::Test {
 protected:
  static QueueId make_queue(uint32_t capacity) {
    test::start_os();
    QueueId id = 0;
    VOS_Log_Que_Create(nullptr, capacity, sizeof(QueueMessage), 0, id);
    return id;
  }

  static std::optional<VOS_TIMER_MSG_S> take_record(QueueId queue) {
    VOS_TIMER_MSG_S record;
    uint32_t length = 0;
    const MutableBytes buffer = mutable_bytes_at(&record, sizeof record);
    if (VOS_Log_Que_Read(queue, buffer, 0, 0, length) != VOS_OK) return std::nullopt;
    return record;
  }

  TimerId start(uint32_t period_ms, uint32_t flags, QueueId queue = 0) {
    TimerId id = 0;
    EXPECT_EQ(OSAL_TimerCreate(owner_.id(), queue ? queue : queue_, period_ms, count_expiry,
                               reinterpret_cast<uintptr_t>(&expiries_), &id, flags),
              kOsalOk);
    return id;
  }

  std::atomic<int> expiries_{0};
  const QueueId queue_ = make_queue(64);
  test::TestTask owner_{[this] {
    for (uint32_t events = 0; VOS_EventRead(kEventTimer, 0, kWaitForever, events) == VOS_OK;) {
      while (const auto record = take_record(queue_)) record->callback(record->argument);
    }
  }};
};

TEST_F(Timers, FireInRealTimeAlsoAheadOfALaterOne) {
  start(kHourMs, kTimerOnce);
  const Deadline began = MonotonicClock::now();
  start(5, kTimerPeriodic);
  ASSERT_TRUE(eventually([&] { return expiries_ >= 10; }));
  EXPECT_GE(MonotonicClock::now() - began, 50ms);
}

TEST_F(Timers, APeriodicTimerStaysOnItsGridHoweverLateItIsServed) {
  start(kHourMs, kTimerPeriodic);
  const Deadline first = next_timer_expiry()->due;
  test::advance_clock(200h + 1min);
  EXPECT_EQ(expiries_, 200);
  EXPECT_EQ(next_timer_expiry()->due, first + 200h);

  advance_monotonic_clock(10h + 20min);
  ASSERT_TRUE(eventually([&] { return expiries_ > 200; }));
  EXPECT_EQ(next_timer_expiry()->due, first + 210h);
  EXPECT_EQ(expiries_, 201);
}

TEST_F(Timers, AOneShotFiresOnceAndLivesUntilDeleted) {
  const TimerId fired = start(kHourMs, kTimerOnce);
  EXPECT_EQ(OSAL_TimerDelete(start(kHourMs, kTimerOnce)), kOsalOk);
  test::advance_clock(5h);
  EXPECT_EQ(expiries_, 1);
  EXPECT_EQ(OSAL_TimerDelete(fired), kOsalOk);
  EXPECT_EQ(OSAL_TimerDelete(fired), kOsalFailed);
}

TEST_F(Timers, AFullQueueDropsExpiriesAndDeletionLeavesTheQueuedOnes) {
  const QueueId unread = make_queue(2);
  const TimerId id = start(kHourMs, kTimerPeriodic, unread);
  test::advance_clock(5h);
  OSAL_TimerDelete(id);
  EXPECT_EQ(take_record(unread).value().timer, id);
  EXPECT_TRUE(take_record(unread));
  EXPECT_FALSE(take_record(unread));
}

TEST_F(Timers, StormsOfCreationAndDeletionLeaveNothing) {
  const auto storm = [this] {
    std::set<TimerId> ids;
    for (uint32_t round = 0; round < 200; ++round) {
      for (uint32_t i = 0; i < 20; ++i) EXPECT_TRUE(ids.insert(start(1, i % 2)).second);
      std::this_thread::sleep_for(round % 5 * 300us);
      for (const TimerId id : std::exchange(ids, {})) EXPECT_EQ(OSAL_TimerDelete(id), kOsalOk);
    }
  };
  {
    const std::jthread threads[] = {std::jthread(storm), std::jthread(storm), std::jthread(storm)};
  }
  EXPECT_FALSE(next_timer_expiry());

  start(1, kTimerPeriodic);
  EXPECT_EQ(OSAL_TimerCleanup(), kOsalOk);
  EXPECT_FALSE(next_timer_expiry());
  EXPECT_EQ(OSAL_TimerCreate(1, queue_, 1, count_expiry, 0, nullptr, 0), kOsalFailed);
}

}  // namespace
}  // namespace yrn
