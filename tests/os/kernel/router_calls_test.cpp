// The flag words and result bits of the event, queue, semaphore and task calls.

#include <gmock/gmock.h>

#include <string>

#include "host/immortal.h"
#include "os/kernel/assert.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "os/kernel/semaphores.h"
#include "os/kernel/tasks.h"
#include "support/library/os_fixture.h"
#include "support/library/services.h"
#include "support/wait.h"

namespace yrn {
namespace {

using testing::HasSubstr;

class RouterCalls : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::start_services());
    // Tasks of an earlier test may still be ending, and they would show up in listings and in
    // VOS_T_OthersExist.
    ASSERT_TRUE(test::eventually([] { return live_task_count() == 0; }));
  }
};

TEST_F(RouterCalls, Events) {
  uint32_t got = 0;
  EXPECT_EQ(VOS_Ev_Read(1, got, kVosNoWait), 1U) << "this thread is no task";
  EXPECT_EQ(VOS_Ev_Write(kMaxTasks + 1, 1), 1U);
  test::run_in_task([&] {
    EXPECT_EQ(VOS_Ev_Read(3, got, 0x84000000), 512U);
    EXPECT_EQ(VOS_Ev_Read(3, got, 0x44000000, 1), 1U);
    VOS_Ev_Write(VOS_GetCurrentTaskID(), 1);
    // Only event 1 of the wanted 3 has come; this flag word differs from the one before in lacking
    // the bit 0x04000000.
    EXPECT_EQ(VOS_Ev_Read(3, got, 0x40000000, 1), 1U) << "all of them were wanted";
    VOS_Ev_Write(VOS_GetCurrentTaskID(), 6);
    EXPECT_EQ(VOS_Ev_Read(3, got, 0x44000000), 0U);
    // Event 1 is missing although it was written, so the failed read has used it up; 4 was not
    // asked for.
    EXPECT_EQ(got, 2U);
  });
}

TEST_F(RouterCalls, Queues) {
  uint32_t blocking = 0;
  uint32_t other = 0;
  uint32_t number = 0;
  QueueMessage message{};
  ASSERT_EQ(VOS_Que_Create("CMTMQ", 2, 10, blocking), 0U);
  // The name above is cut to four characters, which makes this one a duplicate.
  EXPECT_EQ(VOS_Que_Create("CMTM", 2, 10, other), 0x8U);
  EXPECT_EQ(VOS_Que_GetID("none", other), 0x80000U);
  // A length of 0 gives the default of 100 messages.
  ASSERT_EQ(VOS_Que_Create(nullptr, 0, 6, other), 0U);
  EXPECT_EQ(VOS_Que_GetMaxNum(other, number), 0U);
  EXPECT_EQ(number, 100U);

  EXPECT_EQ(VOS_Que_Read(other, message, kVosWait), 0x8000U);
  EXPECT_EQ(VOS_Que_Read(blocking, message, kVosNoWait), 0x2000U);
  EXPECT_EQ(VOS_Que_Read(blocking, message, kVosWait, 1), 0x4000U);

  // The outer words are as wide as a pointer, so a cut to 32 bits would show in the comparison.
  const QueueMessage urgent{UINTPTR_MAX, 2, 3, UINTPTR_MAX};
  EXPECT_EQ(VOS_Que_Write(blocking, message, 0xA0000000), 0U);
  // Written second but read first: this flag word puts the message at the head of the queue.
  EXPECT_EQ(VOS_Que_Write(blocking, urgent, 0x90000000), 0U);
  // The queue was created for two messages and is full.
  EXPECT_EQ(VOS_Que_Write(blocking, message, kVosNoWait), 0x20000U);
  EXPECT_EQ(VOS_Que_Write(blocking, message, kVosWait, 1), 0x40000U);
  EXPECT_EQ(VOS_Que_Read(blocking, message, kVosWait), 0U);
  EXPECT_EQ(message, urgent);

  EXPECT_EQ(VOS_Que_Delete(blocking), 0U);
  EXPECT_EQ(VOS_Que_Delete(blocking), 0x20001507U);
  // A deleted queue and a number out of range give different results.
  EXPECT_EQ(VOS_Que_GetMsgNum(blocking, number), 0x400U);
  EXPECT_EQ(VOS_Que_GetMsgNum(kMaxQueues + 1, number), 0x200U);
}

