#include "os/kernel/service_tasks.h"

#include <gmock/gmock.h>

#include <mutex>
#include <string>
#include <vector>

#include "host/immortal.h"
#include "os/kernel/events.h"
#include "support/library/services.h"

namespace yrn {
namespace {

using testing::ElementsAre;

class Journal {
 public:
  void add(const std::string& step) {
    const std::lock_guard lock(mutex_);
    steps_.push_back(step);
  }
  std::vector<std::string> take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(steps_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> steps_;
};

Immortal<Journal> journal;

void note(const char* step) { journal->add(std::string(VOS_GetCurrentTaskName()) + step); }

template <bool kInitSucceeds = true, uint32_t kLingerMs = 0>
void serve() {
  join_start_chain([] {
    VOS_T_Delay(kLingerMs);
    note(" init");
    return kInitSucceeds;
  });
  wait_for_any_event(kEventExit);
  VOS_T_Delay(kLingerMs);
  journal->add("left");
}

void finish() { note(" exit"); }

TEST(ServiceTasks, InitsRunInOrderAndNoExitFunctionRunsWhileATaskStillWorks) {
  ASSERT_TRUE(test::start_services({{Service::kInfo, "INFO", serve<true, 20>, finish},
                                    {Service::kVsock, "VSOCK", serve<>, finish},
                                    {Service::kWlog, "WLOG", serve<true, 50>, finish}}));
  EXPECT_THAT(journal->take(), ElementsAre("INFO init", "VSOC init", "WLOG init"));
  EXPECT_EQ(ZEP_GetNextExitTask(service_task_id(Service::kInfo)), VOS_GetTaskID("VSOC"));
  EXPECT_EQ(ZEP_GetNextExitTask(service_task_id(Service::kWlog)), 0U);
  EXPECT_EQ(service_task_id(Service::kSock), 0U);

  EXPECT_EQ(VOS_EnvExit(), 0U);
  EXPECT_THAT(journal->take(),
              ElementsAre("left", "left", "left", "INFO exit", "VSOC exit", "WLOG exit"));
}

TEST(ServiceTasks, AFailedInitFailsTheStartButPassesTheTurnOn) {
  EXPECT_FALSE(test::start_services(
      {{Service::kInfo, "INFO", serve<false>, finish}, {Service::kSock, "SOCK", serve<>, finish}}));
  EXPECT_THAT(journal->take(), ElementsAre("INFO init", "SOCK init"));
  EXPECT_EQ(VOS_EnvExit(), 0U);
}

TEST(ServiceTasks, AVitalTaskEndsTheProcessOnlyWhenItIsTheFirstToFail) {
  const auto fail = [] { join_start_chain([] { return false; }, OnFailure::kEndProcess); };
  const ServiceTask vital{Service::kCmtm, "CMTM", fail, finish};
  EXPECT_EXIT((void)test::start_services({vital}), testing::ExitedWithCode(0xEE), "");
  EXPECT_FALSE(test::start_services({{Service::kSock, "SOCK", serve<false>, finish}, vital}));
  EXPECT_EQ(VOS_EnvExit(), 0U);
}

TEST(ServiceTasks, ATaskThatCannotBeCreatedFailsTheStartAndIsLeftOutOfTheChains) {
  EXPECT_FALSE(test::start_services(
      {{Service::kInfo, "ROOT", serve<>, finish}, {Service::kSock, "SOCK", serve<>, finish}}));
  EXPECT_EQ(VOS_EnvExit(), 0U);
  EXPECT_THAT(journal->take(), ElementsAre("SOCK init", "left", "SOCK exit"));
}

}  // namespace
}  // namespace yrn
