// The calls that are not exported, and what only a moved clock or a failing pool can show.

#include "vsock/calls.h"

#include <chrono>

#include "log/log.h"
#include "os/kernel/sdk_state.h"
#include "support/client/socket_fixture.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"
#include "traffic/counters.h"

namespace yrn {
namespace {

using namespace test;
using namespace std::chrono_literals;

using InternalCalls = SocketTest;

// Counts the signals of a watch.
struct Signals {
  ReadySignal signal() {
    return {[](void* self) { ++static_cast<Signals*>(self)->count; }, this};
  }
  // Waits for equality, so a count that has gone past the wanted one does not pass.
  bool reach(int wanted) const {
    return eventually([&] { return count == wanted; });
  }

  std::atomic<int> count{0};
};

TEST_F(InternalCalls, AcceptWaitsForTheKernelAndGivesABlockingSocket) {
  const TunnelSocket listener;
  ASSERT_EQ(listener.bind(8000), 0);
  ASSERT_EQ(yrn_listen(listener.fd(), 5), 0);
  // Accept has to outwait this tiny receive timeout, because the caller connects after accept was
  // started.
  ASSERT_EQ(listener.set_option(YRN_SO_RCVTIMEO, YRN_TimeVal{0, 1}), 0);

  YRN_SockAddrIn peer{};
  int32_t length = sizeof peer;
  BlockedCall accept([&] { return yrn_accept(listener.fd(), &peer, &length); });
  const Fd caller = gateway.network().run([] { return connect_tcp(kFirstClientAddress, 8000); });
  const int32_t fd = accept.result();
  ASSERT_GT(fd, 0);
  EXPECT_EQ(ntohs(peer.sin_port), local_port(caller));

  BlockedCall receive([fd] { return receive_byte(fd); });
  ASSERT_TRUE(send_all(caller, to_bytes("x")));
  EXPECT_EQ(receive.result(), 1);

  // The one connection has been taken already, so accept finds none and must say so at once
  // instead of waiting.
  ASSERT_EQ(listener.set_non_blocking(), 0);
  EXPECT_EQ(yrn_accept(listener.fd(), nullptr, nullptr), YRN_EWOULDBLOCK);
}

TEST_F(InternalCalls, TlsPortIsRegisteredUntilTheClose) {
  EXPECT_EQ(yrn_setusetls(-1), YRN_EINVAL);
  EXPECT_EQ(yrn_setusetls(TunnelSocket().fd()), 1) << "a socket without a port";

  auto socket = TunnelSocket::connected_to(kEchoPort);
  // Read while the socket is still open, to be compared with the journal after the close.
  const uint16_t port = socket.local_port();
  ASSERT_EQ(yrn_setusetls(socket.fd()), 0);
  ASSERT_TRUE(gateway.await(Msg::kRegisterPort));
  // Release hands the descriptor over, so that the destructor does not close it a second time.
  ASSERT_EQ(yrn_close(socket.release()), 0);
  ASSERT_TRUE(gateway.await(Msg::kUnregisterPort));
  for (const Msg type : {Msg::kRegisterPort, Msg::kUnregisterPort}) {
    EXPECT_EQ(gateway.journal().of_type(type).front().number(Tag::kPort), port);
  }
}

TEST_F(InternalCalls, WatchSignalsOnceAndAtTheTunnelsEnd) {
  const auto socket = TunnelSocket::connected_to(kEchoPort);
  Signals signals;
  // What is ready already is returned and no signal is kept for it. The zero from the next call
  // means that nothing is ready and the watch is set.
  EXPECT_EQ(watch_socket(socket.fd(), kReadable | kWritable, signals.signal()), kWritable);
  ASSERT_EQ(watch_socket(socket.fd(), kReadable, signals.signal()), 0);
  // The first echo uses up the watch. The second makes the socket readable again, yet the count
  // stays at 1 until a new watch is set.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(send_byte(socket.fd()), 1);
    ASSERT_TRUE(signals.reach(1));
    ASSERT_EQ(socket.await_readable(), 1);
    ASSERT_EQ(receive_byte(socket.fd()), 1);
  }
  EXPECT_EQ(signals.count, 1);

  ASSERT_EQ(watch_socket(socket.fd(), kReadable, signals.signal()), 0);
  gateway.kick();
  EXPECT_TRUE(signals.reach(2));
}

TEST_F(InternalCalls, ConnectToASilentHostTimesOut) {
  lose_all_packets();
  const TunnelSocket socket;
  BlockedCall connect([&] { return socket.connect(kEchoPort); });
  // The clock moves in steps of one second, and the client catches up after each, so that its
  // timers run in order. The check at 74 comes after 74 seconds have passed; the loop ends after
  // 76, and the connect must have timed out between the two.
  for (int second = 0; second < 76; ++second) {
    if (second == 74) {
      EXPECT_FALSE(connect.has_returned());
    }
    advance_clock(1s);
    ASSERT_TRUE(client_has_caught_up());
  }
  EXPECT_EQ(connect.result(), YRN_ETIMEDOUT);
}

TEST_F(InternalCalls, LogTellsOfTrafficAndOfAMinuteWithout) {
  g_ulSdkLogLevel = static_cast<uint32_t>(LogLevel::kNotice);
  const TunnelSocket socket(YRN_SOCK_DGRAM);
  // Two datagrams but one line in the log: the change to busy is told, not the single packets.
  for (int round = 0; round < 2; ++round) ASSERT_EQ(socket.send_to(Bytes(1), kEchoPort), 1);
  EXPECT_EQ(client.count_in_log("from idle to busy"), 1U);
  advance_clock(61s);
  EXPECT_TRUE(client.await_log("from busy to idle"));
}

TEST_F(InternalCalls, SuspendedNetworkSwallowsWhatIsSent) {
  const auto socket = TunnelSocket::connected_to(kEchoPort);
  sdk_state().network_suspended = true;
  // The caller is told that all 4 bytes went out, while the drop counter rises by one. The later
  // echo returns just "kept", which shows that the lost bytes were not held back and sent
  // afterwards.
  EXPECT_EQ(yrn_send(socket.fd(), "lost", 4, 0), 4);
  sdk_state().network_suspended = false;
  EXPECT_EQ(g_counters.vsock_drops.get(), 1U);
  EXPECT_EQ(to_text(socket.echo(to_bytes("kept"))), "kept");
}

TEST_F(InternalCalls, SocketThatLacksMemoryLeavesItsDescriptorFree) {
  int32_t fd = 0;
  // Each round lets one more allocation succeed before the failure, so the failure moves through
  // the call until it no longer hits. Had a failed attempt kept its descriptor, the first success
  // would not get 1.
  for (uint32_t successes = 0; fd <= 0; ++successes) {
    const FailingAllocations failing(successes, 1);
    fd = yrn_socket(YRN_AF_INET, YRN_SOCK_STREAM, 0);
  }
  EXPECT_EQ(fd, 1);
}

}  // namespace
}  // namespace yrn
