#include "os/kernel/tick_task.h"

#include <gmock/gmock.h>

#include <atomic>
#include <deque>
#include <string>

#include "os/config.h"
#include "os/dispatcher.h"
#include "os/global_section.h"
#include "os/system_time.h"
#include "os/tick_counters.h"
#include "os/ticks.h"
#include "os/timer_wheel.h"
#include "support/library/console.h"
#include "support/library/os_fixture.h"
#include "support/library/services.h"
#include "support/wait.h"

namespace yrn {
namespace {

using test::eventually;
using test::TestTask;
using testing::ElementsAre;
using testing::IsEmpty;

std::atomic<uint32_t> handler_runs{0};
std::vector<uint32_t> fired;  // the durations; guarded by the global section

class Ticks : public testing::Test {
 protected:
  void SetUp() override {
    const auto idle = [] {
      join_start_chain([] { return true; });
      sleep_unless_exiting(std::chrono::hours(1));
    };
    ASSERT_TRUE(test::start_services({{Service::kSock, "SOCK", idle, [] {}}}));
    tick_hooks.handled.set([](uint32_t) { ++handler_runs; });
    VOS_SetRelTimerHook([](RELTM_NODE_S& node) {
      const GlobalSection section;
      fired.push_back(node.duration_ms);
    });
  }

  void start_timer(uint32_t duration_ms) {
    const GlobalSection section;
    RELTM_NODE_S& node = nodes_.emplace_back();
    node.duration_ms = duration_ms;
    node.type = kPoolTimerType;
    TM_RelTimerInsert(node);
  }

  // The test is the tick source.
  static void count(uint32_t ticks) {
    static uint32_t elapsed = 0;
    elapsed = ticks;
    tick_hooks.elapsed_ticks.set([] { return elapsed; });
    TIMER_TickStep();
  }

  static std::vector<uint32_t> take_fired() {
    const GlobalSection section;
    return std::exchange(fired, {});
  }

  static std::vector<uint32_t> fired_within(uint32_t ticks) {
    const uint32_t runs = handler_runs;
    count(ticks);
    EXPECT_TRUE(eventually([&] { return handler_runs > runs; }));
    return take_fired();
  }

  std::deque<RELTM_NODE_S> nodes_;
};

TEST_F(Ticks, FireRelativeTimersAtTheirTickAlsoAcrossAJumpLongerThanTheWheel) {
  const TestTask task(TIMER_TickTask);
  task.wait_until_blocked();
  for (const uint32_t duration : {5001, 5000, 3000, 1025, 1024, 10}) start_timer(duration);
  EXPECT_THAT(fired_within(9), IsEmpty());
  EXPECT_THAT(fired_within(1), ElementsAre(10));
  EXPECT_THAT(fired_within(4990), ElementsAre(1024, 1025, 3000, 5000));
  EXPECT_THAT(fired_within(1), ElementsAre(5001));
}

TEST_F(Ticks, AreNotHandledByAThreadThatIsNoTask) {
  static std::atomic<uint32_t> reported{0};
  error_report_hook().set([](uint32_t module, uint16_t code) {
    if (module == 0x20000900) reported = code;
  });
  TIMER_TickTask();
  EXPECT_EQ(reported, 0x8102U);
}

TEST_F(Ticks, FollowTheClockUntilTheExit) {
  TestTask task(TIMER_TickTask);
  TestTask source(TIMER_TickSourceTask);
  start_timer(20);
  EXPECT_TRUE(eventually([] { return !take_fired().empty(); }));
  EXPECT_GE(VOS_GetUpSeconds(), 20U);
  EXPECT_EQ(VOS_EnvExit(), VOS_OK);
}

TEST_F(Ticks, CanWakeTheTaskThroughTheIdleLoop) {
  vos_config().direct_events = false;
  const TestTask task(TIMER_TickTask);
  task.wait_until_blocked();
  const TestTask idle_loop(VOS_IdleLoop);
  start_timer(1);
  EXPECT_THAT(fired_within(1), ElementsAre(1));

  static std::atomic<bool> pass_ended{false};
  vos_hooks().idle.set([] { pass_ended = true; });
  EXPECT_EQ(TIMER_CountDown(), 0U);
  EXPECT_TRUE(eventually([] { return pass_ended.load(); }));
}

TEST_F(Ticks, CarryEveryWholeSecondAndPrintTheDateOnRequest) {
  count(995);
  count(2010);
  EXPECT_EQ(tick_counters.counted_in_second, 5U);
  EXPECT_EQ(tick_counters.millisecond_base, 3000U);
  EXPECT_EQ(VOS_GetUpTimeSecs(), 3U);
  TIMER_TickHandler();

  VOS_SetDatePrint(1);
  const std::string date = "\r\n date:2000, 4, 1,   week: 6,  time:23:55:00";
  for (int second = 1; second <= 20; ++second) {
    count(1000);
    EXPECT_EQ(test::printed_by(TIMER_TickHandler), second % 10 == 0 ? date : "") << second;
  }
}

TEST_F(Ticks, CallTheirHooksInOrderAndUnderTheRightLock) {
  static std::string calls;
  static constexpr auto note = [](const std::string& hook) {
    calls += global_section_depth() != 0 ? "[" + hook + "]" : hook;
  };
  tick_hooks.before_count.set([] { note("before"); });
  tick_hooks.after_count[1].set([] { note("after"); });
  tick_hooks.first_stage.set([] { note("first"); });
  tick_hooks.tick.set([] { note("tick"); });
  tick_hooks.further_timers[1].set([](uint32_t ticks) { note(std::to_string(ticks)); });
  tick_hooks.each_second.set([] { note("second"); });
  tick_hooks.last_stage.set([] { return 7U; });

  count(0);
  EXPECT_EQ(std::exchange(calls, ""), "[before]");
  count(600);
  EXPECT_EQ(TIMER_TickHandler(), 7U);
  EXPECT_EQ(std::exchange(calls, ""), "[before][after][first]tick[600]");
  count(400);
  TIMER_TickHandler();
  EXPECT_EQ(calls, "[before][after][first]tick[400][second]");
}

}  // namespace
}  // namespace yrn
