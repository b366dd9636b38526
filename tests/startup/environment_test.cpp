#include <gmock/gmock.h>
#include <yrn/environment.h>
#include <yrn/log.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "build_settings.h"
#include "console/plane/exchange.h"
#include "log/log.h"
#include "net/sock_task.h"
#include "os/debug_log.h"
#include "os/host_services.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "os/kernel/sdk_state.h"
#include "os/kernel/service_tasks.h"
#include "os/memory/checker.h"
#include "os/memory/level.h"
#include "os/memory/pool_ptr.h"
#include "os/memory/pool_scan.h"
#include "support/temp_dir.h"
#include "tunnel/link/ca_table.h"

namespace yrn {
namespace {

TEST(Environment, StartsTheServiceTasksInTheirOrderAndEndsThemAll) {
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  EXPECT_NE(sdk_state().start_time, 0U);
  std::vector<std::string> names;
  for (TaskId task = ZEP_GetFirstStartupTask(); task != 0; task = ZEP_GetNextExitTask(task)) {
    names.emplace_back(VOS_GetTaskName(task));
  }
  EXPECT_THAT(names, testing::ElementsAre("INFO", "SOCK", "CSWM", "CMTM", "VSOC", "DIAG", "WLOG"));

  PoolBlock held_by_the_application(kMemPlatform, 100);
  ASSERT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_EQ(live_task_count(), 0U);
  for (QueueId queue = 1; queue <= kMaxQueues; ++queue) {
    EXPECT_FALSE(VOS_Que_CheckIDValid(queue)) << "an exit function left queue " << queue;
  }
  EXPECT_FALSE(PoolBlock(kMemPlatform, 100));
}

uint32_t answer_at_once(CfgMsg* request, CfgMsg*& reply) {
  const uint32_t result = CFG_CreateReplyMsg(request, reply);
  CFG_FreeMsg(request);
  return result;
}

TEST(Environment, StartsTheConfigurationPlaneAndLetsTheSockTaskReadItsMessages) {
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  ASSERT_EQ(CFG_RegModule(0x3910000, 0, 0, 0, answer_at_once), 0U);
  CfgMsg* request = nullptr;
  ASSERT_EQ(CFG_CreateMsg(0x1500000, 0, request), 0U);
  ASSERT_EQ(CFG_AddMsgPara(request, 0, 0x3910101, kCfgParaU32, 1, 4), 0U);
  CfgMsg* reply = nullptr;
  uint32_t error_index = 0;
  EXPECT_EQ(CFG_SendMsg(request, 0, reply, error_index), 0U);
  CFG_FreeMsg(reply);
  EXPECT_EQ(CFG_UnregModule(0x3910000), 0U);
  EXPECT_EQ(g_sock_config_calls.check.get(), &CFG_CheckMsg);
  EXPECT_EQ(g_sock_config_calls.last_oid.get(), &CFG_GetLastParaOID);
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

TEST(Environment, OptionsAreCheckedBeforeAnythingChanges) {
  constexpr uint32_t kBoth = YRN_ENV_MEMORY_SIZE | YRN_ENV_HANDSHAKE_TIMEOUT;
  EXPECT_EQ(YRN_API_InitEnvEx(kBoth, nullptr), 1U);
  for (const int32_t megabytes : {2, 41, -12}) {
    EXPECT_EQ(YRN_API_InitEnvEx(kBoth, std::array{megabytes, 99}.data()), 1U);
  }
  EXPECT_EQ(sdk_state().environment, EnvironmentState::kNone);

  ASSERT_EQ(YRN_API_InitEnvEx(kBoth, std::array{3, 10}.data()), 0U);
  EXPECT_LE(VOS_MemTotalSize(), 3U << 20);
  EXPECT_EQ(sdk_state().handshake_timeout_s, 20);
  EXPECT_EQ(YRN_API_InitEnvEx(kBoth, std::array{40, 30}.data()), 0U);
  EXPECT_EQ(sdk_state().handshake_timeout_s, 30);
  EXPECT_EQ(memory_size_megabytes(), 3U) << "the statistics count from this";
  EXPECT_EQ(YRN_API_InitEnvEx(0, nullptr), 0U);
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

// A login that came first would have them refused, for the rest of the process.
TEST(Environment, IsReadyForOtherThreadsOnlyOnceItHasItsCas) {
  static std::optional<bool> ready_before_loading;
  Diagnose_SetLogCallback([](const char* line, uint32_t, uint32_t) {
    if (std::strstr(line, "Already set to check CA!")) ready_before_loading = environment_ready();
  });
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  EXPECT_EQ(ready_before_loading, false);
  EXPECT_EQ(ca_table_size(), build_settings::kCaCertificates.size());
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

TEST(Environment, WhatTheMemoryCheckerFindsReachesTheLogFile) {
  const test::TempDir logs;
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  ASSERT_EQ(YRN_API_SetLogParam(logs.path().c_str(), YRN_LOG_NOTICE), 0U);
  {
    const PoolLock lock;
    VOS_MemErrRecStore({DamagedPart::kGroupHead});
  }
  report_memory_damage();
  ASSERT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_THAT(test::read_file(logs / "a_quor_ic_log.txt"),
              testing::HasSubstr("Memory type : PAGE GROUP HEAD"));
}

void wait_for_exit() { wait_for_any_event(kEventExit); }

void take_task_name(const char* name) {
  TaskId task = 0;
  VOS_CreateTask(name, task, without_arguments<wait_for_exit>, 96);
}

void take_queue_name(const char* name) {
  QueueId queue = 0;
  VOS_Que_Create(name, 1, kQueNonBlocking, queue);
}

void refuse_memory() {
  memory_hooks.refuse.set([](uint32_t, size_t) { return true; });
}

// Put up during the pause of the start-up, as soon as the task ZEPR exists.
struct Obstacle {
  const char* name;
  void (*put_up)();
};

class FailedStart : public testing::TestWithParam<Obstacle> {};

TEST_P(FailedStart, Gives1AndIsFinal) {
  debug_log_sink().set([](std::string_view text) {
    if (text.find("task:[ZEPR]") != std::string_view::npos) GetParam().put_up();
  });
  EXPECT_EQ(YRN_API_InitEnv(), 1U);
  EXPECT_EQ(sdk_state().environment, EnvironmentState::kFailed);
  EXPECT_EQ(YRN_API_InitEnv(), 1U);
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Environment, FailedStart,
                         testing::Values(Obstacle{"NoZepiTask", [] { take_task_name("ZEPI"); }},
                                         Obstacle{"NoSockTask", [] { take_task_name("SOCK"); }},
                                         Obstacle{"NoTimerQueue", [] { take_queue_name("SKTM"); }},
                                         Obstacle{"NoInterface", refuse_memory}),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace yrn
