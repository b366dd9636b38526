// For tests of the tunnel socket calls.

#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <future>

#include "support/client/client.h"
#include "support/client/tunnel_socket.h"
#include "support/echo_server.h"

namespace yrn::test {

inline constexpr uint16_t kClosedPort = 9;
inline constexpr YRN_TimeVal kOnlyLook{0, 0};

// A client that is online, and an echo server behind its gateway.
class SocketTest : public TunnelTest {
 protected:
  void SetUp() override { ASSERT_TRUE(log_in()); }

  // From now on no packet passes the gateway.
  void lose_all_packets();

  EchoServer server{gateway.network()};
};

// A socket call in a thread of its own. The constructor returns once the library has blocked it,
// or, for a call that may be refused at once, once it has either blocked or returned.
class BlockedCall {
 public:
  enum class Refusal { kFails, kAllowed };
  explicit BlockedCall(std::function<int32_t()> call, Refusal refusal = Refusal::kFails);

  bool has_returned() const;
  int32_t result() { return result_.get(); }

 private:
  bool sleeps() const;

  std::atomic<pid_t> thread_{0};
  std::future<int32_t> result_;
};

int32_t receive_byte(int32_t fd, int32_t flags = 0);
int32_t send_byte(int32_t fd, int32_t flags = 0);

// Sends until the socket takes no more.
void fill_send_buffer(const TunnelSocket& socket);

}  // namespace yrn::test
