#include <gmock/gmock.h>

#include "http/client/calls.h"
#include "support/client/http_fixture.h"

namespace yrn {
namespace {

using namespace test;

class FileTransfer : public HandleTest {
 protected:
  using Call = uint32_t (*)(uint32_t, const char*, HTTP_RSP_NOTIFY_FUNC);

  // The call's own refusal, or else what is notified.
  HttpReply transfer(Call call, const char* method, const char* url, const std::string& path) {
    EXPECT_EQ(http.set_line(method, url), YRN_HTTP_OK);
    const uint32_t result = call(http, path.c_str(), keep_reply);
    return result == YRN_HTTP_OK ? next_reply(http) : HttpReply{result};
  }
  HttpReply upload(const std::string& path) {
    return transfer(HTTPAPI_UploadFile, "PUT", "/upload/file", path);
  }
  HttpReply download(const std::string& path) {
    return transfer(HTTPAPI_DownloadFile, "GET", "/upload/file", path);
  }

  TempDir dir;
  HttpHandle http{kWebServer};
};

TEST_F(FileTransfer, AFileGoesUpAndComesDownAgain) {
  const std::string content = to_text(pattern(3'000'001));
  write_file(dir / "source", content);
  EXPECT_EQ(upload(dir / "source").status, 201U);
  EXPECT_TRUE(read_file(web.path("upload/file")) == content);

  write_file(dir / "target", content + "left over");
  on_notify([&](uint32_t) { EXPECT_TRUE(read_file(dir / "target") == content); });
  const HttpReply reply = download(dir / "target");
  EXPECT_EQ(reply.status, 200U);
  EXPECT_EQ(reply.header("Content-Length"), "3000001");
  EXPECT_EQ(reply.body, std::nullopt);
}

TEST_F(FileTransfer, AFileThatCannotBeOpenedIsRefusedAndTheHandleStaysUsable) {
  EXPECT_EQ(upload(dir / "absent").result, kHttpNoFile);
  EXPECT_EQ(upload(dir.path()).result, kHttpNoFile);
  EXPECT_EQ(download(dir / "absent/file").result, kHttpNoFile);
  EXPECT_EQ(download("bare-name").result, kHttpNoFile);
  EXPECT_EQ(download(dir.path()).result, kHttpNoFile);
  EXPECT_EQ(http.send("GET", "/peer").status, 200U);
}

TEST_F(FileTransfer, AFullDiskFailsADownloadHoweverSmall) {
  for (const size_t size : {10, 100'000}) {
    web.put("upload/file", std::string(size, 'x'));
    EXPECT_EQ(download("/dev/full").result, engine_error(CURLE_WRITE_ERROR)) << size;
  }
}

TEST_F(FileTransfer, AReadErrorIsNotTheEndOfTheFile) {
  // It claims a size, and every read of it fails.
  const char* const unreadable = "/sys/class/net/lo/speed";
  EXPECT_EQ(upload(unreadable).result, engine_error(CURLE_ABORTED_BY_CALLBACK));
}

TEST_F(FileTransfer, AnUploadAboveFourGigabytesStatesItsSizeAndStopsAtACleanUp) {
  write_file(dir / "sparse", "");
  std::filesystem::resize_file(dir / "sparse", 5'000'000'000);
  const HttpHandle held(kHeldServer);
  ASSERT_EQ(held.set_line("PUT", "/"), YRN_HTTP_OK);
  ASSERT_EQ(HTTPAPI_UploadFile(held, (dir / "sparse").c_str(), keep_reply), YRN_HTTP_OK);
  const HeldRequest request(listener);
  EXPECT_THAT(request.head(), testing::HasSubstr("Content-Length: 5000000000\r\n"));

  yrn_http_cleanup();
  constexpr size_t kFarMoreThanIsBuffered = 50'000'000;
  EXPECT_LT(receive_up_to(request.socket(), kFarMoreThanIsBuffered).size(), kFarMoreThanIsBuffered);
}

TEST_F(FileTransfer, WithTheTunnelOptionOffEveryRequestUsesTheHostsSockets) {
  const WebServer on_the_host;
  ASSERT_EQ(yrn_setopt_mtm(http, 0), YRN_HTTP_OK);
  for (int request = 0; request < 2; ++request) {
    EXPECT_EQ(yrn_http_addheadcontent(http, "Connection", "close"), YRN_HTTP_OK);
    EXPECT_THAT(http.send("GET", "127.0.0.1/peer").body.value_or(""),
                testing::StartsWith("127.0.0.1:"));
  }
}

}  // namespace
}  // namespace yrn
