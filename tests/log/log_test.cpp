/*
 * Follows log text along its two roads: to a callback, or as items through the INFO task's queue
 * into buffers and then files. LogFiles starts the task and marks the environment ready, and
 * log_to_files opens the road to the files. Since the task works on its own, the tests wait by
 * polling file content or counters, or end it with VOS_EnvExit, which writes what is still
 * buffered.
 */
#include "log/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "log/info_center.h"
#include "log/info_task.h"
#include "os/kernel/sdk_state.h"
#include "os/memory/allocate.h"
#include "os/memory/level.h"
#include "support/library/log_lines.h"
#include "support/library/services.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace yrn {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;

constexpr size_t kMegabyte = 0x100000;
constexpr const char* kLog = "a_quor_ic_log.txt";
constexpr const char* kOldLog = "b_quor_ic_log.txt";
constexpr const char* kDebugLog = "debug_quor_ic_log.txt";

constexpr uint32_t kPlainText = sdk_log_id(LogModule::kZanto, LogLevel::kNotice);
constexpr uint32_t kDebugText = sdk_log_id(LogModule::kZanto, LogLevel::kDebug);
// Splits into module 0x77770000, kind 1 and number 5, the values that the console note in the
// stall test shows.
constexpr uint32_t kUnknownModule = 0x77771005;

bool start_info_task() {
  return test::start_services({{Service::kInfo, "INFO", IC_TaskEntry, IC_TaskExit}});
}

TEST(SdkLog, CallbackGetsWholeLinesUpToTheLevel) {
  // Static, because the callback is a plain function pointer and its lambda can capture nothing.
  static std::vector<std::pair<std::string, uint32_t>> lines;
  Diagnose_SetLogCallback([](const char* text, uint32_t length, uint32_t level) {
    EXPECT_EQ(std::strlen(text), length);
    lines.emplace_back(text, level);
  });
  CMTM_ERR("before the level is set");
  Diagnose_InitLog();
  // A disabled level must not evaluate its arguments, so the counter stays 0.
  int evaluated = 0;
  CMTM_DEBUG("%d", ++evaluated);
  // Neither a level of 0 nor a null text yields a line; the two calls after them yield the two
  // lines expected.
  WriteLog(kPlainText, LogLevel{0}, "", 1, "no level");
  WriteLogEx(nullptr);
  WriteLog(kPlainText, LogLevel::kWarn, "", 71, "%s %d", "answer", 42);
  WriteErrLog(std::string(2000, 'x').c_str());

  EXPECT_EQ(evaluated, 0);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_THAT(lines[0].first, MatchesRegex("UE-SeC 2[0-9]{3}-[1-9][0-9]?-[1-9][0-9]? [0-9:]{5,8} "
                                           "Level.WARN. magic.71.:answer 42\n"));
  EXPECT_EQ(lines[0].second, 2);
  // The 2000 characters are cut so that the line, with its newline, has 895.
  EXPECT_EQ(lines[1].first.size(), 895);
  EXPECT_TRUE(lines[1].first.ends_with("x\n"));
}

// Refuses just the requests of exactly one megabyte, so the rest of the start-up gets its memory
// and the failure comes from that one.
TEST(InfoTask, StartUpFailsWithoutMemoryForTheBuffers) {
  memory_hooks.refuse.set([](uint32_t, size_t size) { return size == kMegabyte; });
  EXPECT_FALSE(start_info_task());
}

class LogFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_info_task());
    Diagnose_InitLog();
    // YRN_API_SetLogParam refuses to work in a cleaned environment, so the state has to be set
    // before log_to_files.
    sdk_state().environment = EnvironmentState::kReady;
  }

  void log_to_files(uint32_t level = 4) { ASSERT_EQ(YRN_API_SetLogParam(logs_.c_str(), level), 0); }
  std::string path(const char* name) const { return logs_ + "/" + name; }
  std::string content(const char* name) const { return test::read_file(path(name)); }

  // The flush is asked for once and carried out by the INFO task, hence the polling. The log file
  // is written before the debug file, so after waiting for the debug file a test may read the log
  // file directly.
  void expect_after_flush(const char* name, const std::string& text) const {
    IC_RequestLogFlush();
    EXPECT_TRUE(test::eventually([&] { return content(name) == text; })) << name;
  }

  // Waits until the task has received everything sent, so long loops of sends never fill the
  // queue.
  static void send_and_wait(uint32_t id, const std::string& text) {
    ASSERT_EQ(WriteLogToIC(id, text), 0);
    while (info_counts().received != info_counts().sent) std::this_thread::yield();
  }

  test::TempDir dir_;
  // Depends on dir_, which therefore has to be declared first. Neither directory level exists
  // until the log path is set.
  std::string logs_ = dir_ / "new/nested";
};

