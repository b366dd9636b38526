// Handles that are busy, closed and cleaned up while their requests run.

#include <deque>
#include <future>

#include "support/client/http_fixture.h"

namespace yrn {
namespace {

using namespace test;

using HandleLifetime = HandleTest;

void start_request(const HttpHandle& http, const std::string& url) {
  EXPECT_EQ(http.set_line("GET", url), YRN_HTTP_OK);
  EXPECT_EQ(yrn_http_reqasynsend(http, keep_reply), YRN_HTTP_OK);
}

// The handle that would be given out next.
uint32_t lowest_free_handle() { return HttpHandle({}); }

TEST_F(HandleLifetime, SixteenRequestsRunAtOnceAndTheSeventeenthHandleIsRefused) {
  // A deque grows without moving its elements, so handles and held requests stay where they were
  // built.
  std::deque<HttpHandle> handles;
  std::deque<HeldRequest> held;
  for (int i = 0; i < YRN_HTTP_MAX_HANDLES; ++i) {
    start_request(handles.emplace_back(kHeldServer), "/" + std::to_string(i));
  }
  while (held.size() < handles.size()) held.emplace_back(listener);

  uint32_t extra = 0;
  EXPECT_EQ(yrn_http_createhandle(&kHeldServer, &extra), YRN_HTTP_NO_FREE_HANDLE);
  EXPECT_EQ(yrn_http_reqasynsend(handles[3], keep_reply), YRN_HTTP_HANDLE_NOT_READY);
  EXPECT_EQ(handles[3].send().result, YRN_HTTP_HANDLE_NOT_READY);

  // Each answer repeats its own request's head, so the requests may have arrived in any order.
  for (HeldRequest& request : held) request.answer(request.head());
  for (const uint32_t handle : handles) {
    const HttpReply reply = next_reply(handle);
    EXPECT_EQ(reply.status, 200U);
    // Handles are numbered from 0 in order of creation, so handle 3 asked for /3 and must get back
    // "GET /3 ". The last space keeps /1 from matching /10.
    EXPECT_THAT(reply.body.value_or(""),
                testing::StartsWith("GET /" + std::to_string(handle) + " "));
  }
}

TEST_F(HandleLifetime, AFailureIsNotifiedWithAnEmptyResponse) {
  const HttpHandle http(kHeldServer);
  start_request(http, "/");
  HeldRequest(listener).answer("fine");
  EXPECT_EQ(next_reply(http).status, 200U);

  start_request(http, "/");
  // Nine bytes are promised and four follow. The status line arrives intact, yet the failure must
  // come without status, headers or body, and without those of the request before.
  HeldRequest(listener).answer_raw("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhalf");
  const HttpReply reply = next_reply(http);
  EXPECT_EQ(reply.result, engine_error(CURLE_PARTIAL_FILE));
  EXPECT_EQ(reply.status, 0U);
  EXPECT_TRUE(reply.headers.empty());
  EXPECT_EQ(reply.body, std::nullopt);
}

TEST_F(HandleLifetime, TheNotifyFunctionMayUseAnotherHandleAndCloseItsOwn) {
  const HttpHandle first(kWebServer);
  const HttpHandle second(kWebServer);
  on_notify([&](uint32_t handle) {
    // The request started on second below notifies too. Without this return, its notification
    // would send again, start another request and close first twice.
    if (handle != first) return;
    EXPECT_EQ(yrn_http_reqasynsend(first, keep_reply), YRN_HTTP_HANDLE_NOT_READY);
    EXPECT_EQ(second.send("GET", "/peer").status, 200U);
    start_request(second, "/missing");
    EXPECT_EQ(yrn_http_closehandle(first), YRN_HTTP_OK);
  });
  start_request(first, "/peer");
  EXPECT_EQ(next_reply(first).status, 200U);
  EXPECT_EQ(next_reply(second).status, 404U);
  // second is still open, so the lowest free number is the one that first gave back when it was
  // closed in its own notification.
  EXPECT_EQ(lowest_free_handle(), first);
}

TEST_F(HandleLifetime, TheNotifyFunctionMayCleanUp) {
  const HttpHandle http(kWebServer);
  on_notify([](uint32_t) {
    yrn_http_cleanup();
    // The clean-up cannot end before the notification that called it, so it is still going on
    // here.
    EXPECT_EQ(yrn_http_init(), YRN_HTTP_CLEANING_UP);
  });
  start_request(http, "/peer");
  EXPECT_EQ(next_reply(http).status, 200U);
  EXPECT_EQ(yrn_http_init(), YRN_HTTP_OK);
}

// An asynchronous request and a synchronous one, both waiting for their answers.
class TwoInFlight : public HandleTest {
 protected:
  void SetUp() override {
    HandleTest::SetUp();
    start_request(async, "/");
    // Taken before sync sends, so that first belongs to async and second to sync. With both under
    // way, either could arrive first.
    first.emplace(listener);
    sending = std::async([this] { return sync.send("GET", "/"); });
    second.emplace(listener);
  }

