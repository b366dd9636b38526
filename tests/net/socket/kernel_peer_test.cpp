// Sockets against the Linux kernel's.

#include <sys/socket.h>

#include <deque>
#include <thread>

#include "os/memory/level.h"
#include "sockets.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

using namespace test;

TEST(WithTheKernel, DatagramsOfEverySizeAreEchoed) {
  const KernelPeer peer;
  const Fd echo = bind_udp(7);
  run_in_task([&] {
    const int32_t fd = udp_socket();
    // With 8 bytes of UDP and 20 of IP header, 1372 bytes make a packet of exactly 1400 and 1373
    // one byte more. Size 0 shows that an empty datagram is still delivered.
    for (const int32_t size : {0, 1, 1372, 1373, 9000}) {
      SCOPED_TRACE(size);
      const Bytes data = pattern(size, size);
      ASSERT_EQ(send_to(fd, data, kPeerAddress, 7), size);

      Bytes buffer(10000);
      ASSERT_EQ(recv(echo.get(), buffer.data(), buffer.size(), 0), size);
      // The socket was never bound, so its first send gave it a port, and the echo has to be
      // addressed to that one.
      const sockaddr_in back = endpoint(kStackAddress, port_of(fd));
      ASSERT_EQ(sendto(echo.get(), buffer.data(), size, 0, reinterpret_cast<const sockaddr*>(&back),
                       sizeof back),
                size);

      Bytes echoed(10000);
      SockAddrIn sender;
      int32_t length = sizeof sender;
      ASSERT_EQ(SOCK_RecvFrom(fd, echoed.data(), 10000, 0, &sender, &length), size);
      EXPECT_EQ(digest_of(View(echoed).first(size)), digest_of(data));
      EXPECT_EQ(swap32(sender.sin_addr), kPeerAddress);
      EXPECT_EQ(swap16(sender.sin_port), 7);
    }
    // Nothing listens on port 8 at the kernel's side, so the send itself works and the refusal
    // arrives as an error at the next receive.
    ASSERT_EQ(connect_to(fd, kPeerAddress, 8), 0);
    send_text(fd, "anyone?");
    EXPECT_EQ(receive_text(fd), "-62");
  });
}

TEST(WithTheKernel, RawSocketPings) {
  const KernelPeer peer;
  run_in_task([] {
    const int32_t fd = SOCK_Socket(kAfInet, kSockRaw, 1);
    // An ICMP echo request: type 8, code 0, a zero checksum, identifier 0x1234, sequence 1 and the
    // text "ping", 12 bytes in all.
    Bytes request = from_hex("0800 0000 1234 0001 70696e67");
    // The sum has to be taken while its own field is still zero, and is then written into bytes 2
    // and 3.
    set_be(request, 2, 2, checksum(request));
    ASSERT_EQ(send_to(fd, request, kPeerAddress, 0), 12);
    const Bytes reply = to_bytes(receive_text(fd));
    // A raw socket receives the IP header too: 20 + 12 = 32 bytes. Byte 20 is the ICMP type, 0 for
    // a reply, and from byte 24 on identifier, sequence and text must come back unchanged.
    ASSERT_EQ(reply.size(), 32U);
    EXPECT_EQ(reply[20], 0);
    EXPECT_EQ(to_hex(View(reply).subspan(24)), "1234000170696e67");
  });
}

TEST(WithTheKernel, ListenerAcceptsItsConnection) {
  const KernelPeer peer;
  run_in_task([] {
    const int32_t listener = listener_on(80);
    Fd client;
    SockAddrIn name;
    int32_t length = sizeof name;
    int32_t fd = 0;
    // Accept has to wait here, so the connection is made from the second function while the first
    // one is blocked.
    while_blocked_in([&] { fd = SOCK_Accept(listener, &name, &length); },
                     [&] { client = connect_tcp(kStackAddress, 80); });
    // The listener has descriptor 1, so the accepted connection gets 2.
    ASSERT_EQ(fd, 2);
    EXPECT_EQ(swap32(name.sin_addr), kPeerAddress);
    EXPECT_EQ(swap16(name.sin_port), local_port(client));

    send_all(client, to_bytes("request"));
    EXPECT_EQ(receive_text(fd, 7, kMsgWaitAll), "request");
    send_text(fd, "response");
    // The client reads until the end of the stream, so the close must come before that read.
    SOCK_Close(fd);
    EXPECT_EQ(to_text(receive_up_to(client)), "response");
  });
}

