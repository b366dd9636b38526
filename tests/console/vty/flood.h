// One telnet client that floods the server, and what the others must still get meanwhile.

#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "console/terminal/session_access.h"
#include "net/socket/calls.h"
#include "os/task.h"
#include "received_text.h"
#include "support/descriptor.h"
#include "support/library/os_fixture.h"
#include "support/library/stack.h"
#include "support/network.h"
#include "support/pattern.h"
#include "support/wait.h"
#include "telnet_streams.h"

namespace yrn::test {

// Where the clients come from: a telnet client's connection to the server, a listener on the
// clients' side, and the address of that side for a connection of the stack's own.
struct FloodScene {
  std::function<Fd()> connect;
  std::function<Fd(uint16_t port)> listen;
  uint32_t other_host = 0;
};

inline constexpr uint16_t kOtherPort = 7001;

// A client that sends data bytes as fast as the stack takes them and reads whatever comes back, on
// a thread of its own, until it is told to stop, its connection ends or it has sent `limit` bytes.
class Flood {
 public:
  Flood(const Fd& socket, uint64_t limit) : socket_(socket.get()), limit_(limit) {
    thread_ = std::thread([this] { run(); });
  }
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;
  ~Flood() {
    stop_ = true;
    thread_.join();
  }

  uint64_t sent() const { return sent_.load(); }
  bool running() const { return !ended_.load(); }
  // Bytes per second since the start.
  double rate() const {
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started_;
    return static_cast<double>(sent()) / spent.count();
  }

 private:
  void run() {
    constexpr int kPollMs = 100;
    Bytes chunk(64 * 1024);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>('a' + i % 26);
    uint8_t sink[64 * 1024];
    while (!stop_ && sent_ < limit_) {
      pollfd wait{socket_, POLLIN | POLLOUT, 0};
      if (poll(&wait, 1, kPollMs) < 0) break;
      if ((wait.revents & POLLIN) != 0 && recv(socket_, sink, sizeof sink, MSG_DONTWAIT) == 0) {
        break;
      }
      if ((wait.revents & POLLOUT) != 0) {
        const ssize_t count =
            send(socket_, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        if (count > 0) sent_ += static_cast<uint64_t>(count);
      }
      if ((wait.revents & (POLLERR | POLLHUP)) != 0) break;
    }
    ended_ = true;
  }

  int socket_;
  uint64_t limit_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
};

// Far more than the stack could carry in the time that the waits below are given.
inline constexpr uint64_t kFloodLimit = uint64_t{4} << 30;
inline constexpr uint64_t kFloodUnderWay = 4 << 20;

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One flooding client must leave the others served: a key of a logged-in client on another line
// is echoed, a new client gets its opening, and the stack carries other connections, all while the
// flood goes on. The delays are reported, not judged.
inline void expect_others_served_during_a_flood(const FloodScene& scene, bool at_password_prompt) {
  {
    const std::lock_guard lock(console_mutex());
    Line& flooded = *LINE_GetLine(kLineFirstVty);
    if (at_password_prompt) {
      flooded.ulLoginMode = kLoginPassword;
      std::string("Fl00d-pw").copy(flooded.szPassword, sizeof flooded.szPassword - 1);
      flooded.ulPasswordEncrypt = 0;
    }
  }
  const Fd flooder = scene.connect();
  ASSERT_TRUE(flooder);
  const std::string first = receive_until(flooder, at_password_prompt ? "Password:" : ">");
  ASSERT_NE(first.find(at_password_prompt ? "Password:" : ">"), std::string::npos) << first;
  const Fd typist = scene.connect();  // on vty 1, logged in
  ASSERT_NE(receive_until(typist, ">").find(">"), std::string::npos);
  const Fd listener = scene.listen(kOtherPort);

  const Flood flood(flooder, kFloodLimit);
  ASSERT_TRUE(eventually([&] { return flood.sent() >= kFloodUnderWay || !flood.running(); }));
  ASSERT_TRUE(flood.running());

  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(send_all(typist, to_bytes("q")));
  const std::string echoed = receive_until(typist, "q");
  const double echo_seconds = seconds_since(start);
  EXPECT_NE(echoed.find('q'), std::string::npos) << echoed;
  EXPECT_TRUE(flood.running()) << "the echo came during the flood";

  start = std::chrono::steady_clock::now();
  const Fd newcomer = scene.connect();
  ASSERT_TRUE(newcomer);
  EXPECT_EQ(receive_up_to(newcomer, kOpening.size()), kOpening);
  const double opening_seconds = seconds_since(start);
  EXPECT_TRUE(flood.running()) << "the opening came during the flood";

  start = std::chrono::steady_clock::now();
  run_in_task([&] {
    const int32_t fd = SOCK_Socket(kAfInet, kSockStream, 0);
    const SockAddrIn peer = stack_endpoint(scene.other_host, kOtherPort);
    EXPECT_EQ(SOCK_Connect(fd, &peer, kSockAddrInLength), 0);
    EXPECT_EQ(SOCK_Send(fd, "other traffic", 13, 0), 13);
    SOCK_Close(fd);
  });
  const Fd other = accept_tcp(listener);
  ASSERT_TRUE(other);
  EXPECT_EQ(text_of(receive_up_to(other, 13)), "other traffic");
  const double other_seconds = seconds_since(start);
  EXPECT_TRUE(flood.running()) << "the other connection was carried during the flood";

  std::cout << "flood " << (at_password_prompt ? "at the password prompt" : "logged in") << ": "
            << flood.rate() / 1e6 << " MB/s, " << flood.sent() / 1e6 << " MB sent; echo "
            << echo_seconds << " s, opening " << opening_seconds << " s, other connection "
            << other_seconds << " s\n";
}

}  // namespace yrn::test
