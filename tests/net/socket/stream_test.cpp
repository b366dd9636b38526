// The socket layer's part in a connection: accepting, waiting, giving up and closing.

#include "net/socket/descriptors.h"
#include "os/global_section.h"
#include "sockets.h"
#include "support/library/os_fixture.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace test;
using namespace std::chrono_literals;

int32_t outcome_of_connect(int32_t fd, uint32_t address, uint16_t port) {
  int32_t result = 0;
  // The outcome is kept from the polling call itself, because asking once more would be another
  // connect.
  EXPECT_TRUE(eventually([&] { return (result = connect_to(fd, address, port)) != kEAlready; }));
  return result;
}

// Lets another task act on one of the caller's sockets while the caller sleeps.
void meanwhile(const std::function<void()>& call, int32_t fd,
               const std::function<void(int32_t)>& action) {
  // The owner is captured in the calling task, while socket_caller() in the body names the other
  // one. The action gets a descriptor of its own, and closing it leaves the caller's fd open.
  while_blocked_in(call, [&, owner = socket_caller()] {
    const int32_t shared = SOCK_PassFd(owner, socket_caller(), fd, true);
    action(shared);
    SOCK_Close(shared);
  });
}

STACK_TEST(Stream, RepeatedConnectTellsHowTheAttemptEnded) {
  listener_on(80);
  const auto attempt = [](uint32_t address, uint16_t port) {
    const int32_t fd = tcp_socket();
    set_non_blocking(fd);
    EXPECT_EQ(connect_to(fd, address, port), kEInProgress);
    return fd;
  };
  // On a non-blocking socket a second connect reports the end of the first: kEIsConn stands for
  // success here, and kEConnRefused comes from port 81, where nothing listens.
  EXPECT_EQ(outcome_of_connect(attempt(kStackAddress, 80), kStackAddress, 80), kEIsConn);
  EXPECT_EQ(outcome_of_connect(attempt(kStackAddress, 81), kStackAddress, 81), kEConnRefused);

  const int32_t unanswered = attempt(kFarAddress, 80);
  EXPECT_EQ(connect_to(unanswered, kFarAddress, 80), kEAlready);
  // The far host never answers, and 76 seconds are more than an attempt is given.
  advance_clock(76s);
  EXPECT_EQ(connect_to(unanswered, kFarAddress, 80), kETimedOut);
}

STACK_TEST(Stream, BlockingConnectWaitsThroughStaleEvents) {
  // Both events are pending before the connect starts. It must look at the state of its socket
  // after waking and sleep again, or it would return long before the 76 seconds are over.
  SOCK_WakeTask(socket_caller(), kSockEventConnected | kSockEventDisconnected);
  while_blocked_in([] { EXPECT_EQ(connect_to(tcp_socket(), kFarAddress, 80), kETimedOut); },
                   [] { advance_clock(76s); });
  EXPECT_EQ(connect_to(tcp_socket(), kStackAddress, 81), kEConnRefused);
}

