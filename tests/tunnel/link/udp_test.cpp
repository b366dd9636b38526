#include "tunnel/link/link_fixture.h"

namespace yrn {
namespace {

using namespace test;

class UdpChannel : public Link {
 protected:
  UdpChannel() { require(CSWM_API_CreateUDPConnect("127.0.0.1", gateway.port) == 0, "UDP"); }

  static void send(std::string_view text, HostEndpoint to, SendKind kind = SendKind::kData) {
    OutputIOBufPtr buffer = copy_into_output_buffer(bytes_of(text), Placement::kBack);
    buffer->destination = to;
    buffer->sendFlag = kind;
    CSWM_API_AddOutputIOBufToUDPConn(std::move(buffer));
  }

  std::string receive() {
    std::array<uint8_t, 100> buffer{};
    const int count = host::receive_bytes(socket.get(), buffer, &client);
    return to_text(ByteView{buffer}.first(std::max(count, 0)));
  }

  void send_to_client(const Fd& from, std::string_view text) const {
    host::send_bytes(from.get(), bytes_of(text), &client);
  }

  // The gateway's port is closed for one datagram.
  void bounce() {
    const int reports = owner.udp_renewals + owner.udp_surrenders;
    socket.reset();
    send("lost", gateway);
    ASSERT_TRUE(eventually([&] { return owner.udp_renewals + owner.udp_surrenders > reports; }));
    socket = bind_udp(gateway.port);
  }

  Fd socket = bind_udp();
  const HostEndpoint gateway{kLoopback, local_port(socket)};
  HostEndpoint client;
};

TEST_F(UdpChannel, ExistsOnceAndUntilTheTunnelEnds) {
  HostEndpoint told;
  EXPECT_EQ(CSWM_API_CreateUDPConnect("127.0.0.9", 9), 0U);
  EXPECT_EQ(CSWM_API_GetYrnUdpInfo(told), 0U);
  EXPECT_EQ(told, gateway);
  EXPECT_EQ(CSWM_API_GetConnTypeMask(), kConnTypeUdp);

  CSWM_API_DestroyTunnel();
  EXPECT_EQ(CSWM_API_GetYrnUdpInfo(told), 1U);
  EXPECT_EQ(told, HostEndpoint{});
}

TEST_F(UdpChannel, TellsTheGatewayFromStrangersAndShrugsOffEmptyDatagrams) {
  send("hello", gateway);
  ASSERT_EQ(receive(), "hello");
  const Fd stranger = bind_udp();
  for (int i = 0; i < 5; ++i) send_to_client(stranger, "");
  send_to_client(stranger, "forged");
  send_to_client(socket, "genuine");

  ASSERT_TRUE(owner.await_arrivals(2));
  const std::vector<NotingOwner::Arrival> expected{{to_bytes("forged"), false},
                                                   {to_bytes("genuine"), true}};
  EXPECT_EQ(owner.arrivals(), expected);
  EXPECT_EQ(owner.local_port, client.port);
  EXPECT_EQ(owner.udp_renewals + owner.udp_surrenders, 0);
}

TEST_F(UdpChannel, ThreeEmptyDatagramsInARowFromTheGatewayEndIt) {
  send("hello", gateway);
  ASSERT_EQ(receive(), "hello");
  const Fd stranger = bind_udp();
  size_t arrivals = 0;
  // g and s: empty datagrams from the gateway and from a stranger; G: a good one. The stranger's
  // mark at the end shows when all before it have been read.
  const auto play = [&](std::string_view datagrams) {
    for (const char kind : datagrams) {
      send_to_client(kind == 's' ? stranger : socket, kind == 'G' ? "good" : "");
      if (kind == 'G') ++arrivals;
    }
    send_to_client(stranger, "mark");
    return owner.await_arrivals(++arrivals);
  };

  ASSERT_TRUE(play("ggsss"));
  ASSERT_TRUE(play("Gsgsgss"));
  EXPECT_EQ(owner.udp_surrenders, 0);
  EXPECT_EQ(CSWM_API_GetConnTypeMask(), kConnTypeUdp);

  send_to_client(socket, "");
  ASSERT_TRUE(eventually([&] { return owner.udp_surrenders == 1; }));
  EXPECT_TRUE(eventually([] { return CSWM_API_GetConnCount() == 0; }));
  EXPECT_EQ(owner.udp_renewals, 0);
}

TEST_F(UdpChannel, ProbesToDeadPeersCostTheGatewayNoDatagram) {
  for (int i = 0; i < 20; ++i) {
    send("closed port", {kLoopback, 9}, SendKind::kBypassDetect);
    send("no route", {ipv4(192, 0, 2, 1), 9}, SendKind::kBypassDetect);
    send(std::to_string(i), gateway);
  }
  for (int i = 0; i < 20; ++i) ASSERT_EQ(receive(), std::to_string(i));
  EXPECT_EQ(owner.udp_renewals + owner.udp_surrenders, 0);
}

TEST_F(UdpChannel, ASendErrorRenewsTheSocketAndKeepsTheQueue) {
  send("no route", {ipv4(192, 0, 2, 1), 9});
  send("next", gateway);
  EXPECT_EQ(receive(), "next");
  EXPECT_EQ(owner.udp_renewals, 1);
  EXPECT_TRUE(eventually([&] { return owner.local_port == client.port; }));
}

TEST_F(UdpChannel, ThreeErrorsInARowAboutTheGatewayEndIt) {
  bounce();
  bounce();
  send("alive?", gateway);
  ASSERT_EQ(receive(), "alive?");
  send_to_client(socket, "alive");
  ASSERT_TRUE(owner.await_arrivals(1));

  bounce();
  bounce();
  EXPECT_EQ(owner.udp_surrenders, 0);
  bounce();
  EXPECT_EQ(owner.udp_surrenders, 1);
  EXPECT_TRUE(eventually([] { return CSWM_API_GetConnCount() == 0; }));
}

}  // namespace
}  // namespace yrn
