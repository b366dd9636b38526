/*
 * Sets socket options and reads them back, then checks what they do to packets sent through the
 * stack. The rest covers queries about received datagrams, ioctl commands and file flags. Results
 * come as values or negative error codes, and the option values are written as raw bytes to
 * control their exact length.
 */
#include "net/iface/index_table.h"
#include "net/ip/input.h"
#include "net/socket/descriptors.h"
#include "net/socket/events.h"
#include "sockets.h"

namespace yrn {
namespace {

using namespace test;

STACK_TEST(Options, EachHasItsOwnRulesForItsValue) {
  struct Case {
    int32_t level;
    uint32_t name;
    // The bytes are in memory order with the lowest first, so "01000400" is the word 0x00040001.
    const char* value;  // hexadecimal
    int32_t result;
    // What a read gives after the attempt: the value in force, or an error if the option cannot be
    // read. After a refused set this shows that the old value was kept.
    int32_t read_back;
  };
  // The order matters, as the rows share one socket: kSoSetKeepAlive is refused with kEPerm until
  // kSoKeepAlive is on. Limits are tried on both sides: 0x3FFF passes and 0x4000 fails, a buffer
  // of 262144 passes and one byte more fails. Some values are cut down: precedence 9 keeps its low
  // three bits, 1, and reads as 1 << 5 = 0x20, and TTL 0x109 reads as 9.
  const std::vector<Case> cases{
      {kSolSocket, kSoSetKeepAlive, "0a00 0300", kEPerm, kENoProtoOpt},
      {kSolSocket, kSoKeepAlive, "010000", kEInval, 0},
      {kSolSocket, kSoKeepAlive, "07000000 ff", 0, 8},
      {kSolSocket, kSoSetKeepAlive, "ff3f 0300", 0, kENoProtoOpt},
      {kSolSocket, kSoSetKeepAlive, "0040 0300", kEInval, kENoProtoOpt},
      {kSolSocket, kSoKeepAlive, "00000000", 0, 0},
      {kSolSocket, kSoAcceptConn, "01000000", kENoProtoOpt, kENoProtoOpt},
      {kSolSocket, kSoDebug | kSoReuseAddr, "01000000", kENoProtoOpt, kENoProtoOpt},
      {kSolSocket, kSoType, "01000000", kENoProtoOpt, kSockDgram},
      {kSolSocket, kSoLinger, "01000000", kEInval, 0},
      {kSolSocket, kSoLinger, "01000000 05000000", 0, 0x80},
      {kSolSocket, kSoRcvBuf, "01000400", kENoBufs, 41600},
      {kSolSocket, kSoRcvBuf, "00000400", 0, 262144},
      {kSolSocket, kSoSndLoWat, "01240000", kEInval, 512},
      {kSolSocket, kSoSndTimeo, "07000000", kEInval, 300},
      {kSolSocket, kSoSndTimeo, "07000100 00000000", 0, 7},
      {kSolSocket, kSoDatagramSpare2, "01000000", 0, kENoProtoOpt},
      {kSolSocket, kSoSndByDstMac, "0102030405060708 06000000", 0, kENoProtoOpt},
      {kSolSocket, kSoSndByDstMac, "0102030405060708 09000000", kEInval, kENoProtoOpt},
      {kSolSocket, kSoSetSrcAddr, "0a090002", kEInval, kENoProtoOpt},
      {kSolSocket, kSoSetSrcAddr, "00000000", 0, kENoProtoOpt},
      {kLevelIp, kIpPrecedence, "05000000", 0, 0xA0},
      {kLevelIp, kIpPrecedence, "09000000", 0, 0x20},
      {kLevelIp, kIpTtl, "09", kEInval, 255},
      {kLevelIp, kIpTtl, "09010000", 0, 9},
      {kLevelIp, kIpTos, "b8000000", 0, kENoProtoOpt},
      {kLevelIp, kIpRecvAnyAddr, "07000000", 0, 1},
      {kLevelIp, kIpRetOpts, "01000000", kENoProtoOpt, 0},
      {kLevelIp, kIpHdrIncl, "01000000", kENoProtoOpt, kENoProtoOpt},
      {kLevelIp, kIpMulticastTtl, "05", 0, 5},
      {kLevelTcp, kTcpNoDelay, "01000000", kEInval, kEInval},
  };
  const int32_t fd = udp_socket();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.name << " = " << c.value);
    const Bytes value = from_hex(c.value);
    EXPECT_EQ(SOCK_SetSockOpt(fd, c.level, c.name, value.data(), value.size()), c.result);
    EXPECT_EQ(get_option(fd, c.name, c.level), c.read_back);
  }
}

