/*
 * Drives the UDP layer through its socket calls at one end and raw IP packets at the other. Tests
 * open sockets with the shared helpers, inject datagrams with `datagram_arrives` or
 * `input_at_once`, and read what the stack sent with `take_sent`. The text readers turn a failed
 * read into its error number, so "-35" below means that nothing was queued. Packets are IPv4
 * without options, so UDP starts at byte 20, its checksum is at 26 and data start at 28.
 */
#include "net/udp/udp.h"

#include <gmock/gmock.h>

#include "net/ip/control_block.h"
#include "net/ip/domain.h"
#include "net/socket/port_blocks.h"
#include "os/global_section.h"
#include "packet/low_memory.h"
#include "sockets.h"
#include "support/library/log_lines.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

using namespace test;

constexpr uint32_t kSubnetBroadcast = kStackAddress | ~kStackMask;

UDPSTAT_S counters() { return snapshot(udp_statistics()); }

// Builds the ICMP answer, type 3 code 3, to a packet the stack sent. It quotes 28 bytes, the IP
// and UDP headers, because the quoted ports tell the stack which socket the error belongs to. The
// checksum is computed while its own field is still zero.
Bytes port_unreachable(const Bytes& offender) {
  Bytes report = from_hex("0303 0000 00000000");
  put(report, View(offender).first(28));
  set_be(report, 2, 2, checksum(report));
  return ip_packet(1, report);
}

STACK_TEST(Udp, DatagramLeavesAsAnIndependentEncoderWouldBuildIt) {
  const int32_t fd = udp_socket_on(700);
  const UdpEnds ends{kStackAddress, 700, kFarAddress, kFarPort};
  for (const Bytes& data : {Bytes{}, pattern(1), pattern(1372)}) {
    ASSERT_EQ(send_to(fd, data), static_cast<int32_t>(data.size()));
    const Bytes sent = take_sent().at(0);
    // The first 12 bytes are left out since they hold the IP identification and header checksum,
    // which an independent encoder need not choose alike.
    EXPECT_EQ(to_hex(View(sent).subspan(12)), to_hex(View(udp_packet(ends, data)).subspan(12)));
  }

  // Data that repeat the checksum of zeros sum to 0, which must not read as "none".
  const Bytes of_zeros = udp_packet(ends, Bytes(2));
  // If two zero bytes give checksum C, the rest of the packet sums to 0xFFFF - C. Sending C as the
  // data makes the sum 0xFFFF, whose complement is 0, and UDP sends that as 0xFFFF.
  send_to(fd, View(of_zeros).subspan(26, 2));
  EXPECT_EQ(get_be(take_sent().at(0), 26, 2), 0xFFFFU);

  set_option(fd, kSoUdpChecksum, 0);
  send_to(fd, pattern(1));
  const Bytes unsummed = take_sent().at(0);
  EXPECT_EQ(Ipv4View{unsummed}.source(), kStackAddress);
  EXPECT_EQ(get_be(unsummed, 26, 2), 0U);

  set_option(fd, kSoSendDataIf, SockInterfaceAddress{129, swap32(ipv4(10, 9, 9, 9))});
  send_to(fd, pattern(1));
  EXPECT_EQ(Ipv4View{take_sent().at(0)}.source(), ipv4(10, 9, 9, 9));
}

// The tunnel is told of one sender for each socket, wherever it sends, and of that sender for
// every fragment of a datagram too large for one packet.
STACK_TEST(Udp, ASocketIsOneSenderWhereverItSends) {
  const int32_t one = udp_socket_on(700);
  const int32_t other = udp_socket_on(701);
  for (uint16_t place = 0; place < 3; ++place) {
    ASSERT_EQ(send_to(one, pattern(100), kFarAddress + place, kFarPort + place), 100);
  }
  ASSERT_EQ(send_to(one, pattern(3000)), 3000);
  ASSERT_EQ(send_to(other, pattern(100)), 100);
  std::vector<uint32_t> senders = take_senders();
  // Three small datagrams, at least two fragments of the 3000 bytes, and one packet from the other
  // socket, which is the last in the list.
  ASSERT_GE(senders.size(), 3U + 2U + 1U);
  const uint32_t last = senders.back();
  senders.pop_back();
  EXPECT_NE(senders.front(), 0U);
  EXPECT_THAT(senders, testing::Each(senders.front()));
  EXPECT_NE(last, 0U);
  EXPECT_NE(last, senders.front());
}

