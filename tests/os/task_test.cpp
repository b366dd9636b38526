#include "os/task.h"

#include <gmock/gmock.h>

#include <atomic>
#include <csignal>
#include <list>
#include <string>

#include "base/scope_exit.h"
#include "os/cpu_ticks.h"
#include "os/dispatcher.h"
#include "os/event.h"
#include "os/global_section.h"
#include "os/task_table.h"
#include "support/library/console.h"
#include "support/library/os_fixture.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::TestTask;
using testing::ElementsAre;

uint32_t await_event() {
  uint32_t events = 0;
  VOS_EventRead(kEveryEvent, kEventAny, kWaitForever, events);
  return events;
}

void idle() {
  for (;;) await_event();
}

TEST(Tasks, AreFoundByTheirFourByteName) {
  const TestTask task(idle, "VSOCK");
  EXPECT_STREQ(VOS_GetTaskName(task.id()), "VSOC");
  EXPECT_EQ(VOS_GetTaskID("VSOC"), task.id());
  EXPECT_EQ(VOS_GetTaskID("VSOCK"), kNoTask);
  EXPECT_EQ(VOS_GetErrorNo(), kTaskNameUnknown);
  EXPECT_STREQ(last_error().function, "VOS_GetTaskID");
  EXPECT_EQ(VOS_GetCurrentTaskID(), kNoTask);
  EXPECT_EQ(VOS_T_Delete(kSelf), kTaskCallerIsNoTask);
  EXPECT_EQ(VOS_T_Delay(1), kVosInvalid);
}

TEST(Tasks, BadCreationsLeaveTheTableAlone) {
  const TestTask first(idle, "SAME");
  const TaskEntry entry = without_arguments<idle>;
  TaskId id = 0;
  EXPECT_EQ(VOS_CreateTask("SAMEX", id, entry, 96), kTaskRefused);
  EXPECT_EQ(VOS_CreateTask("PRIO", id, entry, 256), kTaskRefused);
  EXPECT_EQ(VOS_CreateTask(nullptr, id, entry, 96), kTaskNullArgument);
  EXPECT_EQ(VOS_CreateTask("NULL", id, nullptr, 96), kTaskNullArgument);
  EXPECT_EQ(live_task_count(), 1U);

  std::list<TestTask> rest;
  while (live_task_count() < kMaxTasks) rest.emplace_back(idle);
  EXPECT_EQ(VOS_CreateTask("MORE", id, entry, 96), kTaskRefused);
}

TEST(Tasks, GetTheirIdAndArgumentsAndALargeStack) {
  test::start_os();
  static TaskId id = kNoTask;
  static std::atomic<bool> checked{false};
  const TaskEntry entry = [](uintptr_t a, uintptr_t, uintptr_t, uintptr_t d) {
    volatile char large[512 * 1024];
    for (size_t i = 0; i < sizeof large; i += 1024) large[i] = 1;
    EXPECT_EQ(id, VOS_GetCurrentTaskID());
    EXPECT_EQ(a, UINTPTR_MAX);
    EXPECT_EQ(d, 4U);
    EXPECT_EQ(std::string(current_task()->long_name.data()), std::string(50, 'n'));
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    EXPECT_TRUE(sigismember(&blocked, SIGINT));
    checked = true;
  };
  ASSERT_EQ(VOS_CreateTaskEx("ARGS", std::string(51, 'n').c_str(), id, entry, 96, 4096,
                             {UINTPTR_MAX, 2, 3, 4}, 0, nullptr),
            VOS_OK);
  EXPECT_TRUE(eventually([] { return checked && live_task_count() == 0; }));
}

TEST(Tasks, DeletingItselfUnwindsAndReleasesTheGlobalSection) {
  bool unwound = false;
  test::run_in_task([&] {
    const ScopeExit note([&] { unwound = VOS_T_Delay(1) == VOS_OK; });
    VOS_SplIMP();
    VOS_T_Delete(kSelf);
    ADD_FAILURE() << "still running";
  });
  EXPECT_TRUE(unwound);
  EXPECT_EQ(live_task_count(), 0U);
}

TEST(Tasks, ADeletedTaskKeepsItsRowUntilItsThreadHasLeft) {
  std::atomic<bool> running{false};
  std::atomic<bool> may_wait{false};
  TestTask busy(
      [&] {
        running = true;
        EXPECT_TRUE(eventually([&] { return may_wait.load(); }));
        VOS_T_Delay(1'000'000);
      },
      "BUSY");
  ASSERT_TRUE(eventually([&] { return running.load(); }));
  ASSERT_EQ(VOS_T_Delete(busy.id()), VOS_OK);
  EXPECT_EQ(VOS_T_Delete(busy.id()), kTaskBadArgument);
  EXPECT_EQ(VOS_EventWrite(busy.id(), 1), kEventBadTask);

  const TestTask namesake(idle, "BUSY");
  EXPECT_NE(namesake.id(), busy.id());
  may_wait = true;
  busy.join();
  EXPECT_EQ(TestTask(idle).id(), busy.id());
}

TEST(Tasks, ASuspendedTaskDoesNotReturnFromItsWait) {
  std::atomic<uint32_t> seen{0};
  TestTask task([&] { seen = await_event(); });
  task.wait_until_blocked();
  EXPECT_EQ(VOS_T_Resume(task.id()), kTaskNotSuspended);
  ASSERT_EQ(VOS_T_Suspend(task.id()), VOS_OK);
  VOS_EventWrite(task.id(), 0x4);
  task.wait_until_blocked();
  EXPECT_STREQ(VOS_GetTaskStatusString(task.id()), "eventblock+suspend");
  EXPECT_EQ(seen, 0U);

  ASSERT_EQ(VOS_T_Resume(task.id()), VOS_OK);
  task.join();
  EXPECT_EQ(seen, 0x4U);
}

