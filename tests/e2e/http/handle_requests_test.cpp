/*
 * Sends requests from handles to a server behind the tunnel and checks what arrives at either end.
 * A test sets a body, headers or a request line on the handle, sends, and examines the reply; the
 * server's /echo and /head pages return the request's body or head for comparison. What is set
 * lasts for one request, while the handle, and where possible its connection, serves the next. One
 * test plays the server itself, to send a response byte by byte as it wants it.
 */
#include <future>

#include "support/client/http_fixture.h"

namespace yrn {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::Optional;
using testing::Pair;
using testing::StartsWith;

using HandleRequests = HandleTest;

TEST_F(HandleRequests, MethodsReachTheServerOverOneConnection) {
  web.put("hello.txt", "hello");
  const HttpHandle http(kWebServer);
  const struct {
    const char* method;
    const char* url;
    uint32_t status;
    bool has_body;
  } cases[] = {
      {"GET", "/hello.txt", 200, true},
      {"HEAD", "/hello.txt", 200, false},
      {"OPTIONS", "/peer", 200, true},
      {"GET", "/missing", 404, true},
  };
  for (const auto& request : cases) {
    SCOPED_TRACE(request.method);
    const HttpReply reply = http.send(request.method, request.url);
    EXPECT_EQ(reply.result, YRN_HTTP_OK);
    EXPECT_EQ(reply.status, request.status);
    // HEAD has no body to inspect, so the method is read from a header that the server adds.
    EXPECT_EQ(reply.header("X-Method"), request.method);
    EXPECT_EQ(reply.body.has_value(), request.has_body);
  }
  EXPECT_EQ(http.send("GET", "/hello.txt").body, "hello");
  EXPECT_THAT(http.send("GET", "/peer").body, Optional(StartsWith(dotted(client.address()))));
  // The four cases and the two requests above came first, so this is the seventh on the
  // connection. A new case changes the number.
  EXPECT_THAT(http.send("GET", "/connection").body, Optional(testing::EndsWith(" 7")));
}

TEST_F(HandleRequests, BinaryBodiesAndFormsArriveWhole) {
  const HttpHandle http(kWebServer);
  const std::string binary = std::string("a\0b", 3) + to_text(pattern(300'000));
  ASSERT_EQ(http.set_body(binary), YRN_HTTP_OK);
  EXPECT_TRUE(http.send("POST", "/echo").body == binary);

  const std::string form = "name=Ada&city=K%C3%B6ln";
  ASSERT_EQ(http.set_body(form), YRN_HTTP_OK);
  EXPECT_EQ(http.send("POST", "/echo").body, form);
  // Set again because the request above used the body up.
  ASSERT_EQ(http.set_body(form), YRN_HTTP_OK);
  EXPECT_THAT(http.send("POST", "/head").body,
              Optional(HasSubstr("Content-Type: application/x-www-form-urlencoded\r\n")));

  ASSERT_EQ(http.set_body(""), YRN_HTTP_OK);
  EXPECT_EQ(http.send("POST", "/echo").body, std::nullopt);
}

TEST_F(HandleRequests, AMethodThatReplacesHeadGetsBothBodies) {
  const HttpHandle http(kWebServer);
  ASSERT_EQ(http.set_body("kept"), YRN_HTTP_OK);
  // The send below replaces this line before anything goes out. Had HEAD's lack of a body stayed
  // behind, "kept" would not come back.
  ASSERT_EQ(http.set_line("HEAD", "/echo"), YRN_HTTP_OK);
  EXPECT_EQ(http.send("PUT", "/echo").body, "kept");
}

TEST_F(HandleRequests, HeadersAreSentInOrderAndLastForOneRequest) {
  const HttpHandle http(kWebServer);
  EXPECT_EQ(yrn_http_addheadcontent(http, "X-Twice", "one"), YRN_HTTP_OK);
  EXPECT_EQ(yrn_http_addheadcontent(http, "X-Empty", ""), YRN_HTTP_OK);
  EXPECT_EQ(yrn_http_addheadcontent(http, "X-Twice", "two"), YRN_HTTP_OK);
  // One string covers the order, the repeated name and the empty value, for which a header is
  // still sent.
  EXPECT_THAT(http.send("GET", "/head").body,
              Optional(HasSubstr("X-Twice: one\r\nX-Empty:\r\nX-Twice: two\r\n")));

  // The request line was used up as well, so this request has no URL.
  EXPECT_EQ(http.send().result, engine_error(CURLE_URL_MALFORMAT));
  EXPECT_THAT(http.send("GET", "/head").body, Optional(Not(HasSubstr("X-Twice"))));
}

TEST_F(HandleRequests, UrlsAreCompletedFromTheHandle) {
  const HttpHandle http(kWebServer);
  const struct {
    const char* url;
    const char* target;
    const char* host;
  } cases[] = {
      {"/head?a=1", "/head?a=1", kPrivateHostName},
      {"/a/../head", "/a/../head", kPrivateHostName},
      {"/head?to=http://evil.test/x", "/head?to=http://evil.test/x", kPrivateHostName},
      {"http:///head", "/head", kPrivateHostName},
      {"10.77.0.1:80/head", "/head", "10.77.0.1"},
      {"https://10.77.0.1/head", "/head", "10.77.0.1"},
  };
  for (const auto& request : cases) {
    const std::string expected =
        std::string("GET ") + request.target + " HTTP/1.1\r\nHost: " + request.host + "\r\n";
    EXPECT_THAT(http.send("GET", request.url).body, Optional(StartsWith(expected))) << request.url;
  }
}

TEST_F(HandleRequests, ChunkedGzipArrivesDecoded) {
  const std::string text = to_hex(pattern(200'000));
  web.put("gzip/text", text);
  const HttpReply reply = HttpHandle(kWebServer).send("GET", "/gzip/text");
  // The headers still tell how the body travelled, though it is already decoded.
  EXPECT_EQ(reply.header("Content-Encoding"), "gzip");
  EXPECT_EQ(reply.header("Transfer-Encoding"), "chunked");
  EXPECT_TRUE(reply.body == text);
}

TEST_F(HandleRequests, ARedirectToAnotherPrivateNameIsTheCallersToFollow) {
  add_name("wiki.corp.test");
  const HttpHandle http(kWebServer);
  const HttpReply moved = http.send("GET", "/redirect?to=http://wiki.corp.test/head");
  ASSERT_EQ(moved.status, 302U);
  // The handle was made for another name, but the full URL in Location outranks it.
  EXPECT_THAT(http.send("GET", moved.header("Location")).body,
              Optional(HasSubstr("Host: wiki.corp.test\r\n")));
}

TEST_F(HandleRequests, TheHeaderListHasEveryResponsesLinesInOrder) {
  const HttpHandle http(kHeldServer);
  auto sending = std::async([&] { return http.send("GET", "/"); });
  // The interim response adds its header to the list but not its status. The final one ends two
  // lines with a bare line feed and leaves out the space after a colon.
  HeldRequest(listener).answer_raw(
      "HTTP/1.1 100 Continue\r\nInterim: yes\r\n\r\n"
      "HTTP/1.1 201 Created\nBare:line feed\nContent-Length: 2\r\n\r\nok");
  const HttpReply reply = sending.get();
  EXPECT_EQ(reply.status, 201U);
  EXPECT_THAT(reply.headers, ElementsAre(Pair("Interim", "yes"), Pair("Bare", "line feed"),
                                         Pair("Content-Length", "2")));
  EXPECT_EQ(reply.body, "ok");
}

// A buffer that was copied for each piece would move hundreds of gigabytes here.
TEST_F(HandleRequests, AHundredMegabytesArrive) {
  const std::string content = to_text(pattern(100 << 20));
  web.put("large", content);
  EXPECT_TRUE(HttpHandle(kWebServer).send("GET", "/large").body == content);
}

TEST_F(HandleRequests, AFailedRequestLeavesTheHandleUsable) {
  const HttpHandle http(kWebServer);
  EXPECT_EQ(http.send("GET", "nowhere.corp.test/").result,
            engine_error(CURLE_COULDNT_RESOLVE_HOST));
  EXPECT_EQ(http.send("GET", "10.77.0.1:9/").result, engine_error(CURLE_COULDNT_CONNECT));
  EXPECT_EQ(http.send("GET", "/a b").result, engine_error(CURLE_URL_MALFORMAT));
  // Sent as it stands, the line break would begin a header of its own.
  EXPECT_EQ(http.send("GET", "/x\r\nX-Injected: 1").result, engine_error(CURLE_URL_MALFORMAT));
  EXPECT_EQ(http.send("GET", "/peer").status, 200U);
}

TEST_F(HandleRequests, AResponseAndAHandleOutliveTheEnvironment) {
  web.put("hello.txt", "hello");
  const HttpHandle http(kWebServer);
  HTTP_RSP_S* response = nullptr;
  ASSERT_EQ(http.set_line("GET", "/hello.txt"), YRN_HTTP_OK);
  ASSERT_EQ(yrn_http_reqsynsend(http, &response), YRN_HTTP_OK);

  YRN_API_DestroyTunnel();
  ASSERT_EQ(YRN_API_CleanEnv(), 0U);
  // An address needs no lookup, so the failure is that of the connection.
  EXPECT_EQ(http.send("GET", "10.77.0.1/").result, engine_error(CURLE_COULDNT_CONNECT));
  yrn_http_cleanup();
  // The response belongs to the caller until it is released, so neither the end of the environment
  // nor the clean-up may free it.
  EXPECT_STREQ(response->pcBody, "hello");
  EXPECT_EQ(yrn_http_releasesynrsp(response), YRN_HTTP_OK);
}

}  // namespace
}  // namespace yrn
