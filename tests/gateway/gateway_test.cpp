// The test gateway on its own, so that a fault in it is not taken for one in the library.

#include "support/gateway/gateway.h"

#include <gtest/gtest.h>

#include <future>

#include "support/gateway/tun_client.h"

namespace yrn::test {
namespace {

// Each way at once, so that a connection's reader and sender, and the kernel's, all run together.
TEST(TestGateway, CarriesTheKernelsTcpBothWaysOverAFaultyWire) {
  isolate_network();
  Gateway gateway({.faults = {.drop = 0.002, .duplicate = 0.01, .reorder = 0.01}});
  const NetworkNamespace home;
  const TunClient client(gateway.port(), home);
  const Fd listener = gateway.network().run([] { return listen_tcp(); });
  EXPECT_FALSE(connect_tcp(kPrivateHost, local_port(listener))) << "reached without the tunnel";

  const Bytes down = pattern(4 << 20);
  const Bytes up = pattern(4 << 20, 2);
  // Sends, then ends its side, while it takes in the other's to the end.
  const auto exchange = [](const Fd& socket, const Bytes& out) {
    auto sending = std::async(std::launch::async, [&] {
      send_all(socket, out);
      shutdown(socket.get(), SHUT_WR);
    });
    const Bytes in = receive_up_to(socket);
    sending.get();
    return digest_of(in);
  };
  auto server =
      std::async(std::launch::async, [&] { return exchange(accept_tcp(listener), down); });
  const Fd connection = home.run([&] { return connect_tcp(kPrivateHost, local_port(listener)); });
  EXPECT_EQ(exchange(connection, up), digest_of(down));
  EXPECT_EQ(server.get(), digest_of(up));
  EXPECT_EQ(gateway.journal().malformed, 0U);
}

}  // namespace
}  // namespace yrn::test
