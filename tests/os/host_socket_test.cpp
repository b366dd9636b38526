/*
 * Runs the host socket calls on real loopback sockets, then the local wake socket, window messages
 * and the working directory. The socket tests build on small helpers that bind to a port picked by
 * the system, start a non-blocking connect and wait through VOS_Select, and they compare return
 * values as well as the error number left by a failed call. The wake test runs a sending and a
 * waiting thread against each other.
 */
#include "os/host_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <future>

#include "os/local_wake.h"
#include "os/platform.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kLoopback = 0x7F000001;

// Port 0 lets the system pick a free one, and VOS_GetSockName then puts the real address into
// local for the peers to use.
HostSocket bound_socket(HostProtocol protocol, HostEndpoint& local) {
  HostSocket socket(VOS_Socket(protocol));
  EXPECT_EQ(VOS_Bind(socket.get(), {kLoopback, 0}), 0);
  EXPECT_EQ(VOS_GetSockName(socket.get(), local), 0);
  return socket;
}

HostSocket non_blocking_socket() {
  HostSocket socket(VOS_Socket(HostProtocol::kTcp));
  uint32_t on = 1;
  EXPECT_EQ(VOS_IoctlSocket(socket.get(), kHostIoctlNonBlocking, on), 0);
  return socket;
}

// With no limit the wait is endless. The result is 0 on a timeout and -1 on failure, and the
// failing case is expected to leave the socket in its set.
int32_t wait_readable(int socket,
                      std::optional<std::chrono::microseconds> limit = test::kPatience) {
  HostSocketSet readable, writable;
  readable.add(socket);
  const int32_t ready = VOS_Select(readable, writable, limit);
  EXPECT_EQ(readable.contains(socket), ready != 0);
  return ready;
}

// Starts a connect and gives the number of sets in which the socket then turns up.
int32_t begin_connect(int socket, HostEndpoint server) {
  EXPECT_EQ(VOS_Connect(socket, server), -1);
  EXPECT_EQ(VOS_GetSocketError(), 35);
  HostSocketSet readable, writable;
  readable.add(socket);
  writable.add(socket);
  // The counts of both sets are added: 1 means writable only, a finished connect, and 2 means the
  // socket is in both, as after a refusal.
  return VOS_Select(readable, writable, test::kPatience);
}

TEST(HostSockets, ConnectBeginsSucceedsAndSurvivesAClosedPeer) {
  HostEndpoint server, peer, local;
  const HostSocket listener = bound_socket(HostProtocol::kTcp, server);
  ASSERT_EQ(VOS_Listen(listener.get(), 1), 0);
  const HostSocket client = non_blocking_socket();
  EXPECT_EQ(begin_connect(client.get(), server), 1);
  // Repeating the connect collects the outcome of the first one; once that is reported, a further
  // attempt fails with 56.
  EXPECT_EQ(VOS_Connect(client.get(), server), 0);
  EXPECT_EQ(VOS_GetSocketError(), 0);
  EXPECT_EQ(VOS_Connect(client.get(), server), -1);
  EXPECT_EQ(VOS_GetSocketError(), 56);

  HostSocket accepted(VOS_Accept(listener.get(), peer));
  EXPECT_EQ(VOS_GetSockName(client.get(), local), 0);
  EXPECT_EQ(peer, local);
  EXPECT_EQ(fcntl(client.get(), F_GETFD) & fcntl(accepted.get(), F_GETFD), FD_CLOEXEC);
  uint8_t buffer[8];
  EXPECT_EQ(VOS_Recv(client.get(), buffer), -1);
  EXPECT_EQ(VOS_GetSocketError(), 35);

  // With the default action a SIGPIPE would end the process, so the test only gets through if
  // VOS_Send suppresses the signal.
  std::signal(SIGPIPE, SIG_DFL);
  accepted.reset();
  // The first send after the close can still succeed, because the peer's reset arrives later.
  EXPECT_TRUE(test::eventually([&] { return VOS_Send(client.get(), bytes_of("x")) == -1; }));
  EXPECT_EQ(VOS_Send(client.get(), bytes_of("x")), -1);
  EXPECT_STREQ(host_error_text(VOS_GetSocketError()), "Broken pipe");
}

TEST(HostSockets, RefusalShowsInBothSetsAndGives61) {
  HostEndpoint nobody;
  const HostSocket not_listening = bound_socket(HostProtocol::kTcp, nobody);
  const HostSocket client = non_blocking_socket();
  EXPECT_EQ(begin_connect(client.get(), nobody), 2);
  EXPECT_EQ(VOS_Connect(client.get(), nobody), -1);
  EXPECT_EQ(VOS_GetSocketError(), 61);
  EXPECT_STREQ(host_error_text(61), "Connection refused");

  int32_t pending = 0;
  EXPECT_EQ(begin_connect(client.get(), nobody), 2);
  EXPECT_EQ(VOS_GetSockOpt(client.get(), HostOption::kPendingError, pending), 0);
  EXPECT_EQ(pending, 61);
}

