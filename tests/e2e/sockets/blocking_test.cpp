// Every way in which a blocked call ends.

#include <chrono>
#include <list>

#include "support/client/socket_fixture.h"

namespace yrn {
namespace {

using namespace test;
using namespace std::chrono_literals;

using Blocking = SocketTest;

BlockedCall blocked_receive(const TunnelSocket& socket) {
  return BlockedCall([fd = socket.fd()] { return receive_byte(fd); });
}

BlockedCall blocked_select(const TunnelSocket& socket) {
  return BlockedCall([fd = socket.fd()] {
    VsockFdSet set = set_of({fd});
    return yrn_select(set.width, &set, nullptr, nullptr, nullptr);
  });
}

TEST_F(Blocking, ConnectToAClosedPortIsRefused) {
  EXPECT_EQ(TunnelSocket().connect(kClosedPort), YRN_ECONNREFUSED);

  const TunnelSocket socket;
  ASSERT_EQ(socket.set_non_blocking(), 0);
  EXPECT_EQ(socket.connect(kClosedPort), YRN_EINPROGRESS);
  EXPECT_EQ(socket.await_writable(), 1);
  EXPECT_EQ(socket.connect(kClosedPort), YRN_ECONNREFUSED);
}

TEST_F(Blocking, NonBlockingConnectReportsItsSuccessOnce) {
  const TunnelSocket socket;
  ASSERT_EQ(socket.set_non_blocking(), 0);
  EXPECT_EQ(socket.connect(kEchoPort), YRN_EINPROGRESS);
  EXPECT_EQ(socket.await_writable(), 1);
  EXPECT_EQ(socket.connect(kEchoPort), 0);
  EXPECT_EQ(socket.connect(kEchoPort), YRN_EISCONN);

  lose_all_packets();
  const TunnelSocket unanswered;
  ASSERT_EQ(unanswered.set_non_blocking(), 0);
  EXPECT_EQ(unanswered.connect(kEchoPort), YRN_EINPROGRESS);
  EXPECT_EQ(unanswered.connect(kEchoPort), YRN_EALREADY);
}

TEST_F(Blocking, TimeOutsLastAsLongAsTheySay) {
  const auto socket = TunnelSocket::connected_to(kEchoPort);
  ASSERT_EQ(socket.set_option(YRN_SO_RCVTIMEO, YRN_TimeVal{0, 1'200'000}), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(receive_byte(socket.fd()), YRN_ETIMEDOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1200ms);

  const YRN_TimeVal briefly{0, 30'000};
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(socket.await_readable(&briefly), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

  lose_all_packets();
  fill_send_buffer(socket);
  ASSERT_EQ(socket.set_option(YRN_SO_SNDTIMEO, YRN_TimeVal{0, 0}), 0);
  EXPECT_EQ(send_byte(socket.fd()), YRN_ETIMEDOUT);
}

TEST_F(Blocking, FlagsNeverMakeAReceiveWaitForMore) {
  const auto socket = TunnelSocket::connected_to(kEchoPort);
  EXPECT_EQ(receive_byte(socket.fd(), YRN_MSG_DONTWAIT), YRN_EWOULDBLOCK);
  ASSERT_EQ(send_byte(socket.fd()), 1);
  EXPECT_EQ(receive_byte(socket.fd(), YRN_MSG_PEEK), 1);
  Bytes buffer(1 << 20);
  EXPECT_EQ(yrn_recv(socket.fd(), buffer.data(), 1 << 20, YRN_MSG_WAITALL), 1);
}

TEST_F(Blocking, ReceiversOfOneSocketAreServedInOrder) {
  const TunnelSocket socket(YRN_SOCK_DGRAM);
  const auto receive = [&] { return static_cast<int32_t>(socket.receive_datagram().size()); };
  BlockedCall first(receive);
  BlockedCall second(receive);
  BlockedCall select = blocked_select(socket);

  ASSERT_EQ(socket.send_to(Bytes(1), kEchoPort), 1);
  EXPECT_EQ(first.result(), 1);
  EXPECT_EQ(select.result(), 1);
  EXPECT_FALSE(second.has_returned());
  ASSERT_EQ(socket.send_to(Bytes(2), kEchoPort), 2);
  EXPECT_EQ(second.result(), 2);
}

TEST_F(Blocking, AnotherThreadCanEndTheWait) {
  const struct {
    const char* name;
    std::function<int32_t(TunnelSocket&)> action;
    int32_t result;
  } cases[] = {
      {"close", [](TunnelSocket& socket) { return yrn_close(socket.release()); }, YRN_ENOTSOCK},
      {"shutdown", [](TunnelSocket& socket) { return yrn_shutdown(socket.fd(), YRN_SHUT_RDWR); },
       YRN_ESHUTDOWN},
      {"non-blocking", [](TunnelSocket& socket) { return socket.set_non_blocking(256); },
       YRN_EWOULDBLOCK},
  };
  std::list<TunnelSocket> sockets;
  while (sockets.size() < std::size(cases))
    sockets.push_back(TunnelSocket::connected_to(kEchoPort));
  lose_all_packets();

  for (const auto& [name, action, result] : cases) {
    SCOPED_TRACE(name);
    TunnelSocket& socket = sockets.front();
    fill_send_buffer(socket);
    BlockedCall send([fd = socket.fd()] { return send_byte(fd); });
    BlockedCall receive = blocked_receive(socket);
    EXPECT_EQ(action(socket), 0);
    EXPECT_EQ(send.result(), result);
    EXPECT_EQ(receive.result(), result);
    sockets.pop_front();
  }
}

TEST_F(Blocking, SelectEndsWhenItsSocketIsClosedOrShutDown) {
  auto closed = TunnelSocket::connected_to(kEchoPort);
  const auto shut = TunnelSocket::connected_to(kEchoPort);
  BlockedCall on_closed = blocked_select(closed);
  BlockedCall on_shut = blocked_select(shut);

  ASSERT_EQ(yrn_close(closed.release()), 0);
  EXPECT_EQ(on_closed.result(), YRN_EBADF);
  ASSERT_EQ(yrn_shutdown(shut.fd(), YRN_SHUT_RD), 0);
  EXPECT_EQ(on_shut.result(), 1);
}

TEST_F(Blocking, ResetByThePeerEndsTheWait) {
  const Fd listener = gateway.network().run([] { return listen_tcp(); });
  const auto socket = TunnelSocket::connected_to(local_port(listener));
  BlockedCall receive = blocked_receive(socket);
  reset_connection(accept_tcp(listener));
  EXPECT_EQ(receive.result(), YRN_ECONNRESET);
}

TEST_F(Blocking, DestroyReleasesReceiveAndEndlessSelect) {
  auto socket = TunnelSocket::connected_to(kEchoPort);
  BlockedCall receive = blocked_receive(socket);
  BlockedCall select = blocked_select(socket);

  ASSERT_EQ(YRN_API_DestroyTunnel(), 0U);
  EXPECT_EQ(receive.result(), YRN_EOPNOTSUPP);
  EXPECT_EQ(select.result(), YRN_EOPNOTSUPP);

  ASSERT_EQ(client.next_report().value().status, YRN_TUNNEL_OFFLINE);
  EXPECT_EQ(send_byte(socket.fd()), YRN_EPERM);
  EXPECT_EQ(socket.await_readable(), YRN_EPERM);
  EXPECT_EQ(receive_byte(socket.fd()), YRN_EOPNOTSUPP);
  EXPECT_EQ(yrn_socket(YRN_AF_INET, YRN_SOCK_STREAM, 0), YRN_EOPNOTSUPP);
  EXPECT_EQ(yrn_close(socket.release()), 0);

  ASSERT_TRUE(log_in());
  EXPECT_EQ(to_text(TunnelSocket::connected_to(kEchoPort).echo(to_bytes("again"))), "again");
}

TEST_F(Blocking, CleanEnvAmidCallsLetsAllReturn) {
  const auto quiet = TunnelSocket::connected_to(kEchoPort);
  BlockedCall receive = blocked_receive(quiet);
  BlockedCall select = blocked_select(quiet);

  constexpr int kBusyThreads = 8;
  std::atomic<int> under_way{0};
  std::list<std::jthread> threads;
  while (threads.size() < kBusyThreads) {
    threads.emplace_back([&] {
      const auto socket = TunnelSocket::connected_to(kEchoPort);
      ++under_way;
      while (send_byte(socket.fd()) > 0 && receive_byte(socket.fd()) > 0) {
        yrn_close(yrn_socket(YRN_AF_INET, YRN_SOCK_DGRAM, 0));
      }
    });
  }
  EXPECT_TRUE(eventually([&] { return under_way == kBusyThreads; }));

  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  const std::string log = client.log();
  threads.clear();
  EXPECT_EQ(receive.result(), YRN_ENOTSOCK);
  EXPECT_EQ(select.result(), YRN_EINTR);
  EXPECT_EQ(yrn_close(quiet.fd()), YRN_EPERM);
  EXPECT_EQ(client.log(), log);
}

}  // namespace
}  // namespace yrn