STACK_TEST(Stream, AcceptWaitsForOneCallerAndHonoursItsBuffer) {
  // This socket takes descriptor 1 and the listener takes 2, which is why the accepted connection
  // is 3 below.
  EXPECT_EQ(SOCK_Accept(tcp_socket(), nullptr, nullptr), kEInval);
  const int32_t listener = listener_on(80);
  EXPECT_EQ(connect_to(listener, kFarAddress, 80), kEOpNotSupp);

  // The buffer has 6 bytes but length offers 4, so the last two must keep their 0xEE. The four
  // written are the name's length 0x10 = 16, the family 2 and the port 0x0102 in network order.
  Bytes peer(6, 0xEE);
  int32_t length = 4;
  meanwhile([&] { EXPECT_EQ(SOCK_Accept(listener, peer.data(), &length), 3); }, listener,
            [](int32_t shared) {
              // The owner already sleeps in SOCK_Accept on this socket, so a second caller is
              // refused and does not queue behind it.
              EXPECT_EQ(SOCK_Accept(shared, nullptr, nullptr), kEBlocking);
              const int32_t client = tcp_socket();
              bind_to(client, 0x0102);
              EXPECT_EQ(connect_to(client, kStackAddress, 80), 0);
              SOCK_Close(client);
            });
  EXPECT_EQ(to_hex(peer), "10020102eeee");
  EXPECT_EQ(receive_text(3), "");
  EXPECT_EQ(SOCK_GetConnState(3), kConnectionReceiveShut);

  // A listener shut for receiving can get no more connections, so a blocking accept fails where it
  // would otherwise sleep. In non-blocking mode the answer is kEWouldBlock even then.
  SOCK_Shutdown(listener, kShutReceive);
  EXPECT_EQ(SOCK_Accept(listener, nullptr, nullptr), kEConnAborted);
  set_non_blocking(listener);
  EXPECT_EQ(SOCK_Accept(listener, nullptr, nullptr), kEWouldBlock);
}

STACK_TEST(Stream, BacklogIsBoundedAndResetWithItsListener) {
  // Both ends of the range are held: a backlog of -3 still leaves room for 1 connection, and one
  // of 100 gives room for no more than 8.
  for (const auto& [backlog, room] : {std::pair{-3, 1}, std::pair{100, 8}}) {
    const int32_t listener = listener_on(0, backlog);
    std::vector<int32_t> queued;
    for (int i = 0; i < room; ++i) {
      ASSERT_EQ(connect_to(queued.emplace_back(tcp_socket()), kStackAddress, port_of(listener)), 0);
    }
    const int32_t one_too_many = tcp_socket();
    set_non_blocking(one_too_many);
    // The result of this connect does not matter. What counts is that a second later the socket is
    // still not connected.
    connect_to(one_too_many, kStackAddress, port_of(listener));
    advance_clock(1s);
    EXPECT_EQ(SOCK_GetConnState(one_too_many), kENotConn);

    SOCK_Close(listener);
    // The queued clients had connected although nobody accepted them, so closing the listener
    // resets them, and each reads the error -54.
    for (const int32_t fd : queued) EXPECT_EQ(receive_text(fd), "-54");
  }
}

