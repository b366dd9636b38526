// The system's own telnet client, under a pseudo-terminal so that it negotiates and sends keys,
// against a loopback server that runs the receive machine over a kernel socket.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "console/telnet/state_machine.h"
#include "recording_hooks.h"
#include "support/descriptor.h"
#include "support/terminal.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr int kPollStepMs = 100;

class SocketHooks : public RecordingHooks {
 public:
  explicit SocketHooks(int socket) : socket_(socket) {}
  void send(ByteView bytes) override {
    RecordingHooks::send(bytes);
    ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

 private:
  int socket_;
};

Fd listen_on_loopback(uint16_t& port) {
  Fd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  require(listener && bind(listener.get(), reinterpret_cast<sockaddr*>(&address), size) == 0 &&
              listen(listener.get(), 1) == 0 &&
              getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) == 0,
          "loopback listener");
  port = ntohs(address.sin_port);
  return listener;
}

// Serves the connection until `done` holds or patience runs out, keeping the terminal drained.
template <typename Done>
bool serve(VTYDRV& driver, SocketHooks& hooks, int connection, Terminal& client, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd waits[] = {{connection, POLLIN, 0}, {client.descriptor(), POLLIN, 0}};
    if (poll(waits, 2, kPollStepMs) < 0) return false;
    if ((waits[1].revents & POLLIN) != 0) client.read_available();
    if ((waits[0].revents & (POLLIN | POLLHUP)) != 0) {
      const ssize_t count = recv(connection, driver.ucRecvBuf, kVtyRecvBufSize, 0);
      if (count <= 0) return false;
      driver.ulRecvLen = static_cast<uint32_t>(count);
      VTY_FsmProcess(driver, hooks);
    }
  }
  return true;
}

TEST(TelnetRealClient, NegotiatesTakesItsTypeAndDeliversItsKeys) {
  uint16_t port = 0;
  const Fd listener = listen_on_loopback(port);
  Terminal client({"telnet", "127.0.0.1", std::to_string(port)});
  pollfd wait_accept{listener.get(), POLLIN, 0};
  ASSERT_EQ(poll(&wait_accept, 1, static_cast<int>(kPatience.count() * 1000)), 1);
  const Fd connection(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_TRUE(connection);

  VTYDRV driver;
  SocketHooks hooks(connection.get());
  VTY_StartNegotiation(driver, hooks);
  ASSERT_TRUE(serve(driver, hooks, connection.get(), client,
                    [&] { return driver.szLastTermType[0] != '\0'; }));
  EXPECT_STREQ(driver.szLastTermType, "XTERM");
  const Bytes ask{kTelnetIac,          kTelnetSb,  kTelnetOptTermType,
                  kTelnetTermTypeSend, kTelnetIac, kTelnetSe};
  size_t asks = 0;
  for (const Bytes& batch : hooks.sends) asks += batch == ask ? 1 : 0;
  EXPECT_LE(asks, 2u);

  client.type("ab\r");
  ASSERT_TRUE(
      serve(driver, hooks, connection.get(), client, [&] { return hooks.received.size() >= 3; }));
  EXPECT_EQ(hooks.received, (Bytes{'a', 'b', 13}));
  EXPECT_EQ(driver.ucEcho, 1);
  EXPECT_EQ(driver.ucNoGa, 1);
  EXPECT_EQ(driver.ucRecvBinary, 0);
  EXPECT_EQ(driver.ulState, TSDATA);

  // Beyond the opening: the two asks, and DONT NAWS for its WILL and, once, for its WONT.
  const Bytes dont_naws{kTelnetIac, kTelnetDont, kTelnetOptNaws};
  std::vector<Bytes> answers(hooks.sends.begin() + 2, hooks.sends.end());
  std::ranges::sort(answers);
  std::vector<Bytes> expected{ask, ask, dont_naws, dont_naws};
  std::ranges::sort(expected);
  EXPECT_EQ(answers, expected);
}

}  // namespace
}  // namespace yrn::test
