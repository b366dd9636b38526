/*
 * Asks the socket layer which descriptors are ready, either for a set at a time with SOCK_Select
 * or by a standing request with SOCK_Watch and SOCK_TakeReady. Datagrams and connections on the
 * test's own stack make the sockets ready, in some tests from a second task while the first
 * sleeps. Both ways use the event kSockEventSelect, so the tests also check that no stale one ends
 * a wait and none is raised without need.
 */
#include <gmock/gmock.h>

#include "net/socket/events.h"
#include "os/kernel/events.h"
#include "os/kernel/time.h"
#include "sockets.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr SockTime kPoll{0, 0};

SockFdSet set_of(std::initializer_list<int32_t> descriptors) {
  SockFdSet set;
  for (const int32_t fd : descriptors) set.add(fd);
  return set;
}

std::vector<int32_t> members(const SockFdSet& set) {
  std::vector<int32_t> found;
  // next_after answers 0 at the end, so 0 can serve as the start of the walk and is never listed.
  for (int32_t fd = 0; (fd = set.next_after(fd)) != 0;) found.push_back(fd);
  return found;
}

bool was_signalled() {
  uint32_t received = 0;
  return VOS_Ev_Read(kSockEventSelect, received, kVosNoWait) == 0;
}

STACK_TEST(Select, LeavesTheReadyDescriptorsAndAnswersOne) {
  for (uint16_t port = 1; port <= 64; ++port) ASSERT_EQ(udp_socket_on(port), port);
  for (const uint16_t port : {1, 31, 32, 63, 64}) datagram_arrives(port, "x");

  SockFdSet read = set_of({1, 2, 31, 33, 63, 64});
  SockFdSet write = set_of({2});
  SockFdSet except = set_of({1});
  // The 1 says that something is ready and is no count: 1, 31 and 63 can be read and 2 can be
  // written. In the first word descriptor n is bit n - 1, so 1 and 31 give 0x40000001. 32 has data
  // too but was not asked about.
  EXPECT_EQ(SOCK_Select(63, &read, &write, &except, &kPoll), 1);
  EXPECT_EQ(read.words[0], 0x40000001U);
  EXPECT_THAT(members(read), ElementsAre(1, 31, 63, 64)) << "the word of 64 is not touched";
  EXPECT_THAT(members(write), ElementsAre(2));
  EXPECT_THAT(members(except), IsEmpty());

  read = set_of({2, 3000});
  EXPECT_EQ(SOCK_Select(3072, &read, nullptr, nullptr, &kPoll), 0);
  EXPECT_THAT(members(read), IsEmpty());
}

STACK_TEST(Select, BadQuestionsAreRefused) {
  const auto ask = [](int32_t width, SockFdSet read, SockTime timeout) {
    return SOCK_Select(width, &read, nullptr, nullptr, &timeout);
  };
  // This must come before udp_socket(): the error is for a task that has no socket yet.
  EXPECT_EQ(ask(1, set_of({1}), kPoll), kECantTcb);
  udp_socket();
  EXPECT_EQ(ask(0, set_of({1}), kPoll), kEInval);
  EXPECT_EQ(ask(3073, set_of({1}), kPoll), kEInval);
  EXPECT_EQ(ask(1, set_of({1}), {0, 1000}), kEInval);
  EXPECT_EQ(ask(1, set_of({1}), {-1, 0}), kEInval);
  EXPECT_EQ(ask(2, set_of({1, 2}), kPoll), kEBadF);
  EXPECT_EQ(ask(1, set_of({0}), {5, 0}), kEBlocking);
}

STACK_TEST(Select, SleepsUntilDataComeOrItsTimeIsUp) {
  const int32_t fd = udp_socket_on(700);
  const auto wait = [&](const SockTime* timeout) {
    // Built anew for each call, because SOCK_Select overwrites the set with its answer.
    SockFdSet read = set_of({fd});
    return SOCK_Select(fd, &read, nullptr, nullptr, timeout);
  };
  const uint64_t start = VOS_Tm_MsecSinceStart();
  const SockTime brief{0, 50};
  SOCK_WakeTask(socket_caller(), kSockEventSelect);  // a stale event must not end it
  EXPECT_EQ(wait(&brief), 0);
  EXPECT_GE(VOS_Tm_MsecSinceStart() - start, 49U);

  // In milliseconds this is about 2.1e12, far beyond 32 bits, and it must not shrink to a short
  // wait. A null timeout sets no limit.
  const SockTime longest{INT32_MAX, 999};
  for (const SockTime* timeout : {static_cast<const SockTime*>(nullptr), &longest}) {
    while_blocked_in([&] { EXPECT_EQ(wait(timeout), 1); }, [] { datagram_arrives(700, "x"); });
    // Taking the datagram makes the socket unready again, or the next round would not sleep.
    EXPECT_EQ(poll_text(fd), "x");
  }
  datagram_arrives(700, "x");
  EXPECT_FALSE(was_signalled()) << "nothing stays recorded";
}

