// A client that is online, and an echo server behind its gateway.

#pragma once

#include <yrn/log.h>

#include <future>

#include "support/client/client.h"
#include "support/client/tunnel_socket.h"
#include "support/echo_server.h"

namespace yrn::test {

inline constexpr uint16_t kEchoPort = 7;
inline constexpr uint16_t kClosedPort = 9;

class SocketTest : public TunnelTest {
 protected:
  void SetUp() override { ASSERT_TRUE(log_in()); }

  EchoServer server{gateway.network(), kEchoPort};
};

}  // namespace yrn::test