STACK_TEST(Stream, WaitAllGathersMoreThanTheBufferHolds) {
  const Connection pair = connected_pair();
  const std::string data = to_text(pattern(500'000));
  // The strings are compared inside EXPECT_TRUE so that a failure does not print half a million
  // bytes. The reader sleeps first and must keep taking data and opening the window until it has
  // the full count.
  meanwhile([&] { EXPECT_TRUE(receive_text(pair.server, 500'000, kMsgWaitAll) == data); },
            pair.client, [&](int32_t fd) { EXPECT_EQ(send_text(fd, data), 500'000); });
}

STACK_TEST(Stream, WaitAllThatMayNotSleepReturnsWhatThereIs) {
  const Connection pair = connected_pair();
  send_text(pair.client, "abcdef");
  // A peek leaves the bytes in the buffer and so could never gather 100. It returns the 6 that are
  // there.
  EXPECT_EQ(receive_text(pair.server, 100, kMsgWaitAll | kMsgPeek), "abcdef");
  EXPECT_EQ(receive_text(pair.server, 2), "ab");
  // Four bytes are left, fewer than the low-water mark of 5, so the read reports that it would
  // block. With the mark at 1 the same four are returned, and kMsgWaitAll does not make the socket
  // sleep.
  set_option(pair.server, kSoRcvLoWat, 5);
  set_non_blocking(pair.server);
  EXPECT_EQ(receive_text(pair.server), "-35");
  set_option(pair.server, kSoRcvLoWat, 1);
  EXPECT_EQ(receive_text(pair.server, 100, kMsgWaitAll), "cdef");
}

STACK_TEST(Stream, BytesAlreadyTakenSurviveATimeOutAndAReset) {
  const Connection pair = connected_pair();
  const auto read_all_while = [&](const std::function<void()>& action) {
    send_text(pair.client, "part");
    // The peek waits until the bytes have arrived. The read that follows then takes 4, sleeps for
    // the other 96, and must still return the 4 when the action ends its wait.
    EXPECT_EQ(receive_text(pair.server, 4, kMsgPeek), "part");
    while_blocked_in([&] { EXPECT_EQ(receive_text(pair.server, 100, kMsgWaitAll), "part"); },
                     action);
  };
  read_all_while([] { advance_clock(301s); });
  // The same time-out with nothing taken gives an error, so the bytes above were what hid it.
  while_blocked_in([&] { EXPECT_EQ(receive_text(pair.server), "-90"); },
                   [] { advance_clock(301s); });

  read_all_while([&, owner = socket_caller()] {
    // The socket is looked up and aborted directly, so both steps must happen under one hold of
    // the section.
    const GlobalSection section;
    SOCKET_S* client = nullptr;
    ASSERT_EQ(GetSock(owner, pair.client, client), 0);
    protocol_request(*client, {.code = Pru::kAbort});
  });
  // The read that returned "part" kept the reset for this one. It is told once, and after it the
  // stream just reads as ended.
  EXPECT_EQ(receive_text(pair.server), "-54");
  EXPECT_EQ(receive_text(pair.server), "");
}

STACK_TEST(Stream, SendThatMayNotSleepTakesWhatFits) {
  const Connection pair = connected_pair();
  EXPECT_EQ(send_text(tcp_socket(), "x"), kENotConn);
  set_non_blocking(pair.client);
  const std::string much(100'000, 'x');
  // With this option a send takes all its bytes or none: 100000 do not fit and are refused.
  // Without it the same call takes the 65536 that fit.
  set_option(pair.client, kSoSendWhole, 1);
  EXPECT_EQ(send_text(pair.client, much), kEMsgSize);
  set_option(pair.client, kSoSendWhole, 0);
  EXPECT_EQ(send_text(pair.client, much), 65536);

  // A low-water mark of 0 must not make a full buffer count as writable, either for the send or
  // for the watch.
  set_option(pair.client, kSoSndLoWat, 0);
  fill(pair);
  EXPECT_EQ(send_text(pair.client, "x"), kEWouldBlock);
  EXPECT_EQ(SOCK_Watch(pair.client, kWritable), 0);
}

STACK_TEST(Stream, CloseLingersOnlyWhileThereIsAConnection) {
  const auto lingering_pair = [] {
    const Connection pair = connected_pair();
    set_option(pair.client, kSoLinger, SockLinger{1, 1000});
    return pair;
  };
  EXPECT_EQ(SOCK_Close(lingering_pair().client), 0) << "its FIN is acknowledged";

  // Both directions are ended and read to their end before the close, so there is no connection
  // left to linger for, and it returns without a second task moving the clock.
  const Connection closed = lingering_pair();
  SOCK_Shutdown(closed.client, kShutSend);
  EXPECT_EQ(receive_text(closed.server), "");
  SOCK_Close(closed.server);
  EXPECT_EQ(receive_text(closed.client), "");
  EXPECT_EQ(SOCK_Close(closed.client), 0);

  // The server never reads, so the data that fill leaves behind cannot drain. fill needs a
  // non-blocking client, and the mode is switched back so that the close may sleep. After 1001
  // seconds the linger time of 1000 is over, and the close reports kEWaitFailed.
  const Connection stuck = lingering_pair();
  set_non_blocking(stuck.client);
  fill(stuck);
  uint32_t off = 0;
  SOCK_Ioctl(stuck.client, kFioNbio, &off);
  while_blocked_in([&] { EXPECT_EQ(SOCK_Close(stuck.client), kEWaitFailed); },
                   [] { advance_clock(1001s); });
}

}  // namespace
}  // namespace yrn