STACK_TEST(Options, BadBuffersAreRefused) {
  const int32_t fd = udp_socket();
  Bytes value(2049, 0xEE);
  EXPECT_EQ(SOCK_SetSockOpt(fd, kSolSocket, kSoDebug, value.data(), 2049), kEInval);
  EXPECT_EQ(SOCK_SetSockOpt(fd, kSolSocket, kSoDebug, value.data(), -1), kEInval);
  EXPECT_EQ(SOCK_SetSockOpt(fd, kSolSocket, kSoSndBuf, nullptr, 4), kEInval);
  // An empty value is not an error in itself: this option accepts a null pointer with length 0.
  EXPECT_EQ(SOCK_SetSockOpt(fd, kSolSocket, kSoSendDataIf, nullptr, 0), 0);

  int32_t length = -1;
  EXPECT_EQ(SOCK_GetSockOpt(fd, kSolSocket, kSoType, value.data(), &length), kEInval);
  length = 1;
  EXPECT_EQ(SOCK_GetSockOpt(fd, kSolSocket, kSoType, value.data(), &length), 0);
  // Only one byte was asked for, so the low byte of the type is written and the filler behind it
  // stays.
  EXPECT_EQ(to_hex(View(value).first(2)), "02ee");
}

STACK_TEST(Options, IpLevelOnesShapeTheHeader) {
  const int32_t fd = udp_socket();
  set_option(fd, kIpTtl, 9, kLevelIp);
  set_option(fd, kIpTos, 0xB8, kLevelIp);
  // An IP header has room for 40 bytes of options, so 41 are refused. Five are accepted and padded
  // with zeros to 8, as the header length counts in words of 4.
  EXPECT_EQ(set_option(fd, kIpOptions, std::array<uint8_t, 41>{}, kLevelIp), kEInval);
  EXPECT_EQ(set_option(fd, kIpOptions, std::array<uint8_t, 5>{1, 1, 1, 1, 1}, kLevelIp), 0);
  send_to(fd, to_bytes("data"));
  // An empty value removes the options, so the second packet has a plain header again.
  EXPECT_EQ(SOCK_SetSockOpt(fd, kLevelIp, kIpOptions, nullptr, 0), 0);
  send_to(fd, to_bytes("data"));

  const std::vector<Bytes> sent = take_sent();
  ASSERT_EQ(sent.size(), 2U);
  // 20 + 8 bytes of header are 7 words, which gives 0x47. Then follow the type of service 0xB8 and
  // the total length 28 + 8 + 4 = 40, or 0x28.
  EXPECT_EQ(to_hex(View(sent[0]).first(4)), "47b80028");
  EXPECT_EQ(sent[0][8], 9);
  EXPECT_EQ(to_hex(View(sent[0]).subspan(20, 8)), "0101010101000000");
  EXPECT_EQ(sent[1][0], 0x45);
}

STACK_TEST(Options, LinkLevelOnesReachTheInterfaceWithThePacket) {
  // Static, because the output hook is a lambda without captures and can reach no local variable.
  static PacketInfo seen;
  const GlobalSection section;
  IF_GetIfByIndex(kStackIfIndex)->if_pfOutput = [](PacketPtr packet) {
    seen = packet->info;
    return 0U;
  };
  const int32_t fd = SOCK_Socket(kAfInet, kSockRaw, 89);
  set_option(fd, kSoSndByDstMac, SockLinkAddress{{1, 2, 3, 4, 5, 6, 7, 8}, 6});
  set_option(fd, kSoSendByIfNextHop, SockInterfaceAddress{129, swap32(kPeerAddress)});
  send_to(fd, to_bytes("data"));
  EXPECT_TRUE(seen.has_destination_mac);
  // The length of 6 limits the copy: bytes 7 and 8 of the address given are left out, and the rest
  // of the field stays zero.
  EXPECT_EQ(to_hex(seen.destination_mac), "01020304050600");
  EXPECT_EQ(seen.ulSndIfIndex, 129U);
}

