// The wrappers' own results, and libcurl as the rest of the process sees it.

#include <gmock/gmock.h>

#include "support/client/easy_handle.h"
#include "support/web_server.h"

namespace yrn {
namespace {

using namespace test;
using testing::HasSubstr;

TEST(Wrappers, RefuseWhatTheyCannotUse) {
  ASSERT_EQ(yrn_global_init(CURL_GLOBAL_ALL), CURLE_OK);
  size_t count = 0;
  EXPECT_EQ(yrn_http_setopt(nullptr, CURLOPT_MTM, 1L), YRN_HTTP_MISUSED);
  EXPECT_EQ(yrn_http_perform(nullptr), YRN_HTTP_MISUSED);
  EXPECT_EQ(yrn_http_getinfo(nullptr, CURLINFO_OS_ERRNO, &count), YRN_HTTP_MISUSED);
  EXPECT_EQ(yrn_http_send(nullptr, "", 0, &count), CURLE_BAD_FUNCTION_ARGUMENT);
  EXPECT_EQ(yrn_http_recv(nullptr, &count, 1, &count), CURLE_BAD_FUNCTION_ARGUMENT);
  EXPECT_EQ(curl_easy_disconnect(nullptr), CURLE_OK);
  yrn_http_cleanupHandle(nullptr);
  EXPECT_STREQ(yrn_http_strerror(-1), "YRN client misused,please check the Environment of YRN");
  EXPECT_STREQ(yrn_http_strerror(0), curl_easy_strerror(CURLE_OK));
  {
    EasyHandle easy;
    for (const int32_t option : {40000, 40006, 9999, 123456, -3}) {
      EXPECT_EQ(yrn_http_setopt(easy.get(), option, 0L), CURLE_UNKNOWN_OPTION) << option;
    }
    EXPECT_EQ(curl_easy_disconnect(easy.get()), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(easy.get(), CURLOPT_MTM, 1L), CURLE_OK);
    EXPECT_EQ(easy.perform("http://127.0.0.1/"), CURLE_COULDNT_CONNECT);
    EXPECT_EQ(easy.error(), "sockfd = -1");
  }
  yrn_global_cleanup();
}

class OnTheHost : public testing::Test {
 protected:
  void SetUp() override {
    isolate_network();
    web.emplace();
    write_file(dir / "old", "127.0.0.1\tFALSE\t/\tFALSE\t0\tclear\ttext\n");
  }

  void name_cookie_files(EasyHandle& easy) {
    easy.set(CURLOPT_COOKIEFILE, (dir / "old").c_str());
    easy.set(CURLOPT_COOKIEJAR, (dir / "jar").c_str());
  }

  const std::string kCookies = "http://127.0.0.1/cookies";
  std::optional<WebServer> web;
  TempDir dir;
};

TEST_F(OnTheHost, PlainHandleKeepsLibcurlsOwnBehaviourButForCookieFiles) {
  static std::string trace;
  {
    EasyHandle plain(curl_easy_init());
    name_cookie_files(plain);
    plain.set(CURLOPT_VERBOSE, 1L);
    plain.set(
        CURLOPT_DEBUGFUNCTION, +[](CURL*, curl_infotype, char* text, size_t size, void*) {
          trace.append(text, size);
          return 0;
        });
    EXPECT_EQ(plain.fetch(kCookies), "");

    setenv("http_proxy", "127.0.0.1:80", 1);
    EXPECT_THAT(plain.fetch("http://far.test/head"), HasSubstr("GET http://far.test/head"));
    curl_easy_disconnect(plain.get());
    EXPECT_THAT(plain.fetch("http://far.test/connection"), testing::EndsWith(" 1"));
  }
  EXPECT_THAT(trace, HasSubstr("GET /cookies"));
  EXPECT_FALSE(std::filesystem::exists(dir / "jar"));
}

TEST_F(OnTheHost, AStoppedTransferDoesNotWaitForTheResolver) {
  // Wherever the resolver sends its query, it arrives here, and is never answered.
  must_run("ip route add local 0.0.0.0/0 dev lo");
  const Fd host_dns = bind_udp(53);
  setenv("RES_OPTIONS", "timeout:30", 1);
  const size_t threads = count_threads();

  EasyHandle easy;
  easy.set(CURLOPT_PROXY, "");
  easy.set(CURLOPT_NOPROGRESS, 0L);
  easy.set(CURLOPT_XFERINFODATA, &host_dns);
  easy.set(
      CURLOPT_XFERINFOFUNCTION, +[](void* dns, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        char query = 0;
        return recv(static_cast<Fd*>(dns)->get(), &query, 1, MSG_DONTWAIT) > 0 ? 1 : 0;
      });
  EXPECT_EQ(easy.perform("http://far.test/"), CURLE_ABORTED_BY_CALLBACK);
  EXPECT_GT(count_threads(), threads) << "the resolver's thread has ended";
}

TEST_F(OnTheHost, CookiesStayInMemoryWithoutTheEncryptedFileLayer) {
  enum class Start { kAttached, kAttachedLate, kNeverAttached };
  for (const Start start : {Start::kAttached, Start::kAttachedLate, Start::kNeverAttached}) {
    {
      EasyHandle easy(start == Start::kAttached ? yrn_http_initHandle() : curl_easy_init());
      name_cookie_files(easy);
      if (start == Start::kAttachedLate) easy.set(CURLOPT_MTM, 0L);
      EXPECT_EQ(easy.fetch(kCookies), "");
      EXPECT_THAT(easy.fetch(kCookies), HasSubstr("lasting=oat-biscuit"));
      EasyHandle(curl_easy_duphandle(easy.get())).fetch(kCookies);
      curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "FLUSH");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "jar"));
  }
}

}  // namespace
}  // namespace yrn
