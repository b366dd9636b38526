#include "os/kernel/timers.h"

#include <gtest/gtest.h>

#include <atomic>

#include "os/debug_log.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "support/library/os_fixture.h"
#include "support/library/services.h"
#include "support/wait.h"

namespace yrn {
namespace {

void count(uintptr_t counter) { ++*reinterpret_cast<std::atomic<int>*>(counter); }

QueueId make_queue() {
  QueueId queue = 0;
  EXPECT_EQ(VOS_Que_Create(nullptr, 0, kQueNonBlocking, queue), 0U);
  return queue;
}

TEST(RouterTimers, CreateRefusesBadArguments) {
  ASSERT_TRUE(test::start_services());
  const QueueId queue = make_queue();
  const struct {
    TaskId task;
    QueueId queue;
    uint32_t period_ms;
    TimerCallback callback;
    uint32_t flags;
  } cases[] = {
      {99, queue, 1, count, 0},  {0, queue + 1, 1, count, 0},
      {0, queue, 0, count, 0},   {0, queue, kTimerMaxPeriodMs + 1, count, 0},
      {0, queue, 1, nullptr, 0}, {0, queue, 1, count, 2},
      {0, queue, 1, count, 8},
  };
  TimerId id = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(VOS_Timer_Create(c.task, c.queue, c.period_ms, c.callback, 0, id, c.flags),
              kTimerBadArgument);
  }
  EXPECT_STREQ(last_error().function, "VOS_Timer_Create");
  EXPECT_EQ(id, 0U);
  EXPECT_EQ(VOS_Timer_Create(0, queue, kTimerMaxPeriodMs, count, 0, id, 0x105), 0U);
}

TEST(RouterTimers, ARecordPostedBeforeTheDeleteStillRunsWithItsPointer) {
  ASSERT_TRUE(test::start_services());
  test::run_in_task([] {
    std::atomic<int> calls{0};
    const auto argument = reinterpret_cast<uintptr_t>(&calls);
    ASSERT_GT(argument, UINT32_MAX);
    const QueueId queue = make_queue();
    TimerId id = 0;
    ASSERT_EQ(VOS_Timer_Create(kSelf, queue, 1, count, argument, id, kTimerOnce), 0U);
    ASSERT_EQ(wait_for_any_event(kEventTimer), kEventTimer);
    EXPECT_EQ(VOS_Timer_Delete(id), 0U);
    EXPECT_EQ(VOS_Timer_Delete(id), 1U);

    ASSERT_EQ(VOS_Que_Write(queue, VOS_TIMER_MSG_S{}, kVosNoWait | kVosUrgent), 0U);
    run_expired_timers(queue);
    EXPECT_EQ(calls, 1);
  });
}

void serve_timers() {
  join_start_chain([] {
    set_sock_timer_queue(make_queue());
    return true;
  });
  while (wait_for_any_event(kEventTimer | kEventExit) == kEventTimer) {
    run_expired_timers(sock_timer_queue());
  }
}

TEST(SockTimers, AOneShotThatRestartsItselfLeavesNothingBehind) {
  static SockTimer timer;
  static std::atomic<int> rounds{0};
  static const TimerCallback again = [](uintptr_t) {
    if (rounds < 20) timer.start(1, kTimerOnce, again);
    ++rounds;
  };
  EXPECT_FALSE(timer.start(1, kTimerOnce, again)) << "there is no SOCK task yet";

  ASSERT_TRUE(test::start_services({{Service::kSock, "SOCK", serve_timers, [] {}}}));
  ASSERT_TRUE(timer.start(1, kTimerOnce, again));
  ASSERT_TRUE(test::eventually([] { return rounds > 20; }));
  EXPECT_TRUE(timer.started());
  timer.stop();
  EXPECT_FALSE(timer.started());
  debug_log_sink().set([](std::string_view text) { ADD_FAILURE() << text; });
  VOS_Timer_ShowAll();
}

}  // namespace
}  // namespace yrn