  const HttpHandle async{kHeldServer};
  const HttpHandle sync{kHeldServer};
  // The future of std::async waits in its destructor. Declared here, it is destroyed after the
  // held requests and before the handles that its call uses.
  std::future<HttpReply> sending;
  std::optional<HeldRequest> first;
  std::optional<HeldRequest> second;
};

TEST_F(TwoInFlight, AClosedHandleStaysTakenUntilItsRequestEnds) {
  EXPECT_EQ(yrn_http_closehandle(async), YRN_HTTP_OK);
  EXPECT_EQ(yrn_http_closehandle(sync), YRN_HTTP_OK);
  // Both closes succeed at once, but numbers 0 and 1 stay taken while their requests run, which
  // leaves 2.
  EXPECT_EQ(lowest_free_handle(), 2U);

  second->answer("too late");
  EXPECT_EQ(sending.get().result, YRN_HTTP_HANDLE_CLOSED);
  EXPECT_EQ(lowest_free_handle(), sync);
  first->answer("too late");
  // The asynchronous request ends on another thread and, with its handle closed, notifies nobody,
  // so the test has to poll.
  EXPECT_TRUE(eventually([&] { return lowest_free_handle() == async; }));
  EXPECT_EQ(replies_not_taken(), 0U);
}

TEST_F(TwoInFlight, ACleanUpEndsWithTheLastRequest) {
  EXPECT_EQ(yrn_http_cleanup(), YRN_HTTP_OK);
  EXPECT_EQ(yrn_http_closehandle(sync), YRN_HTTP_NOT_INITIALIZED);
  second->answer("too late");
  // The answer is turned away as it arrives, which libcurl reports as a write error. The
  // asynchronous request is still held, so the clean-up goes on.
  EXPECT_EQ(sending.get().result, engine_error(CURLE_WRITE_ERROR));
  EXPECT_EQ(yrn_http_init(), YRN_HTTP_CLEANING_UP);

  first->answer("too late");
  ASSERT_TRUE(http_restarts());
  EXPECT_EQ(replies_not_taken(), 0U);
  EXPECT_EQ(HttpHandle(kWebServer).send("GET", "/peer").status, 200U);
}

TEST_F(HandleLifetime, TheEndOfTheEnvironmentFailsARequestThatWaits) {
  const HttpHandle http(kHeldServer);
  start_request(http, "/");
  // Named, so that it lives to the end of the test and leaves the request waiting when the
  // environment ends.
  const HeldRequest unanswered(listener);
  ASSERT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_GT(next_reply(http).result, YRN_HTTP_ENGINE_ERROR);
}

// The sanitizers are the judges here. The threads also use and close each other's handles.
TEST_F(HandleLifetime, CallsMayRaceWithEachOtherAndWithCleanUps) {
  const auto work = [](int worker) {
    const HTTP_REQUEST_LINE_S line{"GET", "/peer"};
    for (int round = 0; round < 40; ++round) {
      uint32_t handle = 0;
      HTTP_RSP_S* response = nullptr;
      // Results go unchecked where another worker's close or clean-up may come in between.
      yrn_http_init();
      yrn_http_createhandle(&kWebServer, &handle);
      yrn_http_setrequestline(handle, &line);
      yrn_http_addheadcontent(0, "X-Race", "on");
      if (worker % 2 == 0) {
        yrn_http_reqasynsend(handle, keep_reply);
      } else if (yrn_http_reqsynsend(handle, &response) == YRN_HTTP_OK) {
        EXPECT_EQ(response->ulStatusCode, 200U);
        yrn_http_releasesynrsp(response);
      }
      yrn_http_closehandle(handle);
      // Each worker has rounds of its own for this: worker 2 cleans up in rounds 2, 10, 18, 26 and
      // 34.
      if (round % 8 != worker) continue;
      yrn_http_cleanup();
      EXPECT_TRUE(http_restarts());
    }
  };
  std::vector<std::jthread> workers;
  for (int worker = 0; worker < 4; ++worker) workers.emplace_back(work, worker);
}

}  // namespace
}  // namespace yrn
