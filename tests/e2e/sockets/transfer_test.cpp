#include <yrn/statistics.h>

#include <cstring>
#include <list>

#include "support/client/socket_fixture.h"

namespace yrn {
namespace {

using namespace test;

using Transfer = SocketTest;

TEST_F(Transfer, EightThreadsMoveDataBothWaysBlockingAndWithSelect) {
  constexpr size_t kStreams = 8;
  constexpr size_t kSize = 2 << 20;
  ASSERT_EQ(YRN_API_SetStatisticSwitch(1), 0U);

  std::list<std::jthread> threads;
  for (size_t stream = 0; stream < kStreams; ++stream) {
    threads.emplace_back([stream] {
      const auto socket = TunnelSocket::connected_to(kEchoPort);
      ASSERT_EQ(socket.set_non_blocking(stream % 2), 0);
      const Bytes data = pattern(kSize, stream + 1);
      EXPECT_EQ(digest_of(socket.echo(data)), digest_of(data)) << "stream " << stream;
    });
  }
  threads.clear();

  EXPECT_EQ(client.statistics().bytes_sent, kStreams * kSize);
  EXPECT_EQ(client.statistics().bytes_received, kStreams * kSize);
}

TEST_F(Transfer, SurvivesCutsOfTheTunnel) {
  constexpr size_t kPiece = 1 << 20;
  constexpr size_t kCuts = 3;
  const Bytes data = pattern((kCuts + 1) * kPiece);
  const auto socket = TunnelSocket::connected_to(kEchoPort);
  const std::jthread sender([&] { EXPECT_TRUE(socket.send_all(data)); });

  Bytes received = socket.receive_up_to(kPiece);
  for (size_t cut = 0; cut < kCuts; ++cut) {
    gateway.reset_connections();
    const Bytes piece = socket.receive_up_to(kPiece);
    received.insert(received.end(), piece.begin(), piece.end());
    EXPECT_TRUE(client.resumes());
  }
  EXPECT_EQ(digest_of(received), digest_of(data));
}

TEST_F(Transfer, HalfClosedStreamIsReadToItsEnd) {
  const auto socket = TunnelSocket::connected_to(kEchoPort);
  ASSERT_TRUE(socket.send_all(to_bytes("last words")));
  ASSERT_EQ(yrn_shutdown(socket.fd(), YRN_SHUT_WR), 0);
  EXPECT_EQ(to_text(socket.receive_up_to()), "last words");
  EXPECT_EQ(receive_byte(socket.fd()), 0);
}

// Each connection that this side closes first waits out its close on a local port; a bounded
// number of them wait, so closing first never runs the ports out.
TEST_F(Transfer, ConnectionsClosedFirstOutnumberTheLocalPorts) {
  constexpr int kLocalPorts = 5000 - 1024 + 1;
  constexpr int kConnections = kLocalPorts + 500;
  for (int made = 0; made < kConnections; ++made) {
    TunnelSocket socket;
    ASSERT_EQ(socket.connect(kEchoPort), 0) << "connection " << made;
    ASSERT_EQ(yrn_shutdown(socket.fd(), YRN_SHUT_WR), 0);
    ASSERT_EQ(receive_byte(socket.fd()), 0) << "connection " << made;
  }
}

TEST_F(Transfer, FiveHundredBlockedReceiversStarveNobody) {
  constexpr size_t kReceivers = 500;
  std::list<TunnelSocket> sockets;
  std::list<BlockedCall> receivers;
  while (sockets.size() < kReceivers) {
    const int32_t fd = sockets.emplace_back(TunnelSocket::connected_to(kEchoPort)).fd();
    receivers.emplace_back([fd] { return receive_byte(fd); });
  }

  const Bytes data = pattern(1 << 20);
  EXPECT_EQ(digest_of(TunnelSocket::connected_to(kEchoPort).echo(data)), digest_of(data));

  for (const TunnelSocket& socket : sockets) EXPECT_EQ(send_byte(socket.fd()), 1);
  for (BlockedCall& receiver : receivers) EXPECT_EQ(receiver.result(), 1);
}

TEST_F(Transfer, DatagramsKeepTheirBoundsAndNameTheirSender) {
  ASSERT_EQ(YRN_API_SetStatisticSwitch(1), 0U);
  const TunnelSocket socket(YRN_SOCK_DGRAM);
  for (const int32_t size : {1, 1200, 8000}) {
    const Bytes datagram = pattern(size);
    ASSERT_EQ(socket.send_to(datagram, kEchoPort), size);
    YRN_SockAddrIn sender{};
    EXPECT_EQ(socket.receive_datagram(&sender), datagram);
    const YRN_SockAddrIn server_address = tunnel_endpoint(kPrivateHost, kEchoPort);
    EXPECT_EQ(memcmp(&sender, &server_address, sizeof sender), 0);
  }
  EXPECT_EQ(client.statistics().datagrams_sent, 3U);
  EXPECT_EQ(client.statistics().datagrams_received, 3U);
}

}  // namespace
}  // namespace yrn