STACK_TEST(Udp, SendsThatCannotBeMadeSayWhy) {
  const int32_t fd = udp_socket();
  const SockAddrIn far = stack_endpoint(kFarAddress, kFarPort);
  EXPECT_EQ(send_text(fd, ""), kEDestAddrReq);
  EXPECT_EQ(SOCK_SendTo(fd, "x", 1, 0, &far, 8), kEInval);
  EXPECT_EQ(SOCK_SendTo(fd, "x", 1, kMsgOob, &far, 16), kEOpNotSupp);
  EXPECT_EQ(send_to(fd, Bytes(1), kFarAddress, 0), kEAddrNotAvail);
  EXPECT_EQ(send_to(fd, Bytes(9217)), kEMsgSize);
  // With the larger buffer only the IP length can refuse the next send: 65508 + 28 = 65536, one
  // more than its 16 bits hold.
  set_option(fd, kSoSndBuf, 100000);
  EXPECT_EQ(send_to(fd, Bytes(65508)), kEMsgSize);

  ASSERT_EQ(connect_to(fd, kFarAddress, kFarPort), 0);
  EXPECT_EQ(send_to(fd, Bytes(1)), kEIsConn);
  SockControlHeader control{};
  EXPECT_EQ(SOCK_SendMsg(fd, {.control = &control, .control_length = 8}, 0), kEInval);
  set_option(fd, kSoSndBuf, 0);
  EXPECT_EQ(send_text(fd, "x"), kESndBufHiWat);
  SOCK_Shutdown(fd, kShutSend);
  EXPECT_EQ(send_text(fd, "x"), kEPipe);
  EXPECT_TRUE(take_sent().empty());
}

STACK_TEST(Udp, EachReadTakesOneDatagram) {
  const int32_t fd = udp_socket_on(700);
  set_option(fd, kIpRecvDstAddr, 1, kLevelIp);
  for (const char* text : {"a long datagram", "", "last"}) datagram_arrives(700, text);
  EXPECT_EQ(receive_text(fd, 3, kMsgPeek), "a l");

  std::string text(6, ' ');
  Bytes name(8);
  Bytes control(16);
  const SockIovec iov{text.data(), 6};
  SockMsgHdr message{name.data(), 8, &iov, 1, control.data(), 16};
  EXPECT_EQ(SOCK_RecvMsg(fd, message, 0), 6);
  EXPECT_EQ(text, "a long");
  EXPECT_EQ(message.flags, kMsgTrunc);
  // The name is cut to the 8 bytes offered, yet its first byte still gives the full length, 16.
  // Then come the family, port 9999 and the start of the address.
  EXPECT_EQ(name, from_hex("1002 270f c0a80707"));
  EXPECT_EQ(message.control_length, 12);
  EXPECT_EQ(control, from_hex("0c00 0000 0700 0000 0a090002 00000000"));

  // The destination address needs 12 bytes of control data, so 10 are too few. The read still
  // takes the empty datagram, whose result of 0 is a length and not an end of data.
  message.control_length = 10;
  EXPECT_EQ(SOCK_RecvMsg(fd, message, 0), 0);
  EXPECT_EQ(message.flags, kMsgCtrunc);
  EXPECT_EQ(poll_text(fd), "last");
  EXPECT_EQ(ioctl_word(fd, kFioNRead), 0);
}