TEST_F(LogFiles, LevelChoosesTheRoadAndIdChoosesTheFile) {
  CMTM_ERR("nowhere");
  EXPECT_EQ(info_counts().sent, 0);
  log_to_files();
  CSWM_NOTICE("notice");
  VSOCK_DEBUG("debug");
  // The id belongs to the plain log and the level to debugging: the line lands in the plain log,
  // so the id decides.
  LOG_WITH_ID(kPlainText, LogLevel::kDebug, "debug under another id");
  test::collect_log_lines();
  // With lines being collected, the error goes to the callback and not to a file, while the debug
  // line still goes to the debug file.
  g_ulSdkLogLevel = 4;
  DIAG_ERR("for the callback");
  DIAG_DEBUG("never for the callback");

  EXPECT_EQ(VOS_EnvExit(), 0);
  EXPECT_THAT(test::take_log_messages(), ElementsAre("for the callback"));
  EXPECT_THAT(content(kLog), MatchesRegex("[^\n]*:notice\n[^\n]*:debug under another id\n"));
  EXPECT_THAT(content(kDebugLog), MatchesRegex("[^\n]*:debug\n[^\n]*:never for the callback\n"));
  using std::filesystem::perms;
  for (const char* name : {kLog, kDebugLog}) {
    // Masking out the owner's bits leaves those of group and others, which have to be empty.
    const perms others = std::filesystem::status(path(name)).permissions() & ~perms::owner_all;
    EXPECT_EQ(others, perms::none) << name;
  }
}

TEST_F(LogFiles, BadSettingsChangeNothing) {
  test::collect_log_lines();
  test::write_file(dir_ / "file", "");
  // With the separator this path has 127 characters, the longest accepted; one more is refused
  // below.
  const std::string longest = dir_ / std::string(126 - dir_.path().size(), 'd');
  EXPECT_EQ(YRN_API_SetLogParam(longest.c_str(), 3), 0);
  EXPECT_EQ(YRN_API_SetLogParam(longest.c_str(), 3), 0);
  EXPECT_EQ(YRN_API_SetLogParam(logs_.c_str(), 5), 1);
  EXPECT_EQ(YRN_API_SetLogParam((longest + "d").c_str(), 1), 1);
  EXPECT_EQ(YRN_API_SetLogParam((dir_ / "file").c_str(), 1), 1);
  // This refusal is silent: the four messages expected come from the earlier calls.
  sdk_state().environment = EnvironmentState::kCleaned;
  EXPECT_EQ(YRN_API_SetLogParam(logs_.c_str(), 1), 1);
  EXPECT_THAT(test::take_log_messages(),
              ElementsAre("The path is already existed.", "Log level is illegal!",
                          "Log path is illegal!", "Fail to create log directory."));
  EXPECT_EQ(g_ulSdkLogLevel, 3);
  EXPECT_EQ(IC_GetOutputLogPath(), longest);
}

// The limit is tested before a write, not after it. The log file has one byte less than a
// megabyte, so "1" still goes in and fills it. The next write then moves it over the old file and
// starts anew with "3". The debug file does the same at two megabytes, but simply starts over.
TEST_F(LogFiles, FullOnesRotateBeforeTheNextWrite) {
  log_to_files();
  const std::string almost(kMegabyte - 1, 'a');
  test::write_file(path(kLog), almost);
  test::write_file(path(kOldLog), "oldest");
  test::write_file(path(kDebugLog), almost + almost + "a");
  WriteLogToIC(kPlainText, "1");
  WriteLogToIC(kDebugText, "2");
  expect_after_flush(kDebugLog, almost + almost + "a2");
  EXPECT_EQ(content(kOldLog), "oldest");

  WriteLogToIC(kPlainText, "3");
  WriteLogToIC(kDebugText, "4");
  expect_after_flush(kDebugLog, "4");
  EXPECT_EQ(content(kLog), "3");
  EXPECT_TRUE(content(kOldLog) == almost + "1");
}

TEST_F(LogFiles, FullLogBufferIsWrittenAndFullDebugBufferLosesText) {
  log_to_files();
  // The directory disappears after it was set, so writing has to create it again.
  std::filesystem::remove_all(dir_ / "new");
  const std::string kilobyte(1024, 'k');
  for (int i = 0; i < 40; ++i) send_and_wait(kPlainText, kilobyte);
  for (int i = 0; i < 1100; ++i) send_and_wait(kDebugText, kilobyte);
  EXPECT_EQ(content(kLog).size(), 31 * 1024);
  EXPECT_FALSE(std::filesystem::exists(path(kDebugLog)));

  EXPECT_EQ(VOS_EnvExit(), 0);
  EXPECT_EQ(content(kLog).size(), 40 * 1024);
  // Of 1100 kilobyte lines the debug buffer keeps 1023. The other 77 are lost, because a full
  // debug buffer is not written out.
  EXPECT_EQ(content(kDebugLog).size(), 1023 * 1024);
}

