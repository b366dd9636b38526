/*
 * Starts and ends the whole environment with hooks of the test in its platform slots, and checks
 * the order in which they run. An exit has the tasks leave their loops, runs their exit functions
 * along a chain and then frees the common resources; a task that stays makes it give up instead.
 * Start-up failures, error records, the debug log and the host services follow in smaller tests.
 */
#include "os/environment.h"

#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "host/parker.h"
#include "os/config.h"
#include "os/debug_log.h"
#include "os/event.h"
#include "os/host_services.h"
#include "os/timer.h"
#include "support/library/os_fixture.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;
using test::eventually;

// Hooks and tasks append here in the order they run. Nothing clears it and three tests compare its
// exact contents, so each of those must begin with it empty, as in a process of its own.
std::vector<std::string> steps;
std::array<TaskId, 3> chain;

// An exit function. It runs in the task that is leaving, since it notes the current task's name.
void note_task() { steps.emplace_back(VOS_GetCurrentTaskName()); }

void sleep_until_exit() {
  while (sleep_unless_exiting(1h)) continue;
}

// Never asks whether the environment is exiting, unlike the loop above, so a task that runs it
// outlasts the wait of an exit.
void never_leave() {
  for (;;) VOS_T_Delay(1'000'000);
}

// A start-up table of three tasks, of which the second has failed and is gone.
void start_task_chain() {
  // Two, not three, because the second task is never created. The task that brings it to 0 wakes
  // the first one, which begins the chain; with a count of 3 that event would never be written.
  static std::atomic<int> running{2};
  PlatformSlots& slots = platform_slots();
  slots.is_startup_task.set([](TaskId id) { return std::ranges::count(chain, id) > 0; });
  // Passes from each task to the next in the table, the failed one included; 0 ends the chain.
  slots.next_exit_task.set(
      [](TaskId id) { return id == chain.back() ? 0 : *(std::ranges::find(chain, id) + 1); });
  slots.task_left_loop.set([] {
    if (--running == 0) VOS_EventWrite(chain[0], kEventExitChain);
  });
  chain[1] = kMaxTasks;
  // Created in the reverse of the chain's order, so that the order of creation cannot pass for the
  // order of exit.
  VOS_CreateTask("LAST", chain[2], without_arguments<sleep_until_exit>, 96, 0, {}, note_task);
  VOS_CreateTask("1ST", chain[0], without_arguments<sleep_until_exit>, 96, 0, {}, note_task);
}

size_t thread_count() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {});
}

TEST(Environment, ExitRunsTheChainInOrderAndFreesOnlyAfterEveryThread) {
  std::async(std::launch::async, [] {}).wait();  // a sanitizer starts its own thread with the first
  // Taken before the environment starts, as the number to which the threads must return.
  const size_t threads_before = thread_count();
  test::start_os();
  start_task_chain();
  const test::TestTask uncounted(never_leave);
  platform_slots().free_common_resources.set([] {
    EXPECT_EQ(live_task_count() + ZEP_GetThreadCount(), 0U);
    steps.emplace_back("free");
  });
  // Only 1ST and LAST count; the exit below succeeds although the test's own task never leaves.
  EXPECT_EQ(ZEP_GetThreadCount(), 2U);

  EXPECT_EQ(VOS_EnvExit(), VOS_OK);
  EXPECT_THAT(steps, testing::ElementsAre("1ST", "LAST", "free"));
  // Waits, because the kernel may list a thread for a moment after it has left the environment's
  // counts.
  EXPECT_TRUE(eventually([&] { return thread_count() <= threads_before; }));
}

