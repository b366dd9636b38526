#include "http/client/log.h"

#include <gmock/gmock.h>

#include "http/client/calls.h"
#include "http/client/mutex.h"
#include "support/client/http_handle.h"
#include "support/web_server.h"

namespace yrn {
namespace {

using namespace test;
using testing::HasSubstr;
using testing::Not;

class HttpLog : public testing::Test {
 protected:
  uint32_t start(HttpLogLevel level, uint32_t megabytes = 1) {
    return HTTP_LogInit(level, megabytes, dir.path().c_str());
  }
  static uint32_t write(const std::string& text) {
    return HTTP_Log(HttpLogLevel::kError, {"some/where.cpp", "work", 12}, "%s", text.c_str());
  }
  std::string log() const { return read_file(dir / "httpsdk.log"); }

  TempDir dir;
};

TEST_F(HttpLog, LinesAreFilteredByLevelAndEachRunBeginsBehindAnEmptyOne) {
  ASSERT_EQ(start(HttpLogLevel::kOff), YRN_HTTP_OK);
  EXPECT_EQ(write("unheard"), YRN_HTTP_OK);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  ASSERT_EQ(start(HttpLogLevel{9}), YRN_HTTP_OK);
  write("first");
  HTTP_WARNING("dropped");
  ASSERT_EQ(start(HttpLogLevel::kInfo), YRN_HTTP_OK);
  const HttpTrace dropped;
  HTTP_INFO("second");
  const std::string stamp =
      R"([0-9-]{10} [0-9:]{8}\.[0-9]{3} \[P:0x[0-9a-f]{4,}/T:0x[0-9a-f]{4,}\] )";
  EXPECT_THAT(log(),
              testing::MatchesRegex(
                  stamp + R"(\[ERROR\] \[where.cpp:12  work\(\)\] ---first)" + "\r\n\r\n" + stamp +
                  R"(\[INFO\] \[log_test.cpp:[0-9]+  TestBody\(\)\] ---second)" + "\r\n"));
}

TEST_F(HttpLog, AFullLogBecomesTheOneOlderCopy) {
  const std::string megabyte(1 << 20, '.');
  ASSERT_EQ(start(HttpLogLevel::kError), YRN_HTTP_OK);
  write("first" + megabyte);
  write("second" + megabyte);
  write("third");
  const std::string older = read_file(dir / "1_httpsdk.log");
  EXPECT_TRUE(older.find("---second") != std::string::npos && older.size() < 2 * megabyte.size());
  EXPECT_THAT(log(), testing::EndsWith("---third\r\n"));
  EXPECT_LT(log().size(), megabyte.size());

  std::filesystem::remove(dir / "1_httpsdk.log");
  std::filesystem::create_directories(dir / "1_httpsdk.log/in-the-way");
  write(megabyte);
  EXPECT_EQ(write("no room"), kHttpLogNotWritten);
  EXPECT_EQ(write("closed"), kHttpLogNotWritten);
}

TEST_F(HttpLog, TheDirectoryMustExistAndHaveAtMost248Characters) {
  const auto start_in = [](const char* path) {
    return HTTP_LogInit(HttpLogLevel::kError, 0, path);
  };
  std::string longest = dir / "";
  longest.resize(248, 'd');
  EXPECT_EQ(start_in(nullptr), YRN_HTTP_BAD_PARAMETER);
  EXPECT_EQ(start_in((longest + "d").c_str()), YRN_HTTP_BAD_PARAMETER);
  EXPECT_EQ(start_in(longest.c_str()), kHttpLogNotOpened);

  std::filesystem::create_directory(longest);
  ASSERT_EQ(start_in(longest.c_str()), YRN_HTTP_OK);
  EXPECT_EQ(write("rolls over at once"), YRN_HTTP_OK);
  EXPECT_TRUE(std::filesystem::exists(longest + "/1_httpsdk.log"));
}

TEST_F(HttpLog, ARequestIsTracedWithoutItsSecrets) {
  isolate_network();
  const WebServer web;
  ASSERT_EQ(start_http_sdk({HttpLogLevel::kDebug, 1, dir.path().c_str()}), YRN_HTTP_OK);
  const HttpHandle http({});
  ASSERT_EQ(yrn_setopt_mtm(http, 0), YRN_HTTP_OK);
  for (const char* type : {"authorization", "Proxy-Authorization", "Cookie"}) {
    EXPECT_EQ(yrn_http_addheadcontent(http, type, "secret"), YRN_HTTP_OK);
    EXPECT_EQ(yrn_http_addheadcontent(http, type, "secret\n"), YRN_HTTP_BAD_PARAMETER);
  }
  EXPECT_EQ(http.set_line("GET", "me:secret@host?secret"), YRN_HTTP_BAD_URL);
  EXPECT_THAT(http.send("GET", "me:secret@127.0.0.1/cookies?secret").header("Set-Cookie"),
              HasSubstr("oat-biscuit"));

  EXPECT_THAT(log(), HasSubstr("yrn_http_reqsynsend()] ---Enter...\r\n"));
  EXPECT_THAT(log(), HasSubstr("url is: http://***@127.0.0.1/cookies?***\r\n"));
  EXPECT_THAT(log(), HasSubstr("response head-type:X-Method, head-value:GET\r\n"));
  EXPECT_THAT(log(), Not(testing::ContainsRegex("secret|oat-biscuit")));
}

TEST(HttpMutex, ItsOwnerMayTakeItAgainAndANullHandleFails) {
  const Owned<OsalMutex, HTTP_MutexDestroy> mutex(HTTP_MutexCreate());
  for (const auto call : {HTTP_MutexLock, HTTP_MutexLock, HTTP_MutexUnlock, HTTP_MutexUnlock}) {
    EXPECT_EQ(call(mutex.get()), YRN_HTTP_OK);
  }
  EXPECT_EQ(HTTP_MutexLock(nullptr), kHttpLockFailed);
  EXPECT_EQ(HTTP_MutexUnlock(nullptr), kHttpUnlockFailed);
}

}  // namespace
}  // namespace yrn