STACK_TEST(Queries, DatagramSocketRemembersWhereItsLastDatagramCameIn) {
  const int32_t fd = udp_socket_on(700);
  const GlobalSection section;
  const Bytes bytes = udp_packet({kFarAddress, kFarPort, kStackAddress, 700}, to_bytes("x"));
  PacketPtr packet = MBUF_CreateByCopyBuffer(0, bytes, MbufType::kData, 0);
  // The interface is written into the packet by hand and the packet goes straight into IP_Input,
  // so the index read below can come only from this datagram.
  packet->info.ulRcvIfIndex = 129;
  IP_Input(std::move(packet));
  EXPECT_EQ(poll_text(fd), "x");
  uint32_t word = 0;
  EXPECT_EQ(SOCK_GetRcvIfWord(fd, word), 0);
  EXPECT_EQ(word, 129U);
  EXPECT_EQ(SOCK_GetRcvIfWord(tcp_socket(), word), kEOpNotSupp);
}

STACK_TEST(Queries, RequestsThatNoProtocolServesChangeNothing) {
  const int32_t fd = udp_socket_on(700);
  // The call reports success but leaves the binding as it is, as the port shows.
  EXPECT_EQ(SOCK_UnBind(fd, nullptr, 0), 0);
  EXPECT_EQ(port_of(fd), 700);
  EXPECT_EQ(with_socket(fd, [](SOCKET_S& it) { return SO_Connect2(it, it); }), kEOpNotSupp);
  EXPECT_EQ(SOCK_SysCtl(std::array{4, 2, 17, 1}, {}), 1);
  EXPECT_EQ(SOCK_SysCtl({}, {}), kEIsDir);
}

STACK_TEST(Ioctl, CommandsAnswerWithAndWithoutADescriptor) {
  struct Case {
    uint32_t command;
    // The expected answers when descriptor 0 is passed, which names no socket, and when a real one
    // is.
    int32_t without, with;
  };
  // Builds a command with the number in the upper half and the letter 'm' in the second byte, so
  // module(10) is 0x000A6D00.
  const auto module = [](uint32_t number) { return number << 16 | 'm' << 8; };
  const int32_t fd = udp_socket_on(700);
  datagram_arrives(700, "four");
  // The byte count for kFioNRead includes the sender's address that is queued with the datagram:
  // 16 + 4 = 20. Commands of group 'i' and some of group 'm' work without a socket.
  for (const Case& c : std::vector<Case>{{kFioNbio, kECantTcb, 0},
                                         {kFioGetOwn, kENoGetOwn, int32_t(socket_caller())},
                                         {kFioSetOwn, kENoSetOwn, kENoSetOwn},
                                         {kFioNRead, kEInval, 16 + 4},
                                         {kFioNSpace, kEInval, 9216},
                                         {'i' << 8, 0, 0},
                                         {'x' << 8, kEInval, 0},
                                         {module(10), 0, 0},
                                         {module(11), 0, 0},
                                         {module(13), kENoMg, kENoMg},
                                         {module(19), kENoMg, kENoMg}}) {
    EXPECT_EQ(ioctl_word(0, c.command), c.without) << std::hex << c.command;
    EXPECT_EQ(ioctl_word(fd, c.command), c.with) << std::hex << c.command;
  }
  EXPECT_EQ(ioctl_word(fd + 1, kFioNRead), kEBadF);
  // These commands read or write a word through the pointer, so a null one must be refused before
  // use.
  for (const uint32_t command : {kFioNbio, kFioGetOwn, kFioNRead, kFioNSpace, kSiocAtMark}) {
    EXPECT_EQ(SOCK_Ioctl(fd, command, nullptr), kEInval);
  }
}

STACK_TEST(Ioctl, FileFlagsSwitchTheWayOfWaiting) {
  const int32_t fd = udp_socket();
  uint32_t flags = kFileAsync;
  // A refused flag must not stick: the flags read at the end do not contain kFileAsync.
  EXPECT_EQ(SOCK_Fcntl(fd, kFcntlSetFlags, flags), kENoFioAsync);
  flags = kFileNonBlocking;
  EXPECT_EQ(SOCK_Fcntl(fd, kFcntlSetFlags, flags), 0);
  // Nothing has arrived, so without the flag this receive would wait; now it returns an error at
  // once.
  EXPECT_EQ(receive_text(fd), "-35");
  EXPECT_EQ(SOCK_Fcntl(fd, kFcntlGetFlags, flags), 0);
  EXPECT_EQ(flags, kFileReadable | kFileWritable | kFileNonBlocking);
}

}  // namespace
}  // namespace yrn
