// One telnet client that floods the server, and what the others must still get meanwhile.

#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/telnet/state_machine.h"
#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "console/terminal/session_access.h"
#include "console/vty/server.h"
#include "net/socket/calls.h"
#include "net/socket/descriptors.h"
#include "net/socket/socket.h"
#include "os/global_section.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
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
  std::function<TcpConnection()> connect;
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
  const TcpConnection flooding = scene.connect();
  ASSERT_TRUE(flooding) << flooding.failure();
  const Fd& flooder = flooding.socket;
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
  const TcpConnection newcomer = scene.connect();
  ASSERT_TRUE(newcomer) << newcomer.failure();
  EXPECT_EQ(receive_up_to(newcomer.socket, kOpening.size()), kOpening);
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

// A client that sends a telnet no-operation every 50 ms, which the server reads and answers with
// nothing: no pass of the server is quiet while it goes on.
class NoOperations {
 public:
  explicit NoOperations(const Fd& socket) : socket_(socket) {
    const int on = 1;
    setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    thread_ = std::thread([this] {
      constexpr auto kStep = std::chrono::milliseconds(50);
      const Bytes nop = {kTelnetIac, kTelnetNop};
      while (!stop_.load() && send_all(socket_, nop)) std::this_thread::sleep_for(kStep);
    });
  }
  NoOperations(const NoOperations&) = delete;
  NoOperations& operator=(const NoOperations&) = delete;
  ~NoOperations() {
    stop_ = true;
    thread_.join();
  }

 private:
  const Fd& socket_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Every VTY line but the first two is free, and only their two clients count.
inline bool only_the_first_two_lines_held() {
  for (uint32_t index = kLineFirstVty + 2; index < kLineCount; ++index) {
    if (line_session(index) || line_vty_driver(index)) return false;
  }
  return g_ulTelnetUserNum.load() == 2;
}

// The telnet users and what each VTY line holds, a session (S) and a driver (D), for the message
// of a newcomer that got no opening.
inline std::string held_lines() {
  std::string text = std::to_string(g_ulTelnetUserNum.load()) + " users; lines:";
  for (uint32_t index = kLineFirstVty; index < kLineCount; ++index) {
    text.append(" ")
        .append(line_session(index) ? "S" : "-")
        .append(line_vty_driver(index) ? "D" : "-");
  }
  return text;
}

// How full the server's queue of socket messages is, for the message of a newcomer that got no
// opening: an accept message that finds the queue full costs the stack the connection.
inline std::string server_queue_fill() {
  uint32_t queue = 0;
  uint32_t count = 0;
  uint32_t capacity = 0;
  if (VOS_Que_GetID("VTYAsynQueue", queue) != 0 || VOS_Que_GetMsgNum(queue, count) != 0 ||
      VOS_Que_GetMaxNum(queue, capacity) != 0) {
    return "an unknown number of";
  }
  return std::to_string(count) + " of " + std::to_string(capacity);
}

// Whether the server's queue of socket messages is at most half full again.
inline bool server_queue_has_room() {
  uint32_t queue = 0;
  uint32_t count = 0;
  uint32_t capacity = 0;
  return VOS_Que_GetID("VTYAsynQueue", queue) == 0 && VOS_Que_GetMsgNum(queue, count) == 0 &&
         VOS_Que_GetMaxNum(queue, capacity) == 0 && count <= capacity / 2;
}

// The server falls behind for a moment, as behind a flood on a busy machine: its task waits for
// the console mutex, which this holds, and its queue of socket messages is full, so that the stack
// drops the messages of what happens meanwhile.
class StalledServer {
 public:
  StalledServer() : lock_(console_mutex()) {
    EXPECT_EQ(VOS_Que_GetID("VTYAsynQueue", queue_), 0U);
    EXPECT_EQ(VOS_Que_GetMaxNum(queue_, capacity_), 0U);
    // A message that the task cannot serve without the mutex, of no connection.
    store(filler_.data(), SOCK_ASYNMSG_S{kAsynMessageMagic, kVtyUserWord, 0, 0, ASYN_WRITE});
    EXPECT_TRUE(eventually([&] {
      while (VOS_Que_Write(queue_, filler_, kVosNoWait) == 0) {
      }
      // As the stack does with each message, so that the task reads the queue once it may.
      VOS_Ev_Write(vty_task_id(), kVtyEventSocket);
      uint32_t count = 0;
      VOS_Que_GetMsgNum(queue_, count);
      return count == capacity_ && (VOS_GetTaskStatus(vty_task_id()) & kTaskAwaitsEvents) == 0;
    }));
  }

