#include "os/semaphore.h"

#include <gmock/gmock.h>

#include <list>
#include <thread>

#include "os/config.h"
#include "os/osal_semaphore.h"
#include "os/wait_queue.h"
#include "support/library/console.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

using test::TestTask;
using testing::ContainsRegex;
using testing::HasSubstr;

SemaphoreId make_semaphore(uint32_t count, const char* name = nullptr,
                           uint32_t order = kSemaphoreFifoOrder) {
  test::start_os();
  SemaphoreId id = 0;
  EXPECT_EQ(VOS_SmCreate(name, count, order, id), VOS_OK);
  return id;
}

std::string display_of(SemaphoreId id) {
  return test::printed_by([&] { VOS_ShowSema4Info(id); });
}

TEST(Semaphores, CountTakesAndGives) {
  const SemaphoreId id = make_semaphore(2, "LOGB", kSemaphorePriorityOrder);
  test::run_in_task([&] {
    EXPECT_EQ(VOS_SmP(id, kWaitForever), VOS_OK);
    EXPECT_EQ(VOS_Sm_AsyP(id), VOS_OK);
    EXPECT_EQ(VOS_Sm_AsyP(id), kSemaphoreNotTaken);
    EXPECT_EQ(VOS_SmP(id, 5), kSemaphoreTimedOut);
  });
  EXPECT_EQ(VOS_SmV(id), VOS_OK);
  EXPECT_THAT(display_of(0), testing::EndsWith("\r\nLOGB,    1 ,     1,    SEMA4 FIFO "));

  SemaphoreId found = 0;
  EXPECT_EQ(VOS_GetSmID("LOGBX", found), VOS_OK);
  EXPECT_EQ(found, id);
}

TEST(Semaphores, RefuseWhatTheyCannotDo) {
  EXPECT_EQ(VOS_SmV(make_semaphore(kOsalSemaphoreMaximum)), kSemaphoreNotReleased);
  for (const SemaphoreId id : {0U, 2U, kSemaphoreRows}) {
    EXPECT_EQ(VOS_SmV(id), kSemaphoreBadId);
    EXPECT_EQ(VOS_SmP(id, kWaitForever), kSemaphoreBadId);
    EXPECT_EQ(VOS_SmDelete(id), kSemaphoreBadId);
  }
  while (make_semaphore(0) < kSemaphoreRows - 1) continue;
  SemaphoreId id = 0;
  EXPECT_EQ(test::printed_by([&] { EXPECT_EQ(VOS_SmCreate("", 0, 1, id), kSemaphoreNotCreated); }),
            "\r\nThere is no Free SCB!!");
}

TEST(Semaphores, DeletionEndsTheWaitAndSparesTheRowsNextOwner) {
  const SemaphoreId id = make_semaphore(0);
  TestTask waiter([&] { EXPECT_EQ(VOS_SmP(id, kWaitForever), kSemaphoreNotTaken); });
  waiter.wait_until_blocked();
  EXPECT_STREQ(VOS_GetTaskStatusString(waiter.id()), "semblock");
  VOS_T_Suspend(waiter.id());
  EXPECT_EQ(VOS_SmDelete(id), VOS_OK);
  ASSERT_EQ(make_semaphore(5, "NEXT"), id);
  VOS_T_Resume(waiter.id());
  waiter.join();
  EXPECT_THAT(display_of(id), HasSubstr("NEXT,     1 ,     5,"));
}

// The pattern of a socket call: the waiter deletes the semaphore while the giver may still be
// inside its call.
TEST(Semaphores, ServeThreadsThatAreNoTasks) {
  test::start_os();
  const auto make_requests = [] {
    const SemaphoreId request = make_semaphore(0);
    SemaphoreId reply = 0;
    constexpr int kRequests = 2000;
    const std::jthread server([&] {
      for (int i = 0; i < kRequests; ++i) {
        EXPECT_EQ(VOS_SmP(request, kWaitForever), VOS_OK);
        EXPECT_EQ(VOS_SmV(reply), VOS_OK);
      }
    });
    for (int i = 0; i < kRequests; ++i) {
      reply = make_semaphore(0);
      VOS_SmV(request);
      EXPECT_EQ(VOS_SmP(reply, kWaitForever), VOS_OK);
      EXPECT_EQ(VOS_SmDelete(reply), VOS_OK);
    }
  };
  const std::jthread callers[] = {std::jthread(make_requests), std::jthread(make_requests),
                                  std::jthread(make_requests)};
}

TEST(Semaphores, InstalledWaitQueuesListTheWaitersByPriority) {
  test::start_os();
  VOS_WaitQueueInit();
  vos_config().semaphore_priority_order = true;
  const SemaphoreId id = make_semaphore(0, "PRIO", kSemaphorePriorityOrder);

  std::list<TestTask> waiters;
  for (const auto& [name, priority] :
       {std::pair{"MID", 96}, {"LOW", 32}, {"TOP", 160}, {"IN", 64}}) {
    waiters.emplace_back([id] { VOS_SmP(id, kWaitForever); }, name, priority).wait_until_blocked();
  }
  EXPECT_THAT(display_of(id), ContainsRegex("fffffffc.*TOP.*MID.*IN .*LOW"));

  uint32_t previous = 0;
  VOS_SetTaskPrio(VOS_GetTaskID("LOW"), 200, previous);
  waiters.pop_front();
  EXPECT_THAT(display_of(id), ContainsRegex("fffffffd.*LOW.*TOP.*IN "));
  EXPECT_THAT(display_of(id), testing::Not(HasSubstr("MID")));

  VOS_SmDelete(id);
  for (TestTask& waiter : waiters) waiter.join();
}

}  // namespace
}  // namespace yrn