TEST_F(RouterCalls, Semaphores) {
  uint32_t semaphore = 0;
  uint32_t found = 0;
  ASSERT_EQ(VOS_Sm_Create("LOGB", 1, 1, kSmFifoOrder, semaphore), 0U);
  EXPECT_EQ(VOS_Sm_GetID("LOGB", found), 0U);
  EXPECT_EQ(found, semaphore);
  EXPECT_EQ(VOS_Sm_GetID("none", found), 1024U);
  EXPECT_EQ(VOS_Sm_GetID(nullptr, found), 32U);

  EXPECT_EQ(VOS_Sm_P(semaphore, kVosWait), 0U);
  // The count of 1 is used up, so asking without waiting and with a time limit fail alike.
  EXPECT_EQ(VOS_Sm_P(semaphore, 0), 0x100U);
  EXPECT_EQ(VOS_Sm_P(semaphore, kVosWait, 1), 0x100U);
  EXPECT_EQ(VOS_Sm_Delete(semaphore), 0U);
  EXPECT_EQ(VOS_Sm_V(semaphore), 0x400U);
}

TaskId create_waiting_task(const char* name) {
  TaskId task = 0;
  // The task lives until event 1 is written to it.
  const TaskEntry wait = [](uintptr_t, uintptr_t, uintptr_t, uintptr_t) { wait_for_any_event(1); };
  EXPECT_EQ(VOS_T_Create(name, 100, 0, 0, {}, wait, nullptr, task), 0U);
  return task;
}

TEST_F(RouterCalls, TasksAreFoundByFourCharactersUntilTheyEnd) {
  TaskId found = 0;
  EXPECT_EQ(VOS_T_GetSelfID(found), kVosInvalid);
  test::run_in_task([] { EXPECT_FALSE(VOS_T_OthersExist()); });

  const TaskId task = create_waiting_task("VSOCK");
  test::run_in_task([] { EXPECT_TRUE(VOS_T_OthersExist()); });
  EXPECT_EQ(VOS_T_GetID("VSOCK", found), 0U);
  EXPECT_EQ(found, task);
  uintptr_t thread = 0;
  bool running = false;
  // The thread is asked for while the task lives, because afterwards its number no longer leads
  // there.
  ASSERT_EQ(VOS_T_GetOsID(task, thread), 0U);
  // A running task is left alone, and four characters are enough to find it.
  EXPECT_EQ(VOS_T_DeleteIfEnded("VSOC", running), 0U);
  EXPECT_TRUE(running);

  VOS_Ev_Write(task, 1);
  EXPECT_TRUE(
      test::eventually([&] { return VOS_T_IsThreadAlive(thread, running) == 0 && !running; }));
  EXPECT_EQ(VOS_T_GetOsID(task, thread), 100U);
  ObjectName name;
  EXPECT_EQ(VOS_T_GetName(task, name), kVosInvalid);
}

TEST_F(RouterCalls, TaskListingsStayInsideTheirBuffer) {
  const TaskId task = create_waiting_task("LIST");
  for (size_t size = 0; size <= 400; ++size) {
    // The extra character lies beyond the span given to the listing, so an overrun by one would
    // change it.
    std::string buffer(size + 1, '#');
    VOS_T_ShowAll({buffer.data(), size});
    ASSERT_EQ(buffer.back(), '#') << size;
    if (size == 400) {
      EXPECT_THAT(buffer, HasSubstr("==\r\nLIST\t"));
    }
  }
  std::array<char, 512> text{};
  VOS_T_ShowOne(text, task);
  EXPECT_THAT(text.data(), HasSubstr("\r\nTask priority           : 100\r\n"));
  VOS_T_ShowOne(text, 0);
  EXPECT_STREQ(text.data(), "\r\nTask Index error!");
}

TEST_F(RouterCalls, AFailedAssertionIsTracedThreeDeepAndRecordsNoError) {
  static Immortal<std::vector<std::string>> reports;
  VOS_SetErrorNo(7);
  debug_log_sink().set([](std::string_view text) {
    reports->emplace_back(text);
    // The sink asserts again while it reports, so each report starts another, until the nesting
    // stops at three.
    VOS_Assert_X(false);
  });
  EXPECT_FALSE(VOS_Assert_X(false, {"file.cpp", "", 12}));
  debug_log_sink().set(nullptr);
  ASSERT_EQ(reports->size(), 3U);
  // The name is empty because this thread is no task.
  EXPECT_EQ(reports->front(), "Task:[], Assert at file: 'file.cpp', Line: 12\r\n");
  EXPECT_EQ(VOS_GetErrorNo(), 7U);
}

}  // namespace
}  // namespace yrn
