/*
 * Follows descriptors through their life: numbering, limits, passing to another task, and closing.
 * Further cases fail allocations one by one to show that nothing leaks, and check the lengths and
 * vectors that callers pass in. Descriptors belong to a task, so the cases use a second task where
 * ownership matters.
 */
#include <gmock/gmock.h>

#include "net/socket/events.h"
#include "sockets.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

using namespace test;

STACK_TEST(Descriptors, AreReusedLowestFirstAndTheTableGoesWithTheLast) {
  // A task without sockets has no descriptor table, which gives a different error from a closed
  // descriptor in an existing table, as two lines further on. The last close at the end returns to
  // this state.
  EXPECT_EQ(SOCK_Close(1), kECantTcb);
  for (int32_t fd = 1; fd <= 3; ++fd) ASSERT_EQ(udp_socket(), fd);
  EXPECT_EQ(SOCK_Close(2), 0);
  EXPECT_EQ(SOCK_Close(2), kEBadF);
  EXPECT_EQ(SOCK_Close(257), kEInval);
  EXPECT_EQ(SOCK_Listen(2, 1), kEInval);
  EXPECT_EQ(SOCK_Socket(kAfInet, kSockDgram, 6), kEProtoNoSupport);
  // Descriptor 2 was closed above and is the lowest free number, so it is used before 4.
  EXPECT_EQ(udp_socket(), 2);

  for (int32_t fd = 1; fd <= 3; ++fd) EXPECT_EQ(SOCK_Close(fd), 0);
  EXPECT_EQ(SOCK_Close(1), kECantTcb);
}

STACK_TEST(Descriptors, EndAt3072) {
  for (int32_t fd = 1; fd <= kMaxDescriptors; ++fd) ASSERT_EQ(udp_socket(), fd);
  EXPECT_EQ(udp_socket(), kEMFile);
  EXPECT_EQ(SOCK_CloseTask(), 0);
}

STACK_TEST(Descriptors, PassedSocketLivesUntilItsLastHolderCloses) {
  // The test's own task is the heir; the inner task creates the socket and passes it on.
  const uint32_t heir = socket_caller();
  AsyncMessages messages;
  run_in_task([&] {
    const int32_t fd = udp_socket_on(700);
    messages.subscribe(fd);
    EXPECT_EQ(SOCK_Watch(fd, kReadable), 0);
    EXPECT_EQ(SOCK_PassFd(socket_caller(), heir, 2, true), kEBadF);
    EXPECT_EQ(SOCK_PassFd(socket_caller(), heir, fd, false), 1);
    // A second pass of the same socket is refused when the last argument is false and gives the
    // heir another descriptor when it is true.
    EXPECT_EQ(SOCK_PassFd(socket_caller(), heir, fd, false), kEInval);
    EXPECT_EQ(SOCK_PassFd(socket_caller(), heir, fd, true), 2);
    SOCK_Close(fd);
  });
  // Two of the three holders are now gone, and the socket must still receive through descriptor 2.
  EXPECT_EQ(SOCK_Close(1), 0);
  datagram_arrives(700, "still here");
  EXPECT_EQ(poll_text(2), "still here");
  EXPECT_EQ(messages.waiting(), 0U) << "the descriptor that they would name is closed";
}

STACK_TEST(Descriptors, NoShortageOfMemoryLeavesAnythingBehind) {
  const Bytes data = pattern(3000);
  const Bytes answer = udp_packet({kFarAddress, kFarPort, kStackAddress, 700}, data);
  // Round n lets n allocations through and refuses the next one, so each allocation on the path
  // gets its turn to fail. The loop ends with the first round in which nothing was refused.
  for (uint32_t successes = 0;; ++successes) {
    // Declared before the failing allocator, so it is destroyed after it and compares the pool at
    // the very end of the round.
    const ExpectNoPoolLeak no_leak;
    const FailingAllocations failing(successes, 1);
    const int32_t fd = udp_socket();
    const bool bound = fd > 0 && bind_to(fd, 700) == 0;
    if (bound) {
      set_option(fd, kIpRecvDstAddr, 1, kLevelIp);
      EXPECT_THAT(send_to(fd, data), testing::AnyOf(3000, kENoBufs));
      input_at_once(answer);
      EXPECT_THAT(receive_text(fd, 4000, kMsgDontWait), testing::AnyOf(to_text(data), "-35"));
    }
    SOCK_Close(fd);
    if (failing.refused() == 0) break;
  }
}

STACK_TEST(Descriptors, NameCallsNeverWritePastTheCallersLength) {
  const int32_t fd = udp_socket_on(0x0102);
  // The filler 0xEE shows each byte that a call did not write.
  Bytes name(20, 0xEE);
  int32_t length = -1;
  EXPECT_EQ(SOCK_GetSockName(fd, name.data(), &length), kEInval);
  length = 1;
  EXPECT_EQ(SOCK_GetPeerName(fd, name.data(), &length), kENotConn);
  EXPECT_EQ(SOCK_GetSockName(fd, name.data(), &length), 0);
  // With length 1 just the first byte of the address is written. The full form is 0x10 for the
  // size of 16, 0x02 for the family, then port 0x0102 in network order.
  EXPECT_EQ(to_hex(View(name).first(2)), "10ee");
  length = 20;
  EXPECT_EQ(SOCK_GetSockName(fd, name.data(), &length), 0);
  EXPECT_EQ(length, 16);
  EXPECT_EQ(name, from_hex("10020102 00000000 0000000000000000 eeeeeeee"));
}

STACK_TEST(Descriptors, VectorCallsGatherScatterAndRefuseBadVectors) {
  const Connection pair = connected_pair();
  std::string text = "abcdef";
  // Gathers "ef", nothing and "abcd" into "efabcd". The read puts "efa" at offset 3 and "bcd" at
  // offset 0, which leaves "bcdefa".
  const std::vector<SockIovec> out{{&text[4], 2}, {nullptr, 0}, {&text[0], 4}};
  EXPECT_EQ(SOCK_Writev(pair.client, out.data(), 3), 6);
  const std::vector<SockIovec> in{{&text[3], 3}, {&text[0], 0}, {&text[0], 3}};
  EXPECT_EQ(SOCK_Readv(pair.server, in.data(), 3), 6);
  EXPECT_EQ(text, "bcdefa");

  const std::vector<SockIovec> huge(1025, {text.data(), 0x40000000});
  // A negative count and one above 1024 are refused. Two entries of 0x40000000 bytes add up to
  // 0x80000000, one more than a signed 32-bit length can hold.
  for (const int32_t count : {-1, 2, 1025}) {
    EXPECT_EQ(SOCK_Writev(pair.client, huge.data(), count), kEInval);
  }
  EXPECT_EQ(SOCK_SendMsg(pair.client, {.iov = huge.data(), .iov_count = 1024}, 0), kEMsgSize);
  EXPECT_EQ(SOCK_Send(pair.client, text.data(), -1, 0), kEInval);
  EXPECT_EQ(SOCK_Recv(pair.server, nullptr, 1, 0), kEInval);
  EXPECT_EQ(SOCK_Read(200, text.data(), 1), kEBadF);
}

}  // namespace
}  // namespace yrn
