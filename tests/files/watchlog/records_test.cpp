#include "files/watchlog/records.h"

#include <gmock/gmock.h>

#include <chrono>
#include <regex>

#include "files/watchlog/log_files.h"
#include "host/parker.h"
#include "watch_log_fixture.h"

namespace yrn {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::SizeIs;

class WatchRecords : public test::WatchLogTest {
 protected:
  // "<operation> <name> <size>" for each record.
  std::vector<std::string> recorded() const {
    const std::regex record("<dict>.*?<value>(.)<.*?<value>(.*?)<.*?<value>(.*?)<.*</dict>\n");
    std::vector<std::string> found;
    for (const std::string& file : log_files()) {
      for (std::sregex_iterator it(file.begin(), file.end(), record), end; it != end; ++it) {
        found.push_back(it->format("$1 $2 $3"));
      }
    }
    return found;
  }

  static uint32_t note(const std::string& path,
                       WatchOperation operation = WatchOperation::kOpened) {
    return WatchLog_Api_WriteLog(operation, path.c_str(), 0);
  }
};

TEST_F(WatchRecords, FollowAFileThroughItsLifeAndAreStoredEnciphered) {
  ASSERT_TRUE(test::store_file(secure("a.txt"), std::string(100, 'x'), "wn"));
  EXPECT_EQ(yrn_fclose(yrn_fopen(secure("a.txt").c_str(), "r")), 0);
  EXPECT_EQ(yrn_rename(secure("a.txt").c_str(), secure("b.txt").c_str()), 0);
  EXPECT_EQ(yrn_remove(secure("b.txt").c_str()), 0);
  EXPECT_EQ(yrn_mkdir(secure("tree").c_str()), 0);
  EXPECT_EQ(yrn_fclose(yrn_fopen(secure("tree/c.txt").c_str(), "w")), 0);
  EXPECT_EQ(yrn_rmdir(secure("tree").c_str()), 0);
  EXPECT_THAT(recorded(), ElementsAre("2 a.txt 100", "4 b.txt 100", "3 b.txt 200", "1 c.txt 0",
                                      testing::StartsWith("3 c.txt ")));

  const std::filesystem::path file = *std::filesystem::directory_iterator(folder);
  EXPECT_THAT(file.filename().string(), testing::MatchesRegex("[0-9]{8}_[0-9]{6}\\.log"));
  EXPECT_THAT(test::read_file(file), testing::Not(HasSubstr("dict")));
}

TEST_F(WatchRecords, NoNameCanForgeOrBreakOne) {
  EXPECT_THAT(WatchLog_GenerateLogContent(WatchOperation::kCreated, "x>\n<dict>&", 0),
              HasSubstr("<value>x&gt;&#10;&lt;dict&gt;&amp;</value>"));

  // Wherever the cut falls.
  std::string process;
  for (int letter = 0; letter < 1000; ++letter) process += "é";
  for (size_t lead = 0; lead < 5; ++lead) {
    ASSERT_EQ(YRN_API_SetProcessName((std::string(lead, 'p') + process).c_str()), 0U);
    const std::string name = std::string(lead, 'n') + std::string(500, '&');
    const std::string record = WatchLog_GenerateLogContent(WatchOperation::kCreated, name, 0);
    EXPECT_THAT(record, SizeIs(testing::AllOf(testing::Gt(1000U), testing::Le(1023U))));
    EXPECT_THAT(record, HasSubstr("&amp;</value><key>fileSize"));
    EXPECT_THAT(record, HasSubstr("é</value> <key>deviceID"));
    EXPECT_THAT(record, EndsWith("</value></dict>\n"));
  }
}

TEST_F(WatchRecords, RepeatsAndExcludedPathsAreDropped) {
  ASSERT_EQ(YRN_API_AddExcludePath("/data/app"), 0U);
  for (const char* path : {"/data/app", "/data/app/1", "/data/app-old/2", "/data/apps/3",
                           "/12345678/data/app/4", "5", "5"}) {
    EXPECT_EQ(note(path), 0U);
  }
  note("5", WatchOperation::kDeleted);
  advance_monotonic_clock(std::chrono::seconds(3));
  note("5", WatchOperation::kDeleted);

  ASSERT_EQ(YRN_API_AddExcludePath(secure("private").c_str()), 0U);
  ASSERT_TRUE(test::store_file(secure("private"), "x", "wn"));
  EXPECT_EQ(yrn_remove(secure("private").c_str()), 0);
  EXPECT_THAT(recorded(), ElementsAre("2 3 0", "2 4 0", "2 5 0", "3 5 0", "3 5 0"));
}

TEST_F(WatchRecords, SwitchingOffForgetsTheExclusionsButThatOfTheLogItself) {
  ASSERT_EQ(YRN_API_AddExcludePath("/data"), 0U);
  ASSERT_EQ(YRN_API_SetWatchLogState(0), 0U);
  EXPECT_EQ(YRN_API_SetWatchLogState(2), 1U);
  EXPECT_EQ(note("/while-off"), 0U);
  EXPECT_EQ(WatchLog_Api_WriteLog(WatchOperation::kOpened, nullptr, 0), 1U);
  EXPECT_FALSE(std::filesystem::exists(scratch / "logs"));

  ASSERT_EQ(YRN_API_SetWatchLogState(1), 0U);
  note("/data/1");
  note(folder + "/old.log");
  EXPECT_THAT(recorded(), ElementsAre("2 1 0"));
}

TEST_F(WatchRecords, AFullFileIsFollowedByAnotherEvenWithinASecond) {
  for (const size_t size : {511'998, 1, 1, 511'999, 1}) {
    ASSERT_TRUE(WatchLog_WritLog(std::string(size, 'x')));
  }
  std::vector<size_t> sizes;
  for (const std::string& file : log_files()) sizes.push_back(file.size());
  EXPECT_THAT(sizes, ElementsAre(511'999, 1, 511'999, 1));
}

TEST_F(WatchRecords, ARecordThatCannotBeStoredIsReportedAndCostsNoOther) {
  limit_device(8 << 10, folder);
  size_t stored = 0;
  while (stored < 100 && note(std::to_string(stored)) == 0) ++stored;
  EXPECT_THAT(stored, testing::AllOf(testing::Gt(0U), testing::Lt(100U)));
  EXPECT_THAT(recorded(), SizeIs(stored));
}

}  // namespace
}  // namespace yrn
