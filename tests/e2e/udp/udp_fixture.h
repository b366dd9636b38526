// A tunnel in UDP mode, a datagram socket on it, and an echo server behind the gateway.

#pragma once

#include <optional>

#include "support/client/client.h"
#include "support/client/tunnel_socket.h"
#include "support/echo_server.h"

namespace yrn::test {

class UdpTest : public TunnelTest {
 protected:
  static constexpr uint16_t kLocalPort = 4000;
  static constexpr UdpEnds kOutward{kFirstClientAddress, kLocalPort, kPrivateHost, kEchoPort};
  static constexpr UdpEnds kInward{kPrivateHost, kEchoPort, kFirstClientAddress, kLocalPort};

  void go_online(GatewayScript script = {}) {
    script.keep_traffic = true;
    gateway.change_script([&](GatewayScript& current) { current = script; });
    ASSERT_TRUE(log_in(YRN_TUNNEL_MODE_UDP));
    socket.emplace(YRN_SOCK_DGRAM);
    ASSERT_EQ(socket->bind(kLocalPort), 0);
    ASSERT_EQ(socket->set_option(YRN_SO_RCVTIMEO, YRN_TimeVal{kPatience.count(), 0}), 0);
  }

  [[nodiscard]] bool echoes(const Bytes& payload) const {
    return socket->send_to(payload, kEchoPort) > 0 && socket->receive_datagram() == payload;
  }

  // The first byte of the datagram that carries a payload there and back; 0 if TLS carries it.
  int mark_of_an_echo() const {
    const GatewayJournal before = gateway.journal();
    EXPECT_TRUE(echoes(pattern(100)));
    const GatewayJournal after = gateway.journal();
    if (after.udp_packets_in == before.udp_packets_in) return 0;
    EXPECT_GT(after.udp_packets_out, before.udp_packets_out);
    return after.datagrams.back()[0];
  }

  const EchoServer server{gateway.network()};
  std::optional<TunnelSocket> socket;
};

}  // namespace yrn::test
