/*
 * Runs libcurl transfers whose connections go through the tunnel, and checks how these are opened,
 * bound, reused, sent by way of a proxy and closed. Mostly a transfer runs on the test's own
 * thread against the web server. Where the test plays the peer or the proxy, start() runs the
 * transfer on another thread while the test accepts, reads and answers, and get() then collects
 * the result. The server's pages, libcurl's own information and the gateway's message counts serve
 * as evidence.
 */
#include <sched.h>
#include <sys/mount.h>
#include <yrn/socket.h>

#include "e2e/http_engine/fixture.h"
#include "support/client/held_descriptors.h"
#include "support/temp_dir.h"

namespace yrn {
namespace {

using namespace test;
using testing::EndsWith;
using testing::HasSubstr;
using Connections = EngineTest;

// Content-Length ends the body, so the connection can stay open for another request.
constexpr std::string_view kKeptAlive = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// Has the form address:port, as the server's /peer page tells it.
std::string local_endpoint(const EasyHandle& easy) {
  return easy.info<char*>(CURLINFO_LOCAL_IP) +
         (":" + std::to_string(easy.info(CURLINFO_LOCAL_PORT)));
}

TEST_F(Connections, AreReusedAndReportTheTunnelsAddresses) {
  const std::string plain = easy.fetch(kSite + "/peer");
  EXPECT_EQ(local_endpoint(easy), plain);
  const std::string secure = easy.fetch(kSecureSite + "/peer");
  EXPECT_EQ(local_endpoint(easy), secure);
  EXPECT_EQ(easy.info(CURLINFO_PRIMARY_PORT), kHttpsPort);

  easy.reset();
  // Back on the first connection, past the TLS one: this is its second request, and the addresses
  // below are its own.
  EXPECT_THAT(easy.fetch(kSite + "/connection"), EndsWith(" 2"));
  EXPECT_EQ(local_endpoint(easy), plain);
  EXPECT_STREQ(easy.info<char*>(CURLINFO_PRIMARY_IP), "10.77.0.1");
  EXPECT_EQ(easy.info(CURLINFO_PRIMARY_PORT), kHttpPort);
  // One lookup for each new connection, none for the reused one.
  EXPECT_EQ(gateway.count(Msg::kName), 2U);
}

// libcurl then meets streams with abstract names, which it cannot tell apart. The build folder,
// and with it the CA's file, may lie under /tmp: the CA is handed over in memory.
TEST_F(Connections, WorkWithoutAWritableTemporaryFolderButAreNotReused) {
  std::string ca = read_file(test_ca_file());
  ASSERT_FALSE(ca.empty());
  curl_blob ca_blob{.data = ca.data(), .len = ca.size(), .flags = CURL_BLOB_COPY};
  easy.set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  easy.set(CURLOPT_CAINFO_BLOB, &ca_blob);
  ASSERT_EQ(unshare(CLONE_NEWNS), 0);
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  for (const char* folder : {"/dev/shm", "/tmp"}) {
    ASSERT_EQ(mount("read-only", folder, "tmpfs", MS_RDONLY, nullptr), 0) << folder;
  }
  // The environment may name another folder, which would still be writable.
  setenv("TMPDIR", "/tmp", 1);
  EXPECT_THAT(easy.fetch(kSite + "/connection"), EndsWith(" 1"));
  EXPECT_THAT(easy.fetch(kSite + "/connection"), EndsWith(" 1"));
  EXPECT_THAT(easy.fetch(kSecureSite + "/connection"), EndsWith(" 1"));
}

TEST_F(Connections, EndWithADisconnectOrThePeersCloseAndLeaveNothingBehind) {
  const Fd listener = listen_as_peer();
  const auto request_on_new_connection = [&] {
    auto result = start("http://" + kPeer);
    // A reused connection would leave this waiting, so each call proves that the last connection
    // was given up.
    Fd peer = accept_tcp(listener);
    answer(peer, kKeptAlive);
    EXPECT_EQ(result.get(), CURLE_OK) << easy.error();
    return peer;
  };
  const HeldDescriptors descriptors;
  const size_t threads = count_threads();

  Fd peer = request_on_new_connection();
  yrn_http_disconnect(easy.get());
  char byte = 0;
  EXPECT_EQ(recv(peer.get(), &byte, 1, 0), 0);

  // The peer ends one connection in order and one with a reset, and the handle closes the last
  // while the peer still has it open.
  request_on_new_connection().reset();
  reset_connection(request_on_new_connection());
  peer = request_on_new_connection();
  EXPECT_EQ(curl_easy_disconnect(easy.get()), CURLE_OK);
  peer.reset();
  EXPECT_TRUE(eventually([&] { return count_threads() == threads; }));
  EXPECT_TRUE(descriptors.given_back());
}

TEST_F(Connections, TunnelTypeRegistersThePortUntilTheClose) {
  easy.fetch(kSite + "/head");
  EXPECT_EQ(gateway.count(Msg::kRegisterPort), 0U);

  easy.set(CURLOPT_TUNNELTYPE, 1L);
  // The option is set before the reset and outlasts it, as the registration below shows.
  easy.reset();
  easy.fetch("http://10.77.0.1/head");
  ASSERT_TRUE(gateway.await(Msg::kRegisterPort));
  // The request is over, but the kept connection still needs its port.
  EXPECT_EQ(gateway.count(Msg::kUnregisterPort), 0U);
  yrn_http_disconnect(easy.get());
  EXPECT_TRUE(gateway.await(Msg::kUnregisterPort));
}

TEST_F(Connections, UseTheHostsSocketsWhileTheOptionIsOffAndInACopy) {
  const WebServer on_host;
  on_host.put("where", "host");
  web.put("where", "tunnel");
  add_name("localhost");
  const std::string url = "http://localhost/where";

  EXPECT_EQ(easy.fetch(url), "tunnel");
  EasyHandle copy(curl_easy_duphandle(easy.get()));
  EXPECT_EQ(copy.fetch(url), "host");
  easy.set(CURLOPT_MTM, 0L);
  EXPECT_EQ(easy.fetch(url), "host");
  EXPECT_STREQ(easy.info<char*>(CURLINFO_PRIMARY_IP), "127.0.0.1");
  // A kept connection to the host, for the same name and port, must not serve the next request.
  easy.set(CURLOPT_MTM, 1L);
  EXPECT_EQ(easy.fetch(url), "tunnel");
}

TEST_F(Connections, BindToTheFirstFreePortOfTheRange) {
  const int32_t taken = yrn_socket(YRN_AF_INET, YRN_SOCK_STREAM, 0);
  const sockaddr_in address = endpoint(client.address(), 4000);
  ASSERT_EQ(yrn_bind(taken, &address, sizeof address), 0);

  easy.set(CURLOPT_INTERFACE, dotted(client.address()).c_str());
  easy.set(CURLOPT_LOCALPORT, 4000L);
  // Without a range only port 4000 is tried, and the socket above holds it.
  EXPECT_EQ(easy.perform(kSite + "/peer"), CURLE_INTERFACE_FAILED);
  EXPECT_EQ(easy.info(CURLINFO_OS_ERRNO), -YRN_EADDRINUSE);
  EXPECT_THAT(easy.error(), HasSubstr("bind failed with errno 48: "));
  EXPECT_EQ(client.count_in_log("bindlocal failed with res = 45"), 1U);

  // Two ports from 4000 on: the first is taken, so 4001 is bound.
  easy.set(CURLOPT_LOCALPORTRANGE, 2L);
  EXPECT_THAT(easy.fetch(kSite + "/peer"), EndsWith(":4001"));
}

TEST_F(Connections, SocketCallbacksDealInTunnelSockets) {
  struct Seen {
    uint32_t address = 0;
    int opened = -1, configured = -1, closed = -1;
    int verdict = CURL_SOCKOPT_OK;
  };
  static Seen seen;
  easy.set(
      CURLOPT_OPENSOCKETFUNCTION, +[](void*, curlsocktype, curl_sockaddr* target) {
        auto* address = reinterpret_cast<sockaddr_in*>(&target->addr);
        seen.address = ntohl(address->sin_addr.s_addr);
        // The URL asks for port 81, so the fetch succeeds only if libcurl connects to the address
        // as changed here.
        address->sin_port = htons(kHttpPort);
        return seen.opened = yrn_socket(target->family, target->socktype, target->protocol);
      });
  easy.set(
      CURLOPT_SOCKOPTFUNCTION, +[](void*, curl_socket_t socket, curlsocktype) {
        seen.configured = socket;
        return seen.verdict;
      });
  easy.set(
      CURLOPT_CLOSESOCKETFUNCTION,
      +[](void*, curl_socket_t socket) { return yrn_close(seen.closed = socket); });

  easy.fetch(kSite + ":81/head");
  yrn_http_disconnect(easy.get());
  EXPECT_EQ(seen.address, kPrivateHost);
  EXPECT_EQ(seen.configured, seen.opened);
  EXPECT_EQ(seen.closed, seen.opened);

  // The other fields go back to their defaults, so the sockets compared below come from this
  // transfer.
  seen = {.verdict = CURL_SOCKOPT_ERROR};
  EXPECT_EQ(easy.perform(kSite + "/head"), CURLE_ABORTED_BY_CALLBACK);
  EXPECT_EQ(easy.error(), "fsockopt failed with errno = 1");
  EXPECT_EQ(seen.closed, seen.opened);
}

TEST_F(Connections, ReachAnHttpProxyThroughTheTunnelUnlessTheHostIsExcepted) {
  easy.set(CURLOPT_PROXY, (kSite + ":80").c_str());
  EXPECT_THAT(easy.fetch("http://far.test/head"), HasSubstr("GET http://far.test/head HTTP"));

  // This name does not resolve, so the error shows that the proxy was tried, and success that it
  // was passed over.
  easy.set(CURLOPT_PROXY, "nowhere.corp.test");
  const std::tuple<const char*, std::string, CURLcode> cases[] = {
      {"", kSite, CURLE_COULDNT_RESOLVE_PROXY},
      {"orp.test", kSite, CURLE_COULDNT_RESOLVE_PROXY},
      {"10.78.0.0/16", "http://10.77.0.1", CURLE_COULDNT_RESOLVE_PROXY},
      {"a.test, .CORP.test", kSite, CURLE_OK},
      {"10.77.0.0/16", "http://10.77.0.1", CURLE_OK},
      {"*", kSite, CURLE_OK},
  };
  for (const auto& [exceptions, site, result] : cases) {
    easy.set(CURLOPT_NOPROXY, exceptions);
    EXPECT_EQ(easy.perform(site + "/head"), result) << exceptions;
  }
}

TEST_F(Connections, GiveASocksProxyTheNameToResolve) {
  const Fd listener = listen_as_peer();
  easy.set(CURLOPT_PROXY, ("socks5://" + kPeer).c_str());
  auto result = start("http://far.test/");

  const Fd proxy = accept_tcp(listener);
  // The inner read takes the version and the number of methods, the outer one that many methods.
  receive_up_to(proxy, receive_up_to(proxy, 2).at(1));
  send_all(proxy, from_hex("05 00"));
  // Fifteen bytes: four that end in type 03, for a name, one for the length 8, eight letters, and
  // the port 0050, which is 80.
  EXPECT_EQ(to_hex(receive_up_to(proxy, 15)), "0501000308" + to_hex(to_bytes("far.test")) + "0050");
  send_all(proxy, from_hex("05 00 00 01 00000000 0000"));
  answer(proxy, kKeptAlive);
  EXPECT_EQ(result.get(), CURLE_OK) << easy.error();
  EXPECT_EQ(easy.body, "ok");
}

}  // namespace
}  // namespace yrn