STACK_TEST(Udp, FaultyDatagramsMoveTheirCounter) {
  struct Case {
    const char* datagram;
    uint32_t UDPSTAT_S::*counter;
    const char* received;
  };
  const int32_t fd = udp_socket_on(700);
  // Each datagram is source port, destination port, length, checksum, data. In turn: 6 bytes where
  // a header needs 8; length 7, below the header; length 11 with 10 bytes present; a wrong sum;
  // port 701, which has no socket; and length 9 of 10 bytes, which delivers "a" and drops the
  // padding. A checksum of 0 means none was made.
  for (const Case& c : std::vector<Case>{
           {"270f 02bc 0008 00", &UDPSTAT_S::ulRcvShort, "-35"},
           {"270f 02bc 0007 0000 6162", &UDPSTAT_S::ulRcvBadLen, "-35"},
           {"270f 02bc 000b 0000 6162", &UDPSTAT_S::ulRcvBadLen, "-35"},
           {"270f 02bc 000a 1234 6162", &UDPSTAT_S::ulRcvBadSum, "-35"},
           {"270f 02bd 000a 0000 6162", &UDPSTAT_S::ulRcvNoPort, "-35"},
           {"270f 02bc 0009 0000 6162", &UDPSTAT_S::ulRcvTotal, "a"},
       }) {
    const uint32_t before = counters().*c.counter;
    input_at_once(ip_packet(17, from_hex(c.datagram)));
    EXPECT_EQ(counters().*c.counter, before + 1) << c.datagram;
    EXPECT_EQ(poll_text(fd), c.received) << c.datagram;
  }

  // Each queued datagram is charged 16 bytes for its sender's address besides its data. "large"
  // needs 21 of 20, "fits" takes exactly 20, and then even the empty one finds no room, so two are
  // counted.
  set_option(fd, kSoRcvBuf, 16 + 4);
  for (const char* text : {"large", "fits", ""}) datagram_arrives(700, text);
  EXPECT_EQ(counters().ulRcvFullSock, 2U);
  EXPECT_EQ(poll_text(fd), "fits");
}

STACK_TEST(Udp, UnreadSocketsFullOfTinyDatagramsLeaveMemoryForOtherTraffic) {
  for (uint16_t port = 700; port < 704; ++port) {
    udp_socket_on(port);
    for (int i = 0; i < 3000; ++i) datagram_arrives(port, "x");
    ASSERT_FALSE(Diagnose_IsMemoryLow(packet_memory_threshold()));
  }
  const int32_t reader = udp_socket_on(800);
  for (int i = 0; i < 10; ++i) datagram_arrives(800, "news");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(poll_text(reader), "news");
}

STACK_TEST(Udp, BroadcastReachesEverySocketThatSharesThePort) {
  std::vector<int32_t> sockets;
  for (const uint32_t address : {0U, kSubnetBroadcast, 0U, kStackAddress}) {
    sockets.push_back(udp_socket());
    set_option(sockets.back(), kSoReusePort, 1);
    ASSERT_EQ(bind_to(sockets.back(), 700, address), 0);
  }
  // A broadcast from source port 0 must be dropped: had it been queued, the first read of each
  // socket would return it instead of "all".
  input_at_once(udp_packet({kFarAddress, 0, kSubnetBroadcast, 700}, to_bytes("from port 0")));
  datagram_arrives(700, "all", kSubnetBroadcast);
  std::vector<std::string> received;
  for (const int32_t fd : sockets) received.push_back(poll_text(fd));
  EXPECT_THAT(received, testing::ElementsAre("all", "all", "all", "-35"));

  datagram_arrives(701, "nobody", kSubnetBroadcast);
  EXPECT_EQ(counters().ulRcvNoPortBcast, 1U);
  EXPECT_EQ(counters().ulRcvNoPort, 0U);
}

STACK_TEST(Udp, OwnAddressAtTheEndOfItsSubnetIsNoBroadcast) {
  // The mask leaves one host bit, which is 0 in 10.9.0.2. Were that address taken for a broadcast,
  // both sockets would get a copy.
  ASSERT_EQ(IP_SetVirtualIfAddr(kStackAddress, ipv4(255, 255, 255, 254)), 0U);
  const std::array sockets{udp_socket(), udp_socket()};
  for (const int32_t fd : sockets) {
    set_option(fd, kSoReusePort, 1);
    ASSERT_EQ(bind_to(fd, 700), 0);
  }
  datagram_arrives(700, "once");
  EXPECT_THAT((std::array{poll_text(sockets[0]), poll_text(sockets[1])}),
              testing::UnorderedElementsAre("once", "-35"));
}

