// What the handle calls refuse. None of this needs the environment or a network.

#include "http/client/calls.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <deque>

#include "http/client/request.h"
#include "http/client/send.h"
#include "support/client/http_handle.h"

namespace yrn {
namespace {

using namespace test;

constexpr HTTP_HANDLE_CONFIG_S kServer{"server.test", 80};

void expect_every_handle_call_to_give(uint32_t result, uint32_t handle) {
  const HTTP_REQUEST_LINE_S line{"GET", "/"};
  const HTTP_BODY_S body{"x", 1};
  HTTP_RSP_S* response = nullptr;
  EXPECT_EQ(yrn_http_setrequestline(handle, &line), result);
  EXPECT_EQ(yrn_http_addheadcontent(handle, "A", "b"), result);
  EXPECT_EQ(yrn_http_setbody(handle, &body), result);
  EXPECT_EQ(yrn_http_reqsynsend(handle, &response), result);
  EXPECT_EQ(yrn_http_reqasynsend(handle, keep_reply), result);
  EXPECT_EQ(yrn_setopt_mtm(handle, 0), result);
  EXPECT_EQ(HTTPAPI_UploadFile(handle, "/dev/null", keep_reply), result);
  EXPECT_EQ(HTTPAPI_DownloadFile(handle, "/dev/null", keep_reply), result);
}

TEST(HttpCalls, TheClientMustRunAndTheHandleBeOpen) {
  uint32_t handle = 0;
  for (int start = 0; start < 2; ++start) {
    expect_every_handle_call_to_give(YRN_HTTP_NOT_INITIALIZED, handle);
    EXPECT_EQ(yrn_http_createhandle(&kServer, &handle), YRN_HTTP_NOT_INITIALIZED);
    EXPECT_EQ(yrn_http_closehandle(handle), YRN_HTTP_NOT_INITIALIZED);
    EXPECT_EQ(yrn_http_cleanup(), YRN_HTTP_OK);

    ASSERT_EQ(yrn_http_init(), YRN_HTTP_OK);
    expect_every_handle_call_to_give(YRN_HTTP_HANDLE_NOT_READY, handle);
    EXPECT_EQ(yrn_http_closehandle(handle), YRN_HTTP_OK);
    expect_every_handle_call_to_give(YRN_HTTP_BAD_HANDLE, YRN_HTTP_MAX_HANDLES);
    EXPECT_EQ(yrn_http_closehandle(YRN_HTTP_MAX_HANDLES), YRN_HTTP_BAD_HANDLE);

    ASSERT_EQ(yrn_http_createhandle(&kServer, &handle), YRN_HTTP_OK);
    EXPECT_EQ(yrn_http_init(), YRN_HTTP_OK);
    EXPECT_EQ(yrn_http_addheadcontent(handle, "Still", "open"), YRN_HTTP_OK);
    EXPECT_EQ(yrn_http_cleanup(), YRN_HTTP_OK);
  }
}

TEST(HttpCalls, TheLowestFreeHandleIsTakenAndKeepsNothingOfItsLastOwner) {
  std::deque<HttpHandle> handles;
  for (uint32_t i = 0; i < YRN_HTTP_MAX_HANDLES; ++i) EXPECT_EQ(handles.emplace_back(kServer), i);
  yrn_http_closehandle(9);
  yrn_http_closehandle(5);
  const HttpHandle hostless({""});
  EXPECT_EQ(hostless, 5U);
  EXPECT_EQ(hostless.set_line("GET", "/"), YRN_HTTP_BAD_URL);
}

TEST(HttpCalls, ABadConfigurationTakesNoHandle) {
  const char* const file = "/dev/null";
  const char* const absent = "/no/such/file";
  const struct {
    HTTP_HANDLE_CONFIG_S config;
    uint32_t result;
  } cases[] = {
      {{"h", 0}, YRN_HTTP_BAD_PARAMETER},
      {{"h", 65536}, YRN_HTTP_BAD_PARAMETER},
      {{"h", 1, 5}, YRN_HTTP_BAD_TLS_MODE},
      {{"h", 1, 2, nullptr}, YRN_HTTP_BAD_PARAMETER},
      {{"h", 1, 3, absent, file, "PEM", file, "PEM"}, YRN_HTTP_BAD_PARAMETER},
      {{"h", 1, 3, file, absent, "PEM", file, "PEM"}, YRN_HTTP_BAD_PARAMETER},
      {{"h", 1, 3, file, file, nullptr, file, "PEM"}, YRN_HTTP_BAD_PARAMETER},
      {{"h", 1, 4, file, file, "PEM", absent, "PEM"}, YRN_HTTP_BAD_PARAMETER},
      {{"h", 1, 4, file, file, "PEM", file, nullptr}, YRN_HTTP_BAD_PARAMETER},
  };
  ASSERT_EQ(yrn_http_init(), YRN_HTTP_OK);
  uint32_t handle = 77;
  for (const auto& bad : cases) {
    EXPECT_EQ(yrn_http_createhandle(&bad.config, &handle), bad.result) << "case " << &bad - cases;
  }
  EXPECT_EQ(yrn_http_createhandle(nullptr, &handle), YRN_HTTP_BAD_PARAMETER);
  EXPECT_EQ(yrn_http_createhandle(&kServer, nullptr), YRN_HTTP_BAD_PARAMETER);
  EXPECT_EQ(handle, 77U);
  EXPECT_EQ(HttpHandle({"h", 65535, 4, file, file, "PEM", file, "PEM"}), 0U);
}

TEST(HttpCalls, MissingPartsAndLineEndsAreRefused) {
  const HttpHandle http(kServer);
  const HTTP_REQUEST_LINE_S no_url{"GET", nullptr};
  const HTTP_BODY_S no_bytes{nullptr, 1};
  const uint32_t results[] = {
      yrn_http_setrequestline(http, nullptr),
      yrn_http_setrequestline(http, &no_url),
      http.set_line(nullptr, "/"),
      http.set_line("GET / HTTP/1.1\r\nX:", "/"),
      yrn_http_addheadcontent(http, "A", nullptr),
      yrn_http_addheadcontent(http, "A", "b\nC: d"),
      yrn_http_addheadcontent(http, "A: b\rC", "d"),
      yrn_http_setbody(http, nullptr),
      yrn_http_setbody(http, &no_bytes),
      yrn_http_reqsynsend(http, nullptr),
      yrn_http_reqasynsend(http, nullptr),
      yrn_http_releasesynrsp(nullptr),
      HTTPAPI_UploadFile(http, "/dev/null", nullptr),
      HTTPAPI_DownloadFile(http, "/dev/null", nullptr),
  };
  for (const uint32_t& result : results) {
    EXPECT_EQ(result, YRN_HTTP_BAD_PARAMETER) << "case " << &result - results;
  }
  EXPECT_EQ(yrn_http_addheadcontent(http, nullptr, "b"), YRN_HTTP_NO_HEADER_TYPE);
  for (const char* url : {"", "host", "http://host", "http://"}) {
    EXPECT_EQ(http.set_line("GET", url), YRN_HTTP_BAD_URL) << url;
  }
}

TEST(HttpCalls, NothingIsSentWhenTheEngineRefusesATlsSetting) {
  constexpr uint32_t kRefused = YRN_HTTP_ENGINE_ERROR + uint32_t{CURLE_BAD_FUNCTION_ARGUMENT};
  const char* const file = "/dev/null";
  const std::string too_long(9'000'000, 'x');
  const HttpHandle http({"h", 1, 4, file, file, too_long.c_str(), file, "PEM"});
  EXPECT_EQ(http.send("GET", "/").result, kRefused);
  EXPECT_EQ(yrn_http_reqasynsend(http, keep_reply), kRefused);
  EXPECT_EQ(http.set_line("GET", "/"), YRN_HTTP_OK);
}

// As though another thread had acted between a call's handle check and its operation.
TEST(HttpCalls, AnOperationChecksItsBlockAgain) {
  const auto expect_refusals = [](uint32_t result) {
    HTTP_RSP_S* response = nullptr;
    EXPECT_EQ(HTTP_SessionCBSetMethod(0, "GET"), result);
    EXPECT_EQ(HTTP_SessionCBDupUrl(0, "/"), result);
    EXPECT_EQ(HTTP_SessionCBAddHead(0, "A", "b"), result);
    EXPECT_EQ(HTTP_SessionCBDupBody(0, {"x", 1}), result);
    EXPECT_EQ(HTTP_SessionCBReqSynSend(0, response), result);
    EXPECT_EQ(HTTP_SessionCBReqAsynSend(0, keep_reply), YRN_HTTP_CANNOT_SEND);
  };
  const HttpHandle http(kServer);
  on_notify([&](uint32_t) { expect_refusals(YRN_HTTP_HANDLE_NOT_READY); });
  ASSERT_EQ(yrn_http_reqasynsend(http, keep_reply), YRN_HTTP_OK);
  EXPECT_NE(next_reply(http).result, YRN_HTTP_OK);
  yrn_http_closehandle(http);
  expect_refusals(YRN_HTTP_HANDLE_CLOSED);
  yrn_http_cleanup();
  expect_refusals(YRN_HTTP_HANDLE_CLOSED);
}

TEST(HttpCalls, TheHandleCountIsOneToFiveHundred) {
  EXPECT_EQ(start_http_sdk({.handle_count = 0}), YRN_HTTP_BAD_PARAMETER);
  EXPECT_EQ(start_http_sdk({.handle_count = 501}), YRN_HTTP_BAD_PARAMETER);
  ASSERT_EQ(start_http_sdk({.handle_count = 500}), YRN_HTTP_OK);
  EXPECT_EQ(yrn_http_closehandle(499), YRN_HTTP_OK);
}

}  // namespace
}  // namespace yrn
