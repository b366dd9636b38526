#include <gmock/gmock.h>

#include "net/socket/descriptors.h"
#include "os/global_section.h"
#include "sockets.h"
#include "support/library/os_fixture.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace test;
using namespace std::chrono_literals;
using testing::ElementsAre;

STACK_TEST(Async, NoDatagramStaysUnannounced) {
  const AsyncMessages messages(1);
  const int32_t fd = udp_socket_on(700);
  SockAsyncRegistration without_queue{};
  EXPECT_EQ(SOCK_Ioctl(fd, kFioAsync, &without_queue), kENoFioAsync);
  EXPECT_EQ(SOCK_IsAsync(fd), 0);

  datagram_arrives(700, "early");
  ASSERT_EQ(messages.subscribe(fd), 0);
  datagram_arrives(700, "lost");
  EXPECT_EQ(messages.next(), message(ASYN_READ, fd));
  datagram_arrives(700, "late");
  EXPECT_EQ(messages.next(), message(ASYN_READ, fd));
  for (const char* expected : {"early", "late", "-36"}) EXPECT_EQ(receive_text(fd), expected);
}

STACK_TEST(Async, ConnectEndsInAMessage) {
  const AsyncMessages messages;
  listener_on(80);
  for (const auto& [port, error] : {std::pair{80, 0}, std::pair{81, kEConnRefused}}) {
    const int32_t fd = tcp_socket();
    messages.subscribe(fd);
    EXPECT_EQ(connect_to(fd, kStackAddress, port), kEInProgress);
    EXPECT_EQ(messages.next(), message(ASYN_CONNECT, fd, error));
  }
}

STACK_TEST(Async, SendThatFoundNoRoomIsOwedOneMessage) {
  const AsyncMessages messages;
  const Connection pair = connected_pair();
  set_non_blocking(pair.client);
  const size_t total = fill(pair);
  messages.subscribe(pair.client);
  EXPECT_EQ(send_text(pair.client, std::string(1000, 'x')), kEWouldBlock);

  receive_text(pair.server, total, kMsgWaitAll);
  EXPECT_EQ(messages.next(), message(ASYN_WRITE, pair.client));
  EXPECT_EQ(messages.waiting(), 0U);
}

STACK_TEST(Async, ConnectionThatCannotBeAnnouncedIsReset) {
  const AsyncMessages messages(1);
  const int32_t listener = listener_on(80);
  messages.subscribe(listener);
  const int32_t first = tcp_socket();
  const int32_t second = tcp_socket();
  ASSERT_EQ(connect_to(first, kStackAddress, 80), 0);
  const int32_t connected = connect_to(second, kStackAddress, 80);
  EXPECT_EQ(connected == 0 ? receive_text(second) : std::to_string(connected), "-54");

  EXPECT_EQ(messages.next(), message(ASYN_ACCEPT, listener));
  EXPECT_EQ(SOCK_Accept(listener, nullptr, nullptr), 4);
  EXPECT_EQ(SOCK_Accept(listener, nullptr, nullptr), kEInProgress);
  EXPECT_EQ(udp_socket(), 5) << "the second one's descriptor was taken back";
}

STACK_TEST(Async, ClosingAListenerFreesAConnectionThatWasResetInItsQueue) {
  const AsyncMessages messages;
  const int32_t listener = listener_on(80);
  messages.subscribe(listener);
  const int32_t client = tcp_socket();
  ASSERT_EQ(connect_to(client, kStackAddress, 80), 0);
  EXPECT_EQ(messages.next(), message(ASYN_ACCEPT, listener));
  set_option(client, kSoLinger, SockLinger{1, 0});
  SOCK_Close(client);
  EXPECT_EQ(messages.next(), message(ASYN_PEERCLOSE, 3));
  EXPECT_EQ(messages.next(), message(ASYN_CLOSE, 3));

  EXPECT_EQ(SOCK_Close(3), kEBadF) << "it has not been accepted";
  EXPECT_EQ(SOCK_Close(listener), 0);
  EXPECT_EQ(SOCK_Close(3), kECantTcb);
}