TEST(HostSockets, SelectCopesWithDescriptor2000AndNoticesAClosedOne) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  // Descriptor 2000 needs a soft limit above it; a plain fd_set ends at 1024.
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  HostEndpoint to, from, sender;
  const HostSocket low = bound_socket(HostProtocol::kUdp, to);
  const HostSocket other = bound_socket(HostProtocol::kUdp, from);
  HostSocket high(fcntl(low.get(), F_DUPFD_CLOEXEC, 2000));
  ASSERT_EQ(high.get(), 2000);

  EXPECT_EQ(wait_readable(2000, 0us), 0);
  EXPECT_EQ(VOS_SendTo(other.get(), bytes_of("hello"), to), 5);
  EXPECT_EQ(wait_readable(2000), 1);
  uint32_t value = 2;
  EXPECT_EQ(VOS_IoctlSocket(2000, kHostIoctlNonBlocking, value), -1);
  EXPECT_EQ(VOS_IoctlSocket(2000, 0x1234, value), -1);
  EXPECT_EQ(VOS_IoctlSocket(2000, kHostIoctlBytesWaiting, value), 0);
  EXPECT_EQ(value, 5);
  uint8_t buffer[8];
  EXPECT_EQ(VOS_RecvFrom(2000, buffer, sender), 5);
  EXPECT_EQ(sender, from);

  high.reset();
  EXPECT_EQ(wait_readable(2000), -1);
}

// Signals keep coming until the wait is over, so one that started afresh each time would not end.
TEST(HostSockets, SignalsNeitherShortenNorProlongAWait) {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigaction(SIGUSR1, &action, nullptr);
  HostEndpoint local;
  const HostSocket silent = bound_socket(HostProtocol::kUdp, local);
  std::atomic<bool> over = false;
  // pthread_self runs on the creating thread, so the signals hit the test's own wait; over ends
  // them before the jthread joins.
  const std::jthread pest([&, waiter = pthread_self()] {
    EXPECT_TRUE(test::eventually([&] { return pthread_kill(waiter, SIGUSR1) != 0 || over; }));
  });

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(wait_readable(silent.get(), 200ms), 0);
  over = true;
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
}

TEST(HostSockets, AddressesComeInTheStatedOrder) {
  // VOS_InetAddr puts the first number in the lowest byte (10 is 0x0A), whereas kLoopback has 127
  // in the highest.
  EXPECT_EQ(VOS_InetAddr("10.1.2.3"), 0x0302010A);
  EXPECT_EQ(VOS_InetAddr("10.1.2.256"), kNoInetAddress);
  EXPECT_EQ(VOS_InetNtoa(0x0302010A), "10.1.2.3");
  EXPECT_EQ(VOS_GetHostByName("127.0.0.1"), kLoopback);
  EXPECT_EQ(VOS_GetHostByName(nullptr), std::nullopt);
}

TEST(LocalWake, EndsAnEndlessWaitAndLosesNoWakeUp) {
  EXPECT_EQ(VOS_LocalWakeSend(), 1);
  ASSERT_NE(VOS_CreateLocalServerSocket(), kNoHostSocket);
  EXPECT_EQ(VOS_LocalWakeCheck(), 0);
  const int wake = VOS_GetLocalWakeSocket();

  constexpr int kRounds = 20000;
  std::atomic<int> announced = 0;
  auto poller = std::async(std::launch::async, [&] {
    for (int seen = 0; seen < kRounds; seen = announced) {
      ASSERT_EQ(wait_readable(wake, std::nullopt), 1);
      ASSERT_EQ(VOS_LocalWakeRecv(), 0);
    }
  });
  while (announced < kRounds) {
    // Count first, then send: the other way round, the poller could take the wake-up, read the old
    // count and then wait for ever.
    ++announced;
    ASSERT_EQ(VOS_LocalWakeSend(), 0);
  }
  poller.get();
  // A wake-up may be left over when the poller stops at the last count; one receive clears
  // whatever is pending.
  EXPECT_EQ(VOS_LocalWakeRecv(), 0);
  EXPECT_EQ(wait_readable(wake, 0us), 0);
  VOS_CloseLocalSocket();
  EXPECT_EQ(VOS_LocalWakeCheck(), 1);
}

TEST(Platform, WindowMessagesFailAndSayWhyUnlessASinkTakesThem) {
  static std::string logged;
  platform_error_log.set([](const char* text) { logged += text; });
  EXPECT_EQ(VOS_PostWindowMessage(5, 4097, -3), 1);
  EXPECT_EQ(logged, "post message err:1400, status: 4097, errorcode: -3.\n");
  window_message_sink.set([](uintptr_t window, uint32_t, uintptr_t first, int32_t second) {
    return window == 5 && first == 5 && second == -3 ? 0 : 1;
  });
  EXPECT_EQ(VOS_PostWindowMessage(5, 4097, -3), 0);
}

TEST(Platform, WorkingDirectoryIsCutTo511Characters) {
  VOS_SetWorkingDir(std::string(600, 'd').c_str());
  // A null path leaves the directory as it was.
  VOS_SetWorkingDir(nullptr);
  EXPECT_EQ(VOS_GetWorkingDir(), std::string(511, 'd'));
}

}  // namespace
}  // namespace yrn
