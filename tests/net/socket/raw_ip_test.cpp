/*
 * Passes whole IP packets through raw sockets and checks the bytes on both sides. Arriving packets
 * are put in with input_at_once and read back by polling descriptors. Sent ones collect on the
 * test's wire until take_sent or take_senders fetches them, and since each of these empties both
 * lists, a test gets either the packets of a batch or their senders.
 */
#include "net/ip/statistics.h"
#include "os/global_section.h"
#include "sockets.h"

namespace yrn {
namespace {

using namespace test;

constexpr uint8_t kOspf = 89;

int32_t raw_socket(int32_t protocol) { return SOCK_Socket(kAfInet, kSockRaw, protocol); }

STACK_TEST(RawIp, EverySocketThatWantsAPacketGetsItWithItsHeader) {
  const int32_t own_protocol = raw_socket(kOspf);
  const int32_t any_protocol = raw_socket(0);
  const int32_t other_protocol = raw_socket(47);
  const int32_t other_peer = raw_socket(kOspf);
  const int32_t any_peer = raw_socket(kOspf);
  // The packet comes from kFarAddress, so being connected to the next address shuts a socket out,
  // unless kIpRecvAnyAddr lifts that check as it does for any_peer.
  for (const int32_t fd : {other_peer, any_peer}) ASSERT_EQ(connect_to(fd, kFarAddress + 1, 0), 0);
  set_option(any_peer, kIpRecvAnyAddr, 1, kLevelIp);

  input_at_once(ip_packet(kOspf, to_bytes("hello")));
  for (const int32_t fd : {own_protocol, any_protocol, any_peer}) {
    const Bytes packet = to_bytes(poll_text(fd));
    ASSERT_EQ(packet.size(), 25U);
    EXPECT_EQ(Ipv4View{packet}.source(), kFarAddress);
    EXPECT_EQ(Ipv4View{packet}.total_length(), 5U) << "it holds the payload's length";
  }
  for (const int32_t fd : {other_protocol, other_peer}) EXPECT_EQ(poll_text(fd), "-35");

  SOCK_CloseTask();
  input_at_once(ip_packet(kOspf, to_bytes("hello")));
  const GlobalSection section;
  // Three sockets got the first packet, but it counts as delivered once. The second finds no
  // socket left and counts as no_protocol.
  EXPECT_EQ(g_stIpStat.no_protocol, 1U);
  EXPECT_EQ(g_stIpStat.delivered, 1U);
}

STACK_TEST(RawIp, IcmpOfAnyLengthAndTypeIsSent) {
  const int32_t fd = raw_socket(1);
  set_option(fd, kIpTtl, 3, kLevelIp);
  for (const Bytes& message : {from_hex("0800f7ff00000000"), Bytes{255}, Bytes{}}) {
    EXPECT_EQ(send_to(fd, message), static_cast<int32_t>(message.size()));
    const Bytes sent = take_sent().at(0);
    EXPECT_EQ(to_hex(View(sent).subspan(8, 2)), "0301");
    EXPECT_EQ(to_hex(View(sent).subspan(12)), "0a090002c0a80707" + to_hex(message));
  }
  const GlobalSection section;
  // The first message is an echo request, type 8. Type 255 and the empty message, which has no
  // type byte at all, are sent without adding to this count.
  EXPECT_EQ(g_stIcmpStat.sent[8], 1U);
}

// A pinger is one sender to the tunnel wherever it pings, and another socket is another.
STACK_TEST(RawIp, ASocketIsOneSenderWhereverItSends) {
  const int32_t one = raw_socket(1);
  const int32_t other = raw_socket(1);
  const Bytes echo = from_hex("0800f7ff00000000");
  for (uint32_t place = 0; place < 3; ++place) {
    ASSERT_EQ(send_to(one, echo, kFarAddress + place), static_cast<int32_t>(echo.size()));
  }
  ASSERT_EQ(send_to(other, echo), static_cast<int32_t>(echo.size()));
  const std::vector<uint32_t> senders = take_senders();
  ASSERT_EQ(senders.size(), 4U);
  EXPECT_NE(senders[0], 0U);
  EXPECT_EQ(senders[1], senders[0]);
  EXPECT_EQ(senders[2], senders[0]);
  EXPECT_NE(senders[3], senders[0]);
  EXPECT_NE(senders[3], 0U);
}

STACK_TEST(RawIp, SuppliedHeaderMustAgreeWithItsPacket) {
  const int32_t fd = raw_socket(kOspf);
  EXPECT_EQ(set_option(fd, kIpHdrIncl, uint8_t{1}, kLevelIp), kEPerm);
  EXPECT_EQ(set_option(fd, kIpHdrIncl, 1, kLevelIp), 0);
  // The option reads back as 8 and not as the 1 that was set, so a caller can compare it with zero
  // but not with 1.
  EXPECT_EQ(get_option(fd, kIpHdrIncl, kLevelIp), 8);
  const auto packet = [](std::string start) {
    return from_hex(start.append("0000 4059 0000 01020304 c0a80707 61626364"));
  };
  // With a full start the packet has 24 bytes. Refused are a header of 4 * 4 = 16 bytes, less than
  // the minimum of 20, one of 7 * 4 = 28, which runs past the end, and a length of 0x19 = 25. The
  // short start gives 20 bytes whose length field reads 0.
  for (const char* start : {"4400 0018 0000", "4700 0018 0000", "4500 0019 0000", "4500"}) {
    EXPECT_EQ(send_to(fd, packet(start)), kEInval) << start;
  }

  // An id of 0 is replaced by the stack's next one, while 0x1234 is kept. A length of 0x16 = 22
  // keeps the last two bytes off the wire, though the call still answers 24.
  for (const char* start : {"4500 0018 0000", "4500 0018 0000", "4500 0016 1234"}) {
    EXPECT_EQ(send_to(fd, packet(start)), 24);
  }
  const std::vector<Bytes> sent = take_sent();
  ASSERT_EQ(sent.size(), 3U);
  EXPECT_EQ(Ipv4View{sent[1]}.id(), (Ipv4View{sent[0]}.id() + 1) % 65536);
  EXPECT_EQ(Ipv4View{sent[2]}.id(), 0x1234U);
  EXPECT_EQ(to_hex(View(sent[2]).subspan(12)), "01020304c0a807076162");
}

STACK_TEST(RawIp, MisuseIsRefused) {
  const int32_t fd = raw_socket(kOspf);
  EXPECT_EQ(bind_to(fd, 0, kStackAddress), kEAddrNotAvail);
  EXPECT_EQ(SOCK_Listen(fd, 1), kEOpNotSupp);
  EXPECT_EQ(SOCK_SendTo(fd, "x", 1, 0, &fd, sizeof fd), kEInval);
  // With a larger send buffer the IP length is the limit: 65516 + 20 = 65536, one more than its 16
  // bits hold.
  set_option(fd, kSoSndBuf, 100000);
  EXPECT_EQ(send_to(fd, Bytes(65516)), kEMsgSize);

  ASSERT_EQ(connect_to(fd, kFarAddress, 0), 0);
  EXPECT_EQ(send_to(fd, Bytes(1)), kEIsConn);
  EXPECT_EQ(send_text(fd, "x"), 1);
  // Leaving its peer is the end of a raw socket.
  EXPECT_EQ(connect_to(fd, kFarAddress, 0), kEInval);
  EXPECT_EQ(get_option(fd, kIpTtl, kLevelIp), kEInval);
  EXPECT_EQ(get_option(fd, kIpHdrIncl, kLevelIp), kEInval);
  EXPECT_EQ(send_text(fd, "x"), kEPipe);
}

}  // namespace
}  // namespace yrn