STACK_TEST(Async, PeerCloseThatFoundTheQueueFullComesLater) {
  const AsyncMessages messages(1);
  const Connection pair = connected_pair();
  messages.subscribe(pair.server);
  send_text(pair.client, "x");
  SOCK_Shutdown(pair.client, kShutSend);
  ASSERT_TRUE(eventually([&] { return SOCK_GetConnState(pair.server) == kConnectionReceiveShut; }));
  EXPECT_EQ(messages.next(), message(ASYN_READ, pair.server));
  EXPECT_EQ(messages.next(), message(ASYN_PEERCLOSE, pair.server));
}

STACK_TEST(Async, HookRunsAndTheOwnerIsSignalledWhenASideWakes) {
  static int calls = 0;
  const AsyncMessages messages;
  const int32_t fd = udp_socket();
  messages.subscribe(fd);
  with_socket(fd, [](SOCKET_S& socket) {
    socket.so_pfAsynHook = [] { ++calls; };
    return SO_Shutdown(socket, kShutSend);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(SOCK_WaitEvent(kSockEventMessage, 1), 0);
}

// Keeps what a callback socket is given, as "<flags>:<bytes>".
class Deliveries {
 public:
  Deliveries(int32_t fd, size_t buffer_size) : buffer_(buffer_size) {
    SockCallbackRegistration registration{note, buffer_.data(), static_cast<uint32_t>(buffer_size),
                                          reinterpret_cast<uintptr_t>(this)};
    EXPECT_EQ(SOCK_Ioctl(fd_ = fd, kFioBackCall, &registration), 0);
  }
  ~Deliveries() { SOCK_Ioctl(fd_, kFioBackCall, nullptr); }

  std::vector<std::string> so_far() const {
    const GlobalSection section;
    return seen_;
  }

  SOCK_RECALLINFO_S last{};

 private:
  static void note(MBUF_S* given, const SOCK_RECALLINFO_S* info) {
    auto& self = *reinterpret_cast<Deliveries*>(info->user);
    Bytes bytes = self.buffer_;
    bytes.resize(info->length);
    if (const PacketPtr packet{given}) MBUF_CopyDataToBuffer(*packet, 0, bytes);
    self.seen_.push_back(std::to_string(info->flags) + ":" + to_text(bytes));
    self.last = *info;
  }

  int32_t fd_ = 0;
  Bytes buffer_;
  std::vector<std::string> seen_;
};

STACK_TEST(Callback, StreamComesInBufferfulsAndThenEnds) {
  const Connection pair = connected_pair();
  const Deliveries deliveries(pair.server, 4);
  send_text(pair.client, "0123456789");
  SOCK_Shutdown(pair.client, kShutSend);
  EXPECT_EQ(receive_text(pair.server), "");
  EXPECT_THAT(deliveries.so_far(), ElementsAre("0:0123", "0:4567", "0:89", "8:"));
}

STACK_TEST(Callback, DatagramIsCutToTheBufferOrHandedOverWhole) {
  const int32_t fd = udp_socket_on(700);
  for (const auto& [size, expected] : {std::pair{4, "16:0123"}, std::pair{0, "0:0123456789"}}) {
    const Deliveries deliveries(fd, size);
    datagram_arrives(700, "0123456789");
    EXPECT_THAT(deliveries.so_far(), ElementsAre(expected));
    EXPECT_EQ(deliveries.last.fd, static_cast<uint32_t>(fd));
    EXPECT_EQ(swap16(deliveries.last.sender.sin_port), kFarPort);
    EXPECT_EQ(swap32(deliveries.last.sender.sin_addr), kFarAddress);
    EXPECT_EQ(swap32(deliveries.last.destination), kStackAddress);
  }
  EXPECT_EQ(poll_text(fd), "-35");

  char byte = 0;
  SockCallbackRegistration no_room{[](MBUF_S*, const SOCK_RECALLINFO_S*) {}, &byte, 0};
  EXPECT_EQ(SOCK_Ioctl(fd, kFioBackCall, &no_room), kEInval);
}

}  // namespace
}  // namespace yrn
