#include <gmock/gmock.h>
#include <yrn/yrnapi.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/client/held_descriptors.h"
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
  const test::HeldDescriptors descriptors;
  EXPECT_STREQ(YRN_API_GetVersion(), "2.2.1070.1");
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);

  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  EXPECT_EQ(YRN_API_InitEnv(), 0U);
  EXPECT_GT(test::count_threads(), threads);

  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_TRUE(test::eventually([&] { return test::count_threads() <= threads; }));
  EXPECT_TRUE(descriptors.given_back());
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_EQ(YRN_API_InitEnv(), 1U);

  // These work at any time, and leave the process as it was.
  YRN_API_SetWorkingDir("/");
  YRN_API_SetNetState(1);
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), directory.path()));
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
  EXPECT_LE(test::count_threads(), threads);
  EXPECT_TRUE(descriptors.given_back());
}

// The names of the library's task threads, each of which runs a task of its own.
std::multiset<std::string> task_threads() {
  std::multiset<std::string> names;
  for (const auto& thread : std::filesystem::directory_iterator("/proc/self/task")) {
    const std::string name = test::read_file(thread.path() / "comm");
    if (name.starts_with("yrn-")) names.insert(name);
  }
  return names;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(LifeCycle, ThreadsThatRaceToStartAndCleanDoEachOnce) {
  const test::TempDir directory;
  std::thread([] {}).join();
  const size_t threads = test::count_threads();
  constexpr int kRacers = 8;

  // A racer that is told no came while the environment was starting; any other finds it ready.
  std::atomic<int> refused{0};
  std::atomic<int> found_ready{0};
  {
    std::vector<std::jthread> racers(kRacers);
    for (auto& racer : racers) {
      racer = std::jthread([&] {
        if (YRN_API_InitEnv() != 0) {
          ++refused;
        } else if (YRN_API_KeepAliveTimeout() == 0) {
          ++found_ready;
        }
      });
    }
  }
  EXPECT_EQ(refused + found_ready, kRacers);
  EXPECT_GE(found_ready, 1);
  const std::multiset<std::string> names = task_threads();
  EXPECT_FALSE(names.empty());
  for (const std::string& name : names) EXPECT_EQ(names.count(name), 1U) << name;

  ASSERT_EQ(YRN_API_SetLogParam(directory.path().c_str(), YRN_LOG_NOTICE), 0U);
  {
    std::vector<std::jthread> racers(kRacers);
    for (auto& racer : racers) racer = std::jthread([] { EXPECT_EQ(YRN_API_CleanEnv(), 0U); });
  }
  EXPECT_EQ(count_of(test::read_file(directory / "a_quor_ic_log.txt"), "API clean environment !"),
            1U);
  EXPECT_TRUE(test::eventually([&] { return test::count_threads() <= threads; }));
  EXPECT_EQ(YRN_API_InitEnv(), 1U);
}

TEST(LifeCycle, AProcessMayEndWithoutCleaningUp) {
  EXPECT_EXIT(std::exit(static_cast<int>(YRN_API_InitEnv())), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace yrn