  // Whether the stack has ended every connection on a VTY line past the first two.
  bool later_connections_ended() const {
    const GlobalSection section;
    SOCK_TCB_S* table = SOCK_FindTaskTable(vty_task_id());
    for (uint32_t index = kLineFirstVty + 2; index < kLineCount; ++index) {
      const VTYDRV* driver = LINE_GetLine(index)->pstVtyDrv.get();
      if (driver == nullptr || table == nullptr || !table->in_use(driver->lSocket)) continue;
      const SOCKET_S* socket = table->entry(driver->lSocket).pstSocket;
      if (socket != nullptr && !socket->in_state(SS_CANTRCVMORE)) return false;
    }
    return true;
  }

 private:
  std::lock_guard<std::mutex> lock_;
  uint32_t queue_ = 0;
  uint32_t capacity_ = 0;
  QueueMessage filler_{};
};

// Newcomers read the opening and leave every 200 ms while a logged-in client floods. Each leaves
// with the rest of its greeting unread, which resets its connection, while the server has fallen
// behind: the close message is lost, and only a read of the ended connection can tell the server.
// The typist keeps every pass busy, which keeps out the idle check: that one reaps the lines of
// broken connections only after 500 quiet passes.
inline void expect_leaving_clients_to_free_their_lines_during_a_flood(const FloodScene& scene) {
  constexpr int kNewcomers = 30;
  const Fd flooder = scene.connect();
  ASSERT_NE(receive_until(flooder, ">").find(">"), std::string::npos);
  const Fd typist = scene.connect();
  ASSERT_NE(receive_until(typist, ">").find(">"), std::string::npos);
  const NoOperations typing(typist);
  std::vector<std::string> refused;
  int came = 0;
  double slowest = 0;  // from a newcomer's leaving to its line standing free
  int late = 0;        // not free when the next one came
  std::chrono::steady_clock::time_point flood_ended;
  {
    const Flood flood(flooder, kFloodLimit);
    ASSERT_TRUE(eventually([&] { return flood.sent() >= kFloodUnderWay || !flood.running(); }));
    for (; came < kNewcomers && flood.running(); ++came) {
      {
        // The last stall is the test's: a newcomer comes once the server has caught up on it,
        // since an accept that finds the queue full costs the stack the connection.
        ASSERT_TRUE(eventually(server_queue_has_room));
        const std::string queued = server_queue_fill();
        TcpConnection newcomer = scene.connect();
        ASSERT_TRUE(newcomer) << "newcomer " << came << ": " << newcomer.failure()
                              << " (the server's queue held " << queued
                              << " messages as it called)";
        const Bytes first = receive_up_to(newcomer.socket, kOpening.size());
        if (first == kOpening) {
          pollfd more{newcomer.socket.get(), POLLIN, 0};
          ASSERT_EQ(poll(&more, 1, static_cast<int>(kPatience.count() * 1000)), 1);
          const StalledServer stalled;
          newcomer.socket = Fd();
          ASSERT_TRUE(eventually([&] { return stalled.later_connections_ended(); }));
        } else {
          const std::string held = held_lines();
          refused.push_back(text_of(first) + text_of(receive_up_to(newcomer.socket)) + " (" + held +
                            "; the server's queue held " + queued + " messages as it called)");
        }
      }
      const auto left = std::chrono::steady_clock::now();
      constexpr auto kEvery = std::chrono::milliseconds(200);
      if (eventually(only_the_first_two_lines_held, kEvery)) {
        slowest = std::max(slowest, seconds_since(left));
      } else {
        ++late;
      }
      std::this_thread::sleep_until(left + kEvery);
    }
    EXPECT_TRUE(flood.running()) << "the newcomers came during the flood";
    std::cout << "flood of " << flood.sent() / 1e6 << " MB at " << flood.rate() / 1e6 << " MB/s\n";
    flood_ended = std::chrono::steady_clock::now();
  }
  EXPECT_TRUE(refused.empty()) << refused.size() << " of " << came << " newcomers refused, first: "
                               << testing::PrintToString(refused.front());
  EXPECT_TRUE(eventually(only_the_first_two_lines_held));
  std::cout << came << " newcomers, " << refused.size() << " refused; a line stood free at most "
            << slowest << " s after its client left, " << late << " later than the next came; all "
            << seconds_since(flood_ended) << " s after the flood ended\n";
  EXPECT_NE(line_session(kLineFirstVty), nullptr);
  EXPECT_NE(line_session(kLineFirstVty + 1), nullptr);
}
}  // namespace yrn::test