STACK_TEST(Select, SecondTaskOnTheSameSocketIsTurnedAway) {
  const int32_t fd = udp_socket_on(700);
  SockFdSet read = set_of({fd});
  while_blocked_in([&] { EXPECT_EQ(SOCK_Select(fd, &read, nullptr, nullptr, nullptr), 1); },
                   [fd, owner = socket_caller()] {
                     // Descriptors belong to a task. The passed one is the first in this new task,
                     // hence the 1 below, and closing it leaves the owner's open, so the datagram
                     // still ends the owner's sleep.
                     SockFdSet same = set_of({SOCK_PassFd(owner, socket_caller(), fd, true)});
                     EXPECT_EQ(SOCK_Select(1, &same, nullptr, nullptr, nullptr), kEBlocking);
                     SOCK_Close(1);
                     datagram_arrives(700, "x");
                   });
}

STACK_TEST(Select, UrgentByteDoesNotCostAReaderItsWakeUp) {
  const Connection pair = connected_pair();
  set_option(pair.client, kTcpNoDelay, 1, kLevelTcp);
  SockFdSet read = set_of({pair.server});
  while_blocked_in([&] { EXPECT_EQ(SOCK_Select(9, &read, nullptr, nullptr, nullptr), 1); },
                   [&, owner = socket_caller()] {
                     const int32_t fd = SOCK_PassFd(owner, socket_caller(), pair.client, true);
                     send_text(fd, "before!", kMsgOob);
                     send_text(fd, "after");
                     SOCK_Close(fd);
                   });
  SockFdSet except = set_of({pair.server});
  EXPECT_EQ(SOCK_Select(9, nullptr, nullptr, &except, &kPoll), 1);

  // A read stops at the urgent mark even with kMsgWaitAll, so 6 of the 100 bytes asked for come
  // back. The urgent byte is fetched apart from the stream, and reading on moves past the mark.
  EXPECT_EQ(receive_text(pair.server, 100, kMsgWaitAll), "before");
  EXPECT_EQ(SOCK_AtMark(pair.server), 1);
  EXPECT_EQ(receive_text(pair.server, 100, kMsgOob), "!");
  EXPECT_EQ(receive_text(pair.server), "after");
  EXPECT_EQ(SOCK_AtMark(pair.server), 0);
}

STACK_TEST(Watch, NamesJustTheSocketsThatBecameReadyAndEachOnce) {
  for (uint16_t port = 1; port <= 1000; ++port) {
    // The answer names the conditions that hold already, here writing, and these raise no event.
    // Reading does not hold yet and is watched for.
    ASSERT_EQ(SOCK_Watch(udp_socket_on(port), kReadable | kWritable), int32_t{kWritable});
  }
  EXPECT_FALSE(was_signalled());
  for (const uint16_t port : {977, 5, 5, 64}) datagram_arrives(port, "x");
  // Closing a socket drops it from the ready ones, so 64 is not named although its datagram came.
  // The two datagrams on 5 name it once.
  SOCK_Close(64);
  EXPECT_TRUE(was_signalled());
  EXPECT_THAT(members(SOCK_TakeReady()), ElementsAre(5, 977));

  // A watch fires once. More data on 5 raise nothing until SOCK_Watch is called again, and that
  // call reports the data already there.
  datagram_arrives(5, "x");
  EXPECT_FALSE(was_signalled());
  EXPECT_THAT(members(SOCK_TakeReady()), IsEmpty());
  EXPECT_EQ(SOCK_Watch(5, kReadable), int32_t{kReadable});
}

STACK_TEST(Watch, FollowsAConnectionThroughItsLife) {
  // The condition must be false before the cause and true after it. The ready set is looked at
  // before each sleep, since the cause may have made the socket ready by then.
  const auto fires = [](int32_t fd, uint32_t condition, const std::function<void()>& cause) {
    ASSERT_EQ(SOCK_Watch(fd, condition), 0);
    cause();
    while (!SOCK_TakeReady().contains(fd)) ASSERT_EQ(SOCK_WaitEvent(kSockEventSelect, 60000), 0);
    EXPECT_EQ(SOCK_Watch(fd, condition), static_cast<int32_t>(condition));
  };
  const auto start_connecting = [](int32_t fd, uint16_t port) {
    set_non_blocking(fd);
    EXPECT_EQ(connect_to(fd, kStackAddress, port), kEInProgress);
  };
  const int32_t listener = listener_on(80);
  const int32_t client = tcp_socket();
  fires(listener, kReadable, [&] { start_connecting(client, 80); });
  const int32_t server = SOCK_Accept(listener, nullptr, nullptr);
  // Nothing listens on 81, so that attempt is refused. Success and failure both end an attempt,
  // and either makes the socket writable.
  for (const uint16_t port : {80, 81}) {
    const int32_t fd = tcp_socket();
    fires(fd, kWritable, [&] { start_connecting(fd, port); });
  }

  // The client is still non-blocking from start_connecting, which fill relies on. Once the server
  // has read the whole total, the client has room to send again.
  const size_t total = fill({client, server});
  fires(client, kWritable, [&] { receive_text(server, total, kMsgWaitAll); });
  fires(server, kExceptional, [&] { send_text(client, "!", kMsgOob); });
  fires(client, kReadable, [&] { SOCK_Shutdown(server, kShutSend); });
}

}  // namespace
}  // namespace yrn
