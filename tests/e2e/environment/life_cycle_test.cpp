#include <gmock/gmock.h>
#include <yrn/yrnapi.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace yrn {
namespace {

TEST(LifeCycle, RunsOnceAndLeavesNoThreadDescriptorOrFile) {
  const test::TempDir directory;
  std::filesystem::current_path(directory.path());
  std::thread([] {}).join();  // a sanitizer starts a thread of its own with the first
  const size_t threads = test::count_threads();
  const size_t descriptors = test::count_open_descriptors();
  EXPECT_STREQ(YRN_API_GetVersion(), "2.2.1070.1");
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);

  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  EXPECT_EQ(YRN_API_InitEnv(), 0U);
  EXPECT_GT(test::count_threads(), threads);

  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_TRUE(test::eventually([&] { return test::count_threads() <= threads; }));
  EXPECT_EQ(test::count_open_descriptors(), descriptors);
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_EQ(YRN_API_InitEnv(), 1U);
  YRN_API_SetWorkingDir("/");
  YRN_API_SetNetState(1);
}

TEST(LifeCycle, ThreadsThatRaceToStartAndCleanDoEachOnce) {
  std::atomic<int> started{0};
  std::vector<std::jthread> racers(8);
  for (auto& racer : racers) racer = std::jthread([&] { started += YRN_API_InitEnv() == 0; });
  for (auto& racer : racers) racer.join();
  EXPECT_GE(started, 1);
  for (auto& racer : racers) racer = std::jthread([] { EXPECT_EQ(YRN_API_CleanEnv(), 0U); });
}

TEST(LifeCycle, AProcessMayEndWithoutCleaningUp) {
  EXPECT_EXIT(std::exit(static_cast<int>(YRN_API_InitEnv())), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace yrn
