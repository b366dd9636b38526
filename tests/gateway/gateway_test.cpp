// The test gateway on its own, so that a fault in it is not taken for one in the library.

#include "support/gateway/gateway.h"

#include <gtest/gtest.h>

#include <future>

#include "support/gateway/tun_client.h"

namespace yrn::test {
namespace {

TEST(TestGateway, CarriesTheKernelsTcpOverAFaultyWire) {
  isolate_network();
  Gateway gateway({.faults = {.drop = 0.002, .duplicate = 0.01, .reorder = 0.01}});
  const NetworkNamespace home;
  const TunClient client(gateway.port(), home);
  const Fd listener = gateway.network().run([] { return listen_tcp(); });
  EXPECT_FALSE(connect_tcp(kPrivateHost, local_port(listener))) << "reached without the tunnel";

  const Bytes data = pattern(4 << 20);
  const auto server = std::async(std::launch::async, [&] { send_all(accept_tcp(listener), data); });
  const Fd connection = home.run([&] { return connect_tcp(kPrivateHost, local_port(listener)); });
  EXPECT_EQ(digest_of(receive_up_to(connection)), digest_of(data));
  EXPECT_EQ(gateway.journal().malformed, 0U);
}

}  // namespace
}  // namespace yrn::test