STACK_TEST(Udp, UnreachablePortBecomesTheErrorOfThatConversation) {
  const int32_t refused = udp_socket();
  const int32_t other = udp_socket();
  for (const int32_t fd : {refused, other}) ASSERT_EQ(connect_to(fd, kFarAddress, kFarPort), 0);
  send_text(refused, "anyone?");
  const Bytes report = port_unreachable(take_sent().at(0));

  // Peeking reports the error without clearing it, and so does the failed send after it. Reading
  // kSoError clears it, so the next send succeeds.
  while_blocked_in([&] { EXPECT_EQ(receive_text(refused, 10, kMsgPeek), "-62"); },
                   [&] { input_at_once(report); });
  EXPECT_EQ(send_text(refused, "x"), kEConnRefused);
  EXPECT_EQ(get_option(refused, kSoError), kEConnRefused) << "neither call took it";
  EXPECT_EQ(send_text(refused, "x"), 1);
  EXPECT_EQ(get_option(other, kSoError), 0);

  const GlobalSection section;
  // Port 0 names the whole host, so both conversations get the error.
  PF_CtlInput(PRC_HOSTDEAD, stack_endpoint(kFarAddress, 0));
  for (const int32_t fd : {refused, other}) EXPECT_EQ(poll_text(fd), "-65");
}

std::string g_block_delivery;

// The callback owns what it is handed: a copy is plain memory to free, while the other modes pass
// a packet that PacketPtr releases. A nonzero status is recorded in place of the data.
void note_block_delivery(const SOCK_CBKINF_S& datagram) {
  Bytes bytes(datagram.length);
  if (void* data = datagram.data; datagram.mode == kDeliverCopy) {
    std::copy_n(static_cast<uint8_t*>(data), bytes.size(), bytes.begin());
    VOS_Free_X(data);
  } else if (const PacketPtr packet{static_cast<MBUF_S*>(data)}) {
    MBUF_CopyDataToBuffer(*packet, 0, bytes);
  }
  EXPECT_EQ(swap16(datagram.source.sin_port), kFarPort);
  EXPECT_EQ(swap32(datagram.destination.sin_addr), kStackAddress);
  g_block_delivery = datagram.status != 0 ? std::to_string(datagram.status) : to_text(bytes);
}

STACK_TEST(Udp, PortBlockGetsItsDatagramsInItsOwnMode) {
  const auto delivered = [](uint16_t mode) {
    // Ten ports at the top of the range are 65526 to 65535, so 65525 is the nearest one outside.
    // Its datagram counts as having no port, once in each of the four calls.
    const int32_t id = SOCK_RegPortBlock(kAfInet, 10, mode, note_block_delivery);
    datagram_arrives(65526, "data");
    datagram_arrives(65525, "not the block's");
    SOCK_UnregPortBlock(id);
    // Emptying the record keeps a missed delivery from passing with the text of the call before.
    return std::exchange(g_block_delivery, "");
  };
  EXPECT_EQ(delivered(kDeliverCopy), "data");
  EXPECT_EQ(delivered(kDeliverData), "data");
  EXPECT_EQ(delivered(kDeliverWholePacket).substr(28), "data");
  EXPECT_EQ(delivered(3), "-99");
  EXPECT_EQ(counters().ulRcvNoPort, 4U);
}

TEST(Udp, StatisticsAreLoggedOnlyAfterAnError) {
  const ScriptedPeer peer;
  collect_log_lines();
  run_in_task([] { udp_socket_on(700); });
  // Only the second datagram meets an error, so the single line shows a total of 2. The third
  // raises the total to 3 but adds no error and no line.
  for (const uint16_t port : {700, 701, 700}) {
    datagram_arrives(port, "x");
    UDP_LogStatistics();
  }
  EXPECT_THAT(take_log_messages(), testing::ElementsAre(testing::ContainsRegex(
                                       "Received packets Total: 2,.* no socket on port: 1,")));
}

TEST(Udp, AnyRecordOfCountersIsLoggedOnceItDiffersFromTheLastLogged) {
  collect_log_lines();
  UDPSTAT_S record{};
  record.ulRcvBadSum = 5;
  UDP_ShowStatistics(0, &record);
  UDP_ShowStatistics(0, &record);
  UDP_ShowStatistics(0, nullptr);
  EXPECT_THAT(take_log_messages(),
              testing::ElementsAre(testing::ContainsRegex("checksum error: 5,")));
}

}  // namespace
}  // namespace yrn
