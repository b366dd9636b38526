// What the calls answer at once.

#include <gmock/gmock.h>

#include <vector>

#include "support/client/socket_fixture.h"

namespace yrn {
namespace {

using namespace test;
using testing::ElementsAre;

using Calls = SocketTest;

template <typename Value>
Value option_of(const TunnelSocket& socket, int32_t option) {
  Value value{};
  int32_t length = sizeof value;
  EXPECT_EQ(yrn_getsockopt(socket.fd(), YRN_SOL_SOCKET, option, &value, &length), 0);
  return value;
}

TEST(CallsBeforeStartUp, AreRefused) {
  EXPECT_EQ(yrn_socket(YRN_AF_INET, YRN_SOCK_STREAM, 0), YRN_EPERM);
  EXPECT_EQ(receive_byte(1), YRN_EPERM);
  EXPECT_EQ(yrn_close(1), YRN_EPERM);
}

TEST(ErrorTexts, KeepTheirBlanksAndGaps) {
  const std::pair<int32_t, const char*> cases[] = {
      {YRN_EINVAL, " Invalid argument "},
      {YRN_EPERM, " Operation not permitted  or  YRN_EINVAL "},
      {YRN_EWOULDBLOCK, " Resource temporarily unavailable  or  Operation would block "},
      {YRN_ECONNREFUSED, " Connection refused "},
      {-85, " don't modify regs,  just return "},
      {-107, " YRN_ENOFIONBIO "},
      {1003, " call unbind return this error for not bind yes"},
  };
  for (const auto& [code, text] : cases) EXPECT_STREQ(yrn_strerror(code), text);
  for (int32_t code = -114; code < 0; ++code) EXPECT_NE(yrn_strerror(code), nullptr) << code;
  for (const int32_t code : {0, 999, 1004, 1005, -116, -123}) {
    EXPECT_EQ(yrn_strerror(code), nullptr) << code;
  }
}

TEST(DescriptorSet, PutsTheFirstOfAWordInItsTopBitAndKeepsItsWidth) {
  VsockFdSet set = set_of({3, 40, 0, -1, YRN_FD_SETSIZE});
  EXPECT_EQ(set.bits[0], 0x10000000U);
  EXPECT_EQ(set.bits[1], 0x00800000U);
  EXPECT_EQ(set.width, 41);
  YRN_FD_CLR(40, &set);
  EXPECT_EQ(set.width, 4);
  YRN_FD_CLR(3, &set);
  EXPECT_EQ(set.width, -1);
}

TEST_F(Calls, BadDescriptorsAndArgumentsAreRefused) {
  const TunnelSocket socket(YRN_SOCK_DGRAM);
  for (const int32_t fd : {-1, 0, socket.fd() + 1, 256, 5000}) {
    SCOPED_TRACE(fd);
    int32_t value = 1;
    EXPECT_EQ(receive_byte(fd), YRN_ENOTSOCK);
    EXPECT_EQ(send_byte(fd), YRN_ENOTSOCK);
    EXPECT_EQ(yrn_ioctl(fd, YRN_FIONBIO, &value), YRN_ENOTSOCK);
    EXPECT_EQ(yrn_shutdown(fd, YRN_SHUT_RD), YRN_ENOTSOCK);
    EXPECT_EQ(yrn_close(fd), YRN_ENOTSOCK);
  }

  char byte = 0;
  YRN_SockAddrIn peer = tunnel_endpoint(kPrivateHost, kEchoPort);
  EXPECT_EQ(yrn_shutdown(socket.fd(), 3), YRN_EPERM);
  EXPECT_EQ(socket.set_option(4, 64, YRN_IPPROTO_IP), YRN_EPERM);
  EXPECT_EQ(yrn_ioctl(socket.fd(), YRN_FIONBIO, nullptr), YRN_EINVAL);
  EXPECT_EQ(yrn_recvfrom(socket.fd(), &byte, 1, 0, &peer, nullptr), YRN_EINVAL);
  EXPECT_EQ(yrn_sendto(socket.fd(), &byte, 1, 0, &peer, -1), YRN_EINVAL);
  EXPECT_EQ(yrn_sendto(socket.fd(), nullptr, 1, 0, &peer, sizeof peer), YRN_EINVAL);
  EXPECT_EQ(yrn_recv(socket.fd(), &byte, -1, 0), YRN_EINVAL);
  EXPECT_EQ(yrn_connect(socket.fd(), nullptr, sizeof peer), YRN_EINVAL);
}

TEST_F(Calls, ClosedDirectionAnswersByCall) {
  const auto socket = TunnelSocket::connected_to(kEchoPort);
  char byte = 0;
  ASSERT_EQ(yrn_shutdown(socket.fd(), YRN_SHUT_RD), 0);
  EXPECT_EQ(receive_byte(socket.fd()), YRN_EPERM);
  EXPECT_EQ(yrn_recvfrom(socket.fd(), &byte, 1, 0, nullptr, nullptr), YRN_ESHUTDOWN);

  const auto other = TunnelSocket::connected_to(kEchoPort);
  ASSERT_EQ(yrn_shutdown(other.fd(), YRN_SHUT_WR), 0);
  EXPECT_EQ(send_byte(other.fd()), YRN_EPERM);
  EXPECT_EQ(other.send_to(Bytes(1), kEchoPort), YRN_ESHUTDOWN);
  EXPECT_EQ(other.connect(kEchoPort), YRN_ESHUTDOWN);
}

TEST_F(Calls, OptionsReadBackAsTheyAreKept) {
  using Words = std::array<int32_t, 2>;
  const TunnelSocket socket;
  ASSERT_EQ(socket.set_option(YRN_SO_RCVTIMEO, Words{2, 5}), 0);
  EXPECT_THAT(option_of<Words>(socket, YRN_SO_RCVTIMEO), ElementsAre(2, 5));
  ASSERT_EQ(socket.set_option(YRN_SO_RCVTIMEO, Words{}), 0);
  ASSERT_EQ(socket.set_option(YRN_SO_SNDTIMEO, Words{}), 0);
  EXPECT_THAT(option_of<Words>(socket, YRN_SO_RCVTIMEO), ElementsAre(YRN_NO_LIMIT, YRN_NO_LIMIT));
  EXPECT_THAT(option_of<Words>(socket, YRN_SO_SNDTIMEO), ElementsAre(0, 0));

  int32_t too_small = 4;
  EXPECT_EQ(socket.set_option(YRN_SO_RCVTIMEO, timeval{1, 0}), YRN_ENODEV);
  EXPECT_EQ(yrn_getsockopt(socket.fd(), YRN_SOL_SOCKET, YRN_SO_SNDTIMEO, &too_small, &too_small),
            YRN_ENODEV);

  ASSERT_EQ(socket.set_option(YRN_SO_RCVBUF, 20000), 0);
  EXPECT_EQ(option_of<int32_t>(socket, YRN_SO_RCVBUF), 20000);
  EXPECT_EQ(option_of<int32_t>(socket, YRN_SO_TYPE), YRN_SOCK_STREAM);
}

TEST_F(Calls, TheHostsAddressRecordWorksAndNamesComeBack) {
  const TunnelSocket socket;
  const sockaddr_in host_form = endpoint(kPrivateHost, kEchoPort);
  ASSERT_EQ(socket.bind(4321), 0);
  ASSERT_EQ(yrn_connect(socket.fd(), &host_form, sizeof host_form), 0);
  EXPECT_EQ(socket.local_port(), 4321);

  YRN_SockAddrIn peer{};
  int32_t length = 128;
  ASSERT_EQ(yrn_getpeername(socket.fd(), &peer, &length), 0);
  EXPECT_EQ(length, 16);
  EXPECT_EQ(peer.sin_family, YRN_AF_INET);
  EXPECT_EQ(ntohl(peer.sin_addr), kPrivateHost);
}

TEST_F(Calls, SelectLeavesOnlyTheReadyInItsSets) {
  const auto quiet = TunnelSocket::connected_to(kEchoPort);
  const auto talking = TunnelSocket::connected_to(kEchoPort);
  VsockFdSet read = set_of({quiet.fd(), talking.fd()});
  VsockFdSet except = read;
  BlockedCall select([&] { return yrn_select(read.width, &read, nullptr, &except, nullptr); });
  ASSERT_EQ(send_byte(talking.fd()), 1);
  EXPECT_EQ(select.result(), 1);
  EXPECT_THAT(read.bits, testing::ElementsAreArray(set_of({talking.fd()}).bits));
  EXPECT_THAT(except.bits, testing::Each(0U));

  read = set_of({quiet.fd()});
  EXPECT_EQ(yrn_select(read.width, &read, nullptr, nullptr, &kOnlyLook), 0);
  EXPECT_THAT(read.bits, testing::Each(0U));
}

TEST_F(Calls, SelectRefusesWhatItCannotWaitFor) {
  const auto select = [](int32_t width, VsockFdSet set) {
    return yrn_select(width, &set, nullptr, nullptr, nullptr);
  };
  EXPECT_EQ(select(2, set_of({1})), YRN_ECANTTCB);
  const TunnelSocket socket;
  EXPECT_EQ(select(0, set_of({1})), YRN_EINVAL);
  EXPECT_EQ(select(3073, set_of({1})), YRN_EINVAL);
  EXPECT_EQ(select(2, set_of({})), YRN_EBLOCKING);
  EXPECT_EQ(select(3, set_of({2})), YRN_EBADF);
}

TEST_F(Calls, DescriptorsRunOutAfter3071AndAreReused) {
  std::vector<TunnelSocket> sockets;
  while (sockets.size() < 3071) sockets.emplace_back(YRN_SOCK_DGRAM);
  EXPECT_EQ(yrn_socket(YRN_AF_INET, YRN_SOCK_DGRAM, 0), YRN_EMFILE);

  for (const size_t index : {0, 255, 3070}) {
    ASSERT_EQ(sockets[index].send_to(Bytes(5), kEchoPort), 5);
    EXPECT_EQ(sockets[index].await_readable(), 1);
  }
  ASSERT_EQ(yrn_close(sockets[255].release()), 0);
  EXPECT_EQ(TunnelSocket().fd(), 256);
}

}  // namespace
}  // namespace yrn