TEST(Tasks, RestartRunsTheEntryAgainWhoeverAsks) {
  test::start_os();
  static std::atomic<uintptr_t> run{0};
  const TaskEntry entry = [](uintptr_t number, uintptr_t, uintptr_t, uintptr_t) {
    run = number;
    if (number == 2) {
      const TaskArguments third{3};
      VOS_T_Restart(kSelf, &third);
    }
    idle();
  };
  TaskId id = kNoTask;
  ASSERT_EQ(VOS_CreateTask("AGIN", id, entry, 96, 0, {1}), VOS_OK);
  ASSERT_TRUE(eventually([] { return run == 1; }));
  const TaskArguments second{2};
  ASSERT_EQ(VOS_T_Restart(id, &second), VOS_OK);
  EXPECT_TRUE(eventually([] { return run == 3; }));
  EXPECT_EQ(VOS_GetTaskID("AGIN"), id);
}

TEST(Tasks, SleepFollowsTheMovedClock) {
  TestTask task([] { VOS_T_Delay(3'600'000); }, "NAP");
  task.wait_until_blocked();
  test::advance_clock(30min);
  task.wait_until_blocked();
  EXPECT_THAT(test::printed_by([] { VOS_ShowTaskInfoByName("NAP"); }),
              testing::EndsWith("      2,       61,      60,      60, sleep\n"));
  test::advance_clock(30min);
  task.join();
}

TEST(Tasks, AreListedOnTheConsole) {
  TestTask task(idle, "IDLE");
  task.wait_until_blocked();
  EXPECT_THAT(test::printed_by([] { VOS_ShowTaskInfo(0); }),
              testing::AllOf(testing::HasSubstr("\r\nCurrent task number in system:1\r\n"),
                             testing::HasSubstr("Status, InDispatching\r\n"),
                             testing::ContainsRegex("IDLE,.* 41,.* eventblock 0\n")));
  EXPECT_EQ(test::printed_by([] { VOS_ShowTaskInfo(kMaxTasks); }), "Invalid TID!");
  EXPECT_EQ(test::printed_by([] { VOS_ShowTaskInfo(kMaxTasks + 1); }), "");
}

TEST(Tasks, KeepPrioritiesModeAndRegisters) {
  test::run_in_task([] {
    uint32_t previous = 0;
    for (const auto& [set, read] : {std::pair{160U, 160U}, {100U, 96U}, {255U, 192U}, {31U, 0U}}) {
      ASSERT_EQ(VOS_SetTaskPrio(kSelf, set, previous), VOS_OK);
      EXPECT_EQ(VOS_GetCurrentTaskPrio(), read);
    }
    EXPECT_EQ(previous, 255U);
    EXPECT_EQ(VOS_SetTaskMode(kSelf, 0), kTaskModeNotSet);

    uintptr_t value = 0;
    EXPECT_EQ(VOS_TaskSetReg(kSelf, 7, UINTPTR_MAX), VOS_OK);
    EXPECT_EQ(VOS_TaskGetReg(VOS_GetCurrentTaskID(), 7, value), VOS_OK);
    EXPECT_EQ(value, UINTPTR_MAX);
    EXPECT_EQ(VOS_TaskSetReg(kSelf, 8, 0), kTaskBadArgument);
    EXPECT_EQ(VOS_T_DelayIfBusy(0, 1'000'000), kVosInvalid);
  });
}

TEST(Dispatcher, OrdersByRunPriorityAndThenByArrival) {
  const TestTask low(idle, nullptr, 32);
  const TestTask first(idle, nullptr, 96);
  const TestTask second(idle, nullptr, 96);
  for (const TestTask* task : {&low, &first, &second}) TSK_JoinDispatcher(task->id(), true);
  EXPECT_THAT(dispatcher_list(), ElementsAre(first.id(), second.id(), low.id()));
  tskSetPrio(low.id(), 128);
  VOS_T_Delete(first.id());
  EXPECT_THAT(dispatcher_list(), ElementsAre(low.id(), second.id()));
}

TEST(Dispatcher, TheIdleLoopDeliversDeferredEvents) {
  uint32_t seen = 0;
  TestTask task([&] { seen = await_event(); });
  TSK_JoinDispatcher(task.id(), true);
  defer_events(task.id(), 0x3);
  const TestTask loop(VOS_IdleLoop);
  task.join();
  EXPECT_EQ(seen, 0x3U);
  EXPECT_TRUE(eventually([] { return idle_count() > 0; }));
}

TEST(Dispatcher, ASwitchBooksTheTimeOfTheOutgoingTask) {
  const TestTask from(idle);
  const TestTask to(idle);
  test::advance_clock(1h);
  tskSwitchFun(VOS_GetSysTaskID(from.id()), VOS_GetSysTaskID(to.id()));
  uint64_t used = 0;
  ASSERT_EQ(VOS_GetTaskTotalCpuTick(from.id(), used), VOS_OK);
  EXPECT_FALSE(VOS_CpuTickToMs(used));
  set_cpu_tick_rate(1'000'000);
  EXPECT_EQ(VOS_CpuTickToMs(used).value_or(0) / 3'600'000, 1U);
  EXPECT_TRUE(VOS_GetTaskStatus(to.id()) & kTaskRunning);
}

}  // namespace
}  // namespace yrn
