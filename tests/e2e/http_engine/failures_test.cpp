/*
 * Makes transfers through the tunnel fail or stall, and checks the result code, the error number
 * and the text that libcurl reports. Failures come from bad targets, from a peer that resets or
 * stays silent, from the loss of the gateway's connections or of the whole tunnel, and from
 * time-outs and callbacks. A transfer that must be disturbed halfway runs on another thread
 * through start(), and the test waits for a sign of its progress before it steps in, where the
 * timing matters.
 */
#include <yrn/socket.h>

#include <atomic>

#include "e2e/http_engine/fixture.h"

namespace yrn {
namespace {

using namespace test;
using testing::HasSubstr;

class Failures : public EngineTest {
 protected:
  // The cancel callback answers `cancel`.
  void install_cancel_callback() {
    easy.set(CURLOPT_CANCELDATA, this);
    easy.set(
        CURLOPT_CANCELFUNCTION, +[](CURL* handle, void* data) -> int32_t {
          auto& self = *static_cast<Failures*>(data);
          EXPECT_EQ(handle, self.easy.get());
          ++self.times_asked;
          return self.cancel;
        });
  }

  // Atomic because start() runs the transfer on another thread, where the callback uses both
  // fields while the test does.
  std::atomic<bool> cancel = false;
  std::atomic<int> times_asked = 0;
};

TEST_F(Failures, ToConnectAreReportedAsTheTunnelsOwn) {
  struct Case {
    std::string url;
    CURLcode result;
    long error;
    std::string line;
  };
  // An empty line matches any text, so the tftp case checks no message.
  const Case cases[] = {
      {"http://nowhere.corp.test/", CURLE_COULDNT_RESOLVE_HOST, 0,
       "Could not resolve host: nowhere.corp.test; Host not found"},
      {kSite + ":81/", CURLE_COULDNT_CONNECT, 62,
       "Failed to connect to 10.77.0.1:  Connection refused "},
      {"http://[::1]/", CURLE_COULDNT_RESOLVE_HOST, 0, "Could not resolve host"},
      {"http://" + std::string(256, 'a'), CURLE_COULDNT_RESOLVE_HOST, 0, "resolve host"},
      {"tftp://10.77.0.1/file", CURLE_COULDNT_CONNECT, 0, ""},
      {"gibberish://10.77.0.1/", CURLE_UNSUPPORTED_PROTOCOL, 0, "gibberish"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(easy.perform(c.url), c.result);
    EXPECT_EQ(easy.info(CURLINFO_OS_ERRNO), c.error);
    EXPECT_THAT(easy.error(), HasSubstr(c.line));
    EXPECT_THAT(client.log(), HasSubstr(c.line));
  }
  easy.fetch(kSite + "/head");
  EXPECT_EQ(easy.error(), "");
}

TEST_F(Failures, ResetIsNotTakenForTheEndOfABody) {
  const Fd listener = listen_as_peer();
  // Without a length, only the end of the stream ends the body, so a reset must not pass for it.
  constexpr std::string_view kEndsWithTheStream = "HTTP/1.0 200 OK\r\n\r\nsome";

  auto result = start("http://" + kPeer);
  // The temporary descriptor closes with this statement, which ends the stream in order.
  answer(accept_tcp(listener), kEndsWithTheStream);
  EXPECT_EQ(result.get(), CURLE_OK);
  EXPECT_EQ(easy.body, "some");

  static std::atomic<bool> heard = false;
  easy.set(
      CURLOPT_HEADERFUNCTION, +[](char*, size_t, size_t count, void*) {
        heard = true;
        return count;
      });
  result = start("http://" + kPeer);
  Fd peer = accept_tcp(listener);
  answer(peer, kEndsWithTheStream);
  // A reset may discard data not yet read, so the test waits until the head has arrived.
  ASSERT_TRUE(eventually([] { return heard.load(); }));
  reset_connection(std::move(peer));
  EXPECT_EQ(result.get(), CURLE_RECV_ERROR);
  EXPECT_EQ(easy.info(CURLINFO_OS_ERRNO), -YRN_ECONNRESET);
  EXPECT_EQ(easy.error(), std::string("Recv failure: ") + yrn_strerror(YRN_ECONNRESET));
}

TEST_F(Failures, ATransferRidesOutABrokenConnectionToTheGateway) {
  const std::string content = to_text(pattern(1 << 20));
  const Fd listener = listen_as_peer();
  auto result = start("http://" + kPeer);
  const Fd peer = accept_tcp(listener);
  answer(peer, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(content.size()) + "\r\n\r\n");
  // The break falls between the head and a body of 1,048,576 bytes, whose length the head has
  // announced, so a loss would show.
  gateway.reset_connections();
  EXPECT_TRUE(send_all(peer, to_bytes(content)));
  EXPECT_EQ(result.get(), CURLE_OK) << easy.error();
  EXPECT_TRUE(easy.body == content);
}

TEST_F(Failures, EndOfTheTunnelEndsATransferAndRefusesTheNext) {
  const Fd listener = listen_as_peer();
  auto result = start("http://" + kPeer);
  const Fd peer = accept_tcp(listener);
  answer(peer, "HTTP/1.0 200 OK\r\n\r\nsome");
  YRN_API_DestroyTunnel();
  EXPECT_EQ(result.get(), CURLE_RECV_ERROR);

  // Without a tunnel a name already fails at the lookup, and an address only at its socket.
  EXPECT_EQ(easy.perform(kSite), CURLE_COULDNT_RESOLVE_HOST);
  EXPECT_EQ(easy.error(), "invoke yrn to resolve dns failed! err<1>");
  EXPECT_EQ(easy.perform("http://" + kPeer), CURLE_COULDNT_CONNECT);
  EXPECT_EQ(easy.error(), "sockfd = -45");
}

TEST_F(Failures, SilentTlsPeerObeysTheTimeOutAndTheCancelCallback) {
  const Fd listener = listen_as_peer();
  // Nobody accepts or answers on either listener. TCP connects through the backlog all the same,
  // and the TLS handshake then waits.
  const Fd host_listener = listen_tcp(kPeerPort);
  install_cancel_callback();
  cancel = true;
  EXPECT_EQ(easy.perform("https://" + kPeer), CURLE_ABORTED_BY_CALLBACK);
  easy.set(CURLOPT_MTM, 0L);
  EXPECT_EQ(easy.perform("https://127.0.0.1:7000"), CURLE_ABORTED_BY_CALLBACK);

  easy.set(CURLOPT_MTM, 1L);
  easy.reset();
  easy.set(CURLOPT_TIMEOUT_MS, 300L);
  // cancel is still true, so the time-out also shows that the reset took the callback away.
  EXPECT_EQ(easy.perform("https://" + kPeer), CURLE_OPERATION_TIMEDOUT);
}

TEST_F(Failures, CancelEndsAStalledBodyOnAReusedConnection) {
  easy.fetch(kSite + "/head");
  install_cancel_callback();
  auto result = start(kSite + "/slow?seconds=600");
  // Once the callback has been asked three times, the cancel is sure to meet a running transfer.
  EXPECT_TRUE(eventually([&] { return times_asked >= 3; }));
  cancel = true;
  EXPECT_EQ(result.get(), CURLE_ABORTED_BY_CALLBACK);
  cancel = false;
  // The cancelled connection is dropped. Had it been kept, this would be its third request, after
  // /head and /slow.
  EXPECT_THAT(easy.fetch(kSite + "/connection"), testing::EndsWith(" 1"));
}

TEST_F(Failures, OnlyProgressAndTimeOutsStopALookupOrAConnect) {
  gateway.change_script([](GatewayScript& script) { script.unanswered = {Msg::kName}; });
  install_cancel_callback();
  easy.set(CURLOPT_CONNECTTIMEOUT_MS, 700L);
  EXPECT_EQ(easy.perform("http://10.77.0.9/"), CURLE_OPERATION_TIMEDOUT);

  // Zero brings back libcurl's long default, so this time-out does not end the next transfer.
  easy.set(CURLOPT_CONNECTTIMEOUT_MS, 0L);
  easy.set(CURLOPT_NOPROGRESS, 0L);
  easy.set(CURLOPT_XFERINFODATA, &gateway);
  easy.set(
      CURLOPT_XFERINFOFUNCTION, +[](void* asked, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        // Zero lets the transfer go on, so it stops only once the gateway has seen a lookup.
        return static_cast<int>(static_cast<Gateway*>(asked)->count(Msg::kName));
      });
  EXPECT_EQ(easy.perform(kSite), CURLE_ABORTED_BY_CALLBACK);
  EXPECT_EQ(easy.error(), "the net option is terminated when dns resolve!");
  EXPECT_EQ(times_asked, 0);
}

}  // namespace
}  // namespace yrn
