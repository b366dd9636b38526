#include "net/route/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "os/environment.h"
#include "os/kernel/queues.h"
#include "os/kernel/timers.h"
#include "routes.h"
#include "support/library/os_fixture.h"
#include "support/network.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::ipv4;

class RouteTask : public testing::Test {
 protected:
  void SetUp() override {
    test::start_os();
    ASSERT_EQ(RT_Init(), kRtOk);
    ASSERT_EQ(RTMSG_Init(), 0U);
  }
};

RT_MSG_S host_route(uint32_t type, uint32_t number) {
  return test::route_request(type, ipv4(10, 0, 0, 0) + number, test::mask_of(32), ipv4(1, 1, 1, 1));
}

uint32_t queued_requests() {
  uint32_t queue = 0;
  uint32_t count = 0;
  VOS_Que_GetID("RtMs", queue);
  VOS_Que_GetMsgNum(queue, count);
  return count;
}

// The queue takes 5000. One pass applies 3002 and wakes the task for the rest.
TEST_F(RouteTask, AFullQueueIsAppliedInTwoPasses) {
  for (uint32_t i = 0; i < kRtMsgQueueCapacity; ++i) {
    // Queued, though there is no task yet to wake.
    ASSERT_NE(RTMSG_Send(kRtMsgKindRequest, host_route(kRtMsgAdd, i)), kRtMsgQueueRefused);
  }
  EXPECT_EQ(RTMSG_Send(kRtMsgKindRequest, host_route(kRtMsgAdd, 99999)), kRtMsgQueueRefused);
  ASSERT_EQ(RT_StartTask(), 0U);
  EXPECT_EQ(RTMSG_Receive(), kRtMsgsPerPass);
  EXPECT_TRUE(eventually([] { return RT_GetRouteCount() == kRtMsgQueueCapacity; }));
  EXPECT_EQ(queued_requests(), 0U);
  EXPECT_EQ(test::look_up(ipv4(10, 0, 19, 135)).gateway, ipv4(1, 1, 1, 1));
  EXPECT_EQ(test::look_up(ipv4(10, 0, 19, 136)).route_class, kRtClassNone);
}

TEST_F(RouteTask, OtherKindsAreOnlyFreed) {
  ASSERT_EQ(RT_StartTask(), 0U);
  EXPECT_EQ(RTMSG_Send(kRtMsgKindTimer, host_route(kRtMsgAdd, 1)), 0U);
  EXPECT_EQ(RTMSG_Send(5, host_route(kRtMsgAdd, 2)), 0U);
  EXPECT_EQ(RTMSG_Send(kRtMsgKindRequest, host_route(kRtMsgAdd, 3)), 0U);
  EXPECT_TRUE(eventually([] { return RT_GetRouteCount() == 1; }));
  EXPECT_EQ(test::look_up(ipv4(10, 0, 0, 3)).route_class, kRtClassNormal);
  EXPECT_EQ(queued_requests(), 0U);
}

TEST_F(RouteTask, RunsItsTimersAndLeavesAtTheExitToBeJoined) {
  ASSERT_EQ(RT_StartTask(), 0U);
  EXPECT_EQ(ZEP_GetThreadCount(), 1U);

  static std::atomic<TaskId> ran_in{0};
  uint32_t timer = 0;
  ASSERT_EQ(VOS_Timer_Create(
                RT_GetTaskId(), RT_GetTimerQueue(), 50,
                [](uintptr_t) { ran_in = VOS_GetCurrentTaskID(); }, 0, timer, 0),
            0U);
  test::advance_clock(50ms);
  ASSERT_TRUE(eventually([] { return ran_in != 0; }));
  EXPECT_EQ(ran_in, RT_GetTaskId());

  platform_slots().notify_exit.set(RT_NotifyTaskExit);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(VOS_EnvExit(), VOS_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(ZEP_GetThreadCount(), 0U);
}

// Under the thread sanitizer: a task that looks up while the route task changes the table.
TEST_F(RouteTask, LookUpsWhileTheTaskAppliesRequests) {
  ASSERT_EQ(RT_StartTask(), 0U);
  std::atomic<bool> done{false};
  const test::TestTask reader([&] {
    while (!done) {
      for (uint32_t i = 0; i < 64; ++i) {
        const auto answer = test::look_up(ipv4(10, 0, 0, 0) + i, true);
        if (answer.route_class == kRtClassNormal) {
          EXPECT_EQ(answer.gateway, ipv4(1, 1, 1, 1));
        }
      }
    }
  });
  for (uint32_t round = 0; round < 20; ++round) {
    for (uint32_t i = 0; i < 64; ++i) {
      ASSERT_EQ(RTMSG_Send(kRtMsgKindRequest, host_route(kRtMsgAdd, i)), 0U);
    }
    for (uint32_t i = 0; i < 64; ++i) {
      ASSERT_EQ(RTMSG_Send(kRtMsgKindRequest, host_route(kRtMsgDelete, i)), 0U);
    }
  }
  EXPECT_TRUE(eventually([] { return queued_requests() == 0 && RT_GetRouteCount() == 0; }));
  done = true;
  EXPECT_EQ(RT_GetLeafCount(), 0U);
  EXPECT_EQ(RT_GetNodeCount(), 0U);
}

}  // namespace
}  // namespace yrn