TEST(WithTheKernel, AsynchronousListenerIsToldEachStep) {
  const KernelPeer peer;
  run_in_task([] {
    const AsyncMessages messages;
    const int32_t listener = listener_on(80);
    messages.subscribe(listener);
    // An asynchronous listener does not wait; the message tells when there is something to accept.
    EXPECT_EQ(SOCK_Accept(listener, nullptr, nullptr), kEInProgress);

    Fd client = connect_tcp(kStackAddress, 80);
    EXPECT_EQ(messages.next(), message(ASYN_ACCEPT, listener));
    send_all(client, to_bytes("early"));
    // The connection is already named by descriptor 2 before it has been accepted, and the accept
    // below must return that same number.
    EXPECT_EQ(messages.next(), message(ASYN_READ, 2));
    ASSERT_EQ(SOCK_Accept(listener, nullptr, nullptr), 2);
    EXPECT_EQ(receive_text(2), "early");
    // The stream is still open but empty, so an asynchronous socket answers with an error at once
    // and does not wait.
    EXPECT_EQ(receive_text(2), "-36");

    client.reset();
    // The peer's close ends one direction only. ASYN_CLOSE follows after this side has shut down
    // sending too.
    EXPECT_EQ(messages.next(), message(ASYN_PEERCLOSE, 2));
    SOCK_Shutdown(2, kShutSend);
    EXPECT_EQ(messages.next(), message(ASYN_CLOSE, 2));
  });
}

// Checks the start of each stream and closes it, in one of three ways, while more is on its way.
void open_and_abandon_connections(int count, uint16_t port, const std::string& expected) {
  std::vector<int32_t> sockets;
  for (int i = 0; i < count; ++i) {
    // A receive buffer of 8192 bytes is far smaller than the 40,000-byte stream, so the peer still
    // has data to send when the socket is closed.
    set_option(sockets.emplace_back(tcp_socket()), kSoRcvBuf, 8192);
    ASSERT_EQ(connect_to(sockets.back(), kPeerAddress, port), 0);
  }
  for (const int32_t fd : sockets) {
    EXPECT_TRUE(receive_text(fd, expected.size(), kMsgWaitAll) == expected);
    EXPECT_EQ(send_text(fd, expected), static_cast<int32_t>(expected.size()));
    // The descriptor picks the way of closing: remainder 1 closes with a linger time of zero,
    // remainder 2 shuts both directions down first, and remainder 0 just closes. With descriptors
    // 1 to 25 that gives 9, 8 and 8 sockets.
    if (fd % 3 == 1) set_option(fd, kSoLinger, SockLinger{1, 0});
    if (fd % 3 == 2) SOCK_Shutdown(fd, kShutBoth);
    EXPECT_EQ(SOCK_Close(fd), 0);
  }
}

TEST(WithTheKernel, TwoHundredConnectionsOfEightTasksCloseUnderTraffic) {
  KernelPeer peer;
  // Counted before any connection exists, as the level to which the pool must return at the end.
  const uint32_t blocks = pool_blocks_in_use();
  const Bytes stream = pattern(40'000);
  const Fd listener = listen_tcp();
  std::jthread server([&] {
    std::vector<std::jthread> talkers;
    for (int i = 0; i < 200; ++i) {
      talkers.emplace_back([&, socket = accept_tcp(listener)] {
        // Twice the stream, 80,000 bytes, fits the whole stream into the send buffer, so a talker
        // does not depend on a reader that leaves early.
        const int room_for_all = 2 * stream.size();
        setsockopt(socket.get(), SOL_SOCKET, SO_SNDBUF, &room_for_all, sizeof room_for_all);
        send_all(socket, stream);
        receive_up_to(socket);
      });
    }
  });

  const std::string start = to_text(View(stream).first(10'000));
  std::deque<TestTask> tasks;
  // Eight tasks with 25 connections each make the 200 that the server accepts; with fewer, its
  // loop would wait forever in accept.
  for (int i = 0; i < 8; ++i) {
    tasks.emplace_back([&] { open_and_abandon_connections(25, local_port(listener), start); });
  }
  // The tasks are joined first, then the server with its talkers, and the task objects are
  // destroyed before the pool is measured, so that nothing of theirs is counted.
  for (TestTask& task : tasks) task.join();
  server.join();
  tasks.clear();
  // The kernel goes on probing closed windows, on the real clock, and each probe prolongs
  // Fin_Wait2. What is left must end by the stack's own timers.
  peer.lose_if([](Way way, View /*packet*/) { return way == Way::kToStack; });
  expect_pool_to_return_to(blocks);
}

}  // namespace
}  // namespace yrn