TEST_F(LogFiles, TextThatCouldNotBeWrittenIsKeptForTheNextFlush) {
  log_to_files();
  // A directory under the log file's name makes opening it fail, while the debug file beside it
  // can still be written.
  std::filesystem::create_directory(path(kLog));
  WriteLogToIC(kPlainText, "kept");
  WriteLogToIC(kDebugText, "written");
  expect_after_flush(kDebugLog, "written");
  std::filesystem::remove(path(kLog));
  expect_after_flush(kLog, "kept");
}

TEST_F(LogFiles, TrapsAndDebugItemsAreAllProcessedAndUndescribedOnesDropped) {
  static constexpr InfoDesc kTrap[] = {{0x00502000, 5, "T", "<[IPADDR]:[USHORT]>", ""}};
  IC_RegInfoDesc("IFNET", kTrap);
  log_to_files();
  std::string expected;
  for (uint32_t port = 0; port < 100; ++port) {
    EXPECT_EQ(send_info(0x00502000, {{InfoType::kIpAddr, 1}, {InfoType::kUshort, port}}), 0);
    expected += "<0.0.0.1:" + std::to_string(port) + ">";
  }
  EXPECT_EQ(send_info(0x00502001, {}), 0);  // no such row
  EXPECT_EQ(send_info(0x00503000, {}), 0);  // no such table
  EXPECT_EQ(send_info(0x00504000, {}), 1);  // no such kind
  // The three odd items count as dropped, including the one that send_info refused outright.
  ASSERT_TRUE(test::eventually([] { return info_counts().dropped == 3; }));
  expect_after_flush(kLog, expected);
  // The counters stand for logs, traps and debug items. The 100 described traps and the one
  // without a row make 101; the item of an unknown kind reaches no counter.
  EXPECT_EQ(IC_FindModule(0x00500000).value().processed, (std::array<uint32_t, 3>{0, 101, 1}));
}

TEST_F(LogFiles, StalledTaskCostsOnlyWhatExceedsItsQueue) {
  // Static, so that the hook's lambda can reach it without a capture.
  static std::atomic<bool> stalled = false;
  console_line.set([](const char* note) {
    EXPECT_THAT(note, HasSubstr("ModuNo  = 0x77770000, InfoType = 1, InfoNo = 5"));
    EXPECT_EQ(WriteLogToIC(kPlainText, "from the task itself"), 0);
    stalled = true;
    EXPECT_TRUE(test::eventually([] { return !stalled; }));
  });
  log_to_files();
  // Taken before the unknown item is sent, so the final comparison shows that queued, refused and
  // dropped items have all given back their blocks.
  const uint32_t blocks = pool_blocks_in_use();
  send_info(kUnknownModule, {});
  ASSERT_TRUE(test::eventually([] { return stalled.load(); }));
  // While the task is held in the hook nothing leaves the queue: 1014 lines fit and the last is
  // refused.
  for (int i = 0; i < 1015; ++i) EXPECT_EQ(WriteLogToIC(kPlainText, "x"), i < 1014 ? 0 : 1);
  stalled = false;

  expect_after_flush(kLog, std::string(1014, 'x'));
  EXPECT_EQ(info_counts().logs_dropped, 1);
  // Three are lost: the item of the unknown module, the line that the task wrote itself, which is
  // accepted but missing from the file, and the refused one.
  EXPECT_EQ(info_counts().dropped, 3);
  EXPECT_EQ(pool_blocks_in_use(), blocks);
}

TEST_F(LogFiles, EveryAcceptedLineReachesTheDiskThoughThreadsLogThroughTheExit) {
  log_to_files();
  std::atomic<size_t> accepted = 0;
  std::vector<std::jthread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&](const std::stop_token& stop) {
      // Each line is one byte and the threads stop near half a megabyte, so the file stays below
      // its rotation limit and its size equals the number of accepted lines.
      while (!stop.stop_requested() && accepted < kMegabyte / 2) {
        if (WriteLogToIC(kPlainText, "x") == 0) ++accepted;
        IC_SetOutputLogPath(logs_.c_str());
      }
    });
  }
  ASSERT_TRUE(test::eventually([&] { return accepted > 3000; }));
  // The exit runs while the threads still log. A line counts if its call returned 0, even during
  // the exit, and clearing the vector stops and joins the threads before the comparison.
  EXPECT_EQ(VOS_EnvExit(), 0);
  threads.clear();
  EXPECT_EQ(content(kLog).size(), accepted);
}

}  // namespace
}  // namespace yrn
