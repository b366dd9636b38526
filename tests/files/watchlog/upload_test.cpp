#include "files/watchlog/upload.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

#include "files/watchlog/log_files.h"
#include "files/watchlog/records.h"
#include "host/parker.h"
#include "http/client/manager.h"
#include "os/kernel/service_tasks.h"
#include "support/library/os_fixture.h"
#include "tunnel/manager/context.h"
#include "tunnel/manager/register_info.h"
#include "watch_log_fixture.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

class WatchUpload : public test::WatchLogTest {
 protected:
  // Names the gateway as a login does, without a tunnel whose timers a moved clock would upset.
  WatchUpload() { EXPECT_EQ(CMTM_SetRegisterInfo(test::Client::login_info(8000)), 0U); }

  static void add_file(const std::string& content) { ASSERT_TRUE(store_log_file(content)); }
};

using WatchLogOfALogin = test::WatchLogTest;

TEST_F(WatchLogOfALogin, ReachesTheGatewayRecordForRecord) {
  const test::Gateway gateway;
  TunnelRegisterInfo info = test::Client::login_info(gateway.port());
  test::set_field(info.alt_device_id, "laptop-9");
  ASSERT_TRUE(client.log_in(info));
  ASSERT_EQ(go_online(), 0);
  EXPECT_EQ(yrn_fclose(yrn_fopen(secure("plan.txt").c_str(), "w")), 0);
  ASSERT_EQ(YRN_API_SetProcessName("editor"), 0U);
  EXPECT_EQ(WatchLog_Api_WriteLog(WatchOperation::kRenamed, "/a/big.bin", 4'000'000'000), 0U);

  ASSERT_TRUE(WatchLog_Upload());
  const auto record = [](const std::string& type, const std::string& name, const std::string& size,
                         const std::string& process) {
    return "<dict><key>operateType</key><value>" + type + "</value> <key>fileName</key><value>" +
           name + "</value><key>fileSize</key><value>" + size +
           "</value> <key>processName</key><value>" + process +
           "</value> <key>deviceID</key><value>laptop-9</value><key>userName</key><value>alice"
           "</value> <key>operateTime</key> <value>[0-9]{4}-[0-9]{2}-[0-9]{2} "
           "[0-9]{2}:[0-9]{2}:[0-9]{2}</value></dict>\n";
  };
  EXPECT_THAT(site.uploads(),
              ElementsAre(testing::MatchesRegex(record("1", "plan.txt", "0", "\\(null\\)") +
                                                record("4", "big.bin", "4000000000", "editor"))));
  const SessionId session = tunnel().session;
  EXPECT_EQ(site.requests().back(),
            "POST /mdm/" + std::to_string(static_cast<int32_t>(session.low)) + "/" +
                std::to_string(static_cast<int32_t>(session.high)) + "/Mdm/sdkwatchlog.html");

  EXPECT_THAT(log_files(), IsEmpty());
  EXPECT_FALSE(WatchLog_Upload());
  EXPECT_EQ(site.uploads().size(), 1U);
}

TEST_F(WatchLogOfALogin, NoLogAtAnyLevelHoldsTheSessionOfItsUrl) {
  const test::Gateway gateway;
  ASSERT_TRUE(client.log_in(test::Client::login_info(gateway.port())));
  const std::string log = debug_log_of([] {
    EXPECT_TRUE(WatchLog_WritLog("record"));
    EXPECT_TRUE(WatchLog_Upload());
  });
  EXPECT_THAT(log, testing::ContainsRegex("=====post url:https://[^/]+/mdm/"));
  EXPECT_THAT(log, testing::ContainsRegex("url is: https://[^/]+/mdm/"));
  EXPECT_THAT(log, testing::Not(testing::ContainsRegex("/mdm/[-0-9]")));
}

TEST_F(WatchUpload, BatchesHoldWholeFilesAndNoFileBlocksTheOthers) {
  add_file("under another key");
  ASSERT_EQ(YRN_API_SetSteadyKey("alice", "terminal-2"), 0);
  const std::string a(200'000, 'a');
  const std::string b(311'999, 'b');
  const std::string oversize(600'000, 'o');
  for (const std::string& content : {a, b, std::string("c"), oversize, a}) add_file(content);

  EXPECT_TRUE(WatchLog_Upload());
  EXPECT_TRUE(site.uploads() == (std::vector<std::string>{a + b, "c", oversize, a}));
  EXPECT_THAT(log_files(), ElementsAre("unreadable"));
}

TEST_F(WatchUpload, AFullBatchThatDoesNotShrinkIsSentAsItIs) {
  const std::string noise = test::to_text(test::pattern(kWatchLogLimit - 1));
  add_file(noise);
  EXPECT_TRUE(WatchLog_Upload());
  const std::filesystem::directory_iterator inbox(site.server().path("../inbox"));
  EXPECT_TRUE(test::read_file(inbox->path()) == noise);
}

TEST_F(WatchUpload, ARefusedBatchIsKeptAsOneFileAndGoesAgain) {
  add_file("a");
  ASSERT_TRUE(WatchLog_WritLog("b"));
  site.answer_uploads(std::string(test::kUploadAccepted) + "\n");
  EXPECT_FALSE(WatchLog_Upload());
  EXPECT_THAT(log_files(), ElementsAre("ab"));

  site.answer_uploads(test::kUploadAccepted);
  trust_another_ca();
  EXPECT_FALSE(WatchLog_Upload());
  EXPECT_THAT(test::take_log_messages(), Contains("WatchLog conn HTTP post error: 160"));

  set_gateway_ca_file(test::test_ca_file());
  EXPECT_TRUE(WatchLog_Upload());
  EXPECT_THAT(site.uploads(), ElementsAre("ab", "ab"));
  EXPECT_EQ(site.requests().back(), "POST /mdm/-1/-1/Mdm/sdkwatchlog.html");
  EXPECT_THAT(log_files(), IsEmpty());
}

TEST_F(WatchUpload, ARefusedBatchThatCannotBeKeptStaysInItsFiles) {
  limit_device(64 << 10, folder);
  const std::string content(20'000, 'a');
  add_file(content);
  add_file(content);
  site.answer_uploads("no");
  EXPECT_FALSE(WatchLog_Upload());
  EXPECT_TRUE(log_files() == std::vector(2, content));
}

TEST_F(WatchUpload, RecordsWrittenMeanwhileArriveExactlyOnce) {
  constexpr int kEach = 300;
  std::atomic<int> writing{2};
  const auto write = [&](const char* record) {
    for (int count = 0; count < kEach; ++count) EXPECT_TRUE(WatchLog_WritLog(record));
    --writing;
  };
  const std::jthread first(write, "1");
  const std::jthread second(write, "2");
  EXPECT_TRUE(test::eventually([&] {
    const bool last = writing == 0;
    WatchLog_Upload();
    return last;
  }));

  const std::vector<std::string> uploads = site.uploads();
  const std::string all = std::accumulate(uploads.begin(), uploads.end(), std::string());
  EXPECT_EQ(std::ranges::count(all, '1'), kEach);
  EXPECT_EQ(std::ranges::count(all, '2'), kEach);
}

TEST_F(WatchUpload, ARecordThatWaitsForItsKeyHoldsUpNoOtherAndIsNotSentHalfWritten) {
  ASSERT_EQ(go_online(), 0);
  // As in a notify function: the other thread cannot ask for its key until this one is done.
  std::unique_lock notifying(http_manager_mutex());
  std::jthread other([] { EXPECT_TRUE(WatchLog_WritLog("waiting")); });
  EXPECT_TRUE(test::eventually(
      [&] { return std::filesystem::exists(folder) && !std::filesystem::is_empty(folder); }));

  EXPECT_TRUE(WatchLog_WritLog("passing"));
  EXPECT_TRUE(WatchLog_Upload());
  notifying.unlock();
  other.join();
  EXPECT_TRUE(WatchLog_Upload());
  EXPECT_THAT(site.uploads(), ElementsAre("passing", "waiting"));
}

TEST_F(WatchUpload, CleaningUpEndsAnUploadThatGetsNoAnswerAndKeepsItsRecords) {
  const test::Fd silent = test::listen_tcp(9443);
  TunnelRegisterInfo info = test::Client::login_info(8000);
  test::set_field(info.server_url, "127.0.0.1:9443");
  ASSERT_EQ(CMTM_SetRegisterInfo(info), 0U);
  add_file("record");
  test::wait_until_asleep(service_task_id(Service::kWlog));
  advance_monotonic_clock(5min);
  const test::Fd upload = test::accept_tcp(silent);
  ASSERT_TRUE(upload);

  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  ASSERT_FALSE(is_watch_log_on()) << "the task's exit function has not run";
  set_watch_log_folder(folder);
  EXPECT_THAT(log_files(), ElementsAre("record"));
}

TEST_F(WatchUpload, TheTaskUploadsAfterFiveMinutesAndThenAtTheInterval) {
  for (const uint32_t bad : {0U, 21601U}) EXPECT_EQ(YRN_API_SetSendInterval(bad), 1U);
  ASSERT_EQ(YRN_API_SetSendInterval(10), 0U);
  const TaskId task = service_task_id(Service::kWlog);
  test::wait_until_asleep(task);
  const auto minutes_until_upload = [&] {
    const size_t before = site.uploads().size();
    EXPECT_TRUE(WatchLog_WritLog("record"));
    int minutes = 0;
    for (; minutes < 20 && site.uploads().size() == before; ++minutes) {
      advance_monotonic_clock(1min);
      test::wait_until_asleep(task);
    }
    return minutes;
  };
  EXPECT_EQ(minutes_until_upload(), 5);
  EXPECT_EQ(minutes_until_upload(), 10);
}

}  // namespace
}  // namespace yrn