TEST(Environment, ExitGivesUpAfterTenSecondsOnATaskThatStaysAndTimersFallSilent) {
  test::start_os();
  static std::atomic<bool> exit_function_ran{false};
  TaskId id = kNoTask;
  VOS_CreateTask("STAY", id, without_arguments<never_leave>, 96, 0, {},
                 [] { exit_function_ran = true; });
  platform_slots().free_common_resources.set([] { ADD_FAILURE() << "freed under a task"; });
  QueueId queue = 0;
  VOS_Log_Que_Create(nullptr, 1, sizeof(QueueMessage), 0, queue);

  // Lets the test see when the thread inside the exit is asleep. Null until that thread has
  // started, which settled checks.
  std::atomic<Parker*> exiting_thread{nullptr};
  MonotonicClock::duration waited{};
  auto result = std::async(std::launch::async, [&] {
    exiting_thread = &Parker::of_this_thread();
    const Deadline start = MonotonicClock::now();
    const uint32_t exited = VOS_EnvExit();
    waited = MonotonicClock::now() - start;
    return exited;
  });
  const auto is_ready = [&] { return result.wait_for(0s) == std::future_status::ready; };
  // Asleep again after a move of the clock means that it has looked at the time.
  const auto settled = [&] {
    return is_ready() || (exiting_thread && exiting_thread.load()->is_parked());
  };
  ASSERT_TRUE(eventually(settled));
  ASSERT_TRUE(VOS_IsExiting());
  // Made once the exit has begun. The clock then moves on by ten seconds, and the queue must still
  // be empty at the end.
  ASSERT_EQ(OSAL_TimerCreate(
                id, queue, 1000, [](uintptr_t) {}, 0, nullptr, 0),
            kOsalOk);
  // Twenty steps of 500 ms make ten seconds. Each waits for the exiting thread to sleep again, so
  // that no step is taken before it has seen the last one.
  for (int step = 1; !is_ready(); ++step) {
    ASSERT_LE(step, 20) << "still waiting after ten seconds";
    test::advance_clock(500ms);
    ASSERT_TRUE(eventually(settled));
  }
  EXPECT_EQ(result.get(), VOS_ERR);
  EXPECT_GE(waited, 10s);
  EXPECT_FALSE(exit_function_ran);
  uint32_t posted = 0;
  VOS_Log_Que_GetMsgNum(queue, posted);
  EXPECT_EQ(posted, 0U);
}

TEST(Environment, StartUpReportsAFailedTaskTree) {
  // The root function returns nothing, so the failure reaches VOS_EnvStartup through the
  // environment's state.
  platform_slots().root.set([] {
    EXPECT_STREQ(VOS_GetCurrentTaskName(), "ROOT");
    EXPECT_TRUE(VOS_IsStarted());
    ZANTO_SetEnvState(StartupState::kFailed);
  });
  EXPECT_EQ(VOS_EnvStartup(), VOS_ERR);
}

TEST(Environment, AFailedInitStepEndsTheProcessUnlessAHookTakesOver) {
  platform_slots().init_kernel.set([] { return VOS_ERR; });
  // The death test runs this start in a child process, so the parent can start again below with
  // the same failing step.
  EXPECT_EXIT(VOS_EnvStartup(), testing::ExitedWithCode(0xEE), "");

  // The hook is installed by the configure step, ahead of the failing one. With it the process
  // lives on and the call returns an error.
  platform_slots().configure.set(
      [] { vos_hooks().fatal_exit.set([] { steps.emplace_back("fatal"); }); });
  EXPECT_EQ(VOS_EnvStartup(), VOS_ERR);
  EXPECT_THAT(steps, testing::ElementsAre("fatal"));
}

TEST(Errors, AreRecordedAndReportedUnderTheirModule) {
  static uint64_t report = 0;
  // Packs both arguments into one number; the ULL keeps the module's upper bits from being lost in
  // the shift by 16.
  error_report_hook().set(
      [](uint32_t module, uint16_t code) { report = module * 0x10000ULL + code; });
  errno = EAGAIN;
  EXPECT_EQ(raise_error(0x20000705, Severity::kMisuse), 0x20000705U);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(VOS_GetErrorNo(), 0x20000705U);
  // 0x20000705 is reported as module 0x20000700 and code 0x8005: its last byte moves to the code,
  // beside a high bit.
  EXPECT_EQ(report, 0x20000700'8005U);
}

TEST(DebugLog, CutsLongTextsAndReplacesLongFormats) {
  // With no sink set the text is dropped; it must not turn up in the steps later.
  OSAL_Printf("%s", "to nobody");
  debug_log_sink().set([](std::string_view text) { steps.emplace_back(text); });
  const std::string long_text(5000, 'x');
  OSAL_Printf("%s", long_text.c_str());
  ZEP_Log_printf("%s", long_text.c_str());
  // Here the long text is the format itself, which is replaced by a notice rather than cut to 2047
  // characters.
  ZEP_Log_printf(long_text.c_str());
  EXPECT_THAT(steps, testing::ElementsAre(testing::SizeIs(2047), testing::SizeIs(2047),
                                          testing::HasSubstr("format string is too long")));
}

TEST(HostServices, DescribeTheProgramAndItsMemory) {
  EXPECT_EQ(VOS_GetModuleDir(),
            std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/");
  EXPECT_EQ(OSAL_GetPhyMemBlock(1).value().size, 12U << 20);
  EXPECT_FALSE(OSAL_GetPhyMemBlock(2));
  // Takes the number right after the key, not the first in the text; a missing key gives no value.
  EXPECT_EQ(OSAL_GetKeyNumber("rack=1 slot=12", "slot="), 12);
  EXPECT_FALSE(OSAL_GetKeyNumber("rack=1", "slot="));
}

}  // namespace
}  // namespace yrn
