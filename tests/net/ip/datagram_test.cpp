// Datagrams in and out: ICMP, options, fragments and multicast.

#include <gmock/gmock.h>
#include <sys/socket.h>

#include "log/info_center.h"
#include "net/iface/index_table.h"
#include "net/ip/control_block.h"
#include "net/ip/domain.h"
#include "net/ip/fragmentation.h"
#include "net/ip/icmp_error.h"
#include "net/ip/icmp_reply.h"
#include "net/ip/input.h"
#include "net/ip/multicast.h"
#include "net/ip/options.h"
#include "net/ip/output.h"
#include "net/ip/reassembly.h"
#include "net/ip/source_route.h"
#include "net/route/table.h"
#include "net/socket/errors.h"
#include "os/host_services.h"
#include "os/memory/level.h"
#include "packet/low_memory.h"
#include "support/crafted.h"
#include "support/library/pool.h"
#include "support/library/stack.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace test;
using testing::IsEmpty;

constexpr uint32_t kSubnetBroadcast = kStackAddress | ~kStackMask;
constexpr uint32_t kGroup = ipv4(239, 1, 2, 3);

// The 4 extra bytes fill the rest of the 8-byte ICMP header, so a size of 56 makes a message of 64
// bytes.
Bytes echo_request(size_t size = 56) { return icmp_message(8, 0, pattern(4 + size)); }

Bytes to_stack(View icmp, uint32_t destination = kStackAddress, const std::string& options = "") {
  return ip_packet({kPeerAddress, destination, 1, 1, 0, from_hex(options)}, icmp);
}

// Cuts the bytes from `from` up to `to` out of an ICMP message. The header counts offsets in units
// of 8, so `from` has to be a multiple of 8: 24 is written as 3. The more-fragments bit is set
// unless the piece reaches the end of the message.
Bytes fragment_of(View whole, size_t from, size_t to, uint16_t id = 1, const char* options = "") {
  const auto word = static_cast<uint16_t>(from / 8 | (to < whole.size() ? kIpMoreFragments : 0));
  return ip_packet({kPeerAddress, kStackAddress, 1, id, word, from_hex(options)},
                   whole.subspan(from, to - from));
}

PacketPtr packet_of(View bytes) { return MBUF_CreateByCopyBuffer(0, bytes, MbufType::kData, 0); }

// The low four bits of the first byte count 32-bit words, so 0x45 means 20 bytes.
size_t header_size(View packet) { return (packet[0] & 0xF) * 4; }
View payload_of(View packet) { return packet.subspan(header_size(packet)); }
// Gives the options as hex, two digits a byte, with the padding that fills the header to a
// multiple of four.
std::string options_of(View packet) {
  return to_hex(packet.first(header_size(packet)).subspan(20));
}

// Members are destroyed from the last to the first, so `multicast` gives its memory back before
// the pool is counted, and the count is done while the peer still exists.
class Datagrams : public testing::Test {
 protected:
  // The reply's header, checked to be sound and from the stack's own address.
  Bytes reply() {
    Bytes packet = peer.await_sent().at(0);
    // A sum taken over data that contains its own correct checksum comes to 0.
    EXPECT_EQ(checksum(View(packet).first(header_size(packet))), 0);
    EXPECT_EQ(checksum(payload_of(packet)), 0);
    EXPECT_EQ(Ipv4View{packet}.total_length(), packet.size());
    EXPECT_EQ(Ipv4View{packet}.source(), kStackAddress);
    return packet;
  }

  template <typename Value>
  int32_t set_multicast(uint32_t name, const Value& value) {
    const GlobalSection section;
    return IP_SetMOptions(SocketOption::to_set(0, name, bytes_at(&value, sizeof value)), multicast);
  }

  ScriptedPeer peer;
  ExpectNoPoolLeak no_leak;
  PoolPtr<IP_MOPTIONS_S> multicast;
};

// Here the Linux kernel is the other end, so its own fragmentation and reassembly meet the
// stack's. The largest size is the limit of IPv4: 65507 + 8 of ICMP + 20 of header = 65535.
TEST(PingFromKernel, IsAnsweredWholeAndInFragments) {
  const KernelPeer kernel;
  const Fd raw(socket(AF_INET, SOCK_RAW, IPPROTO_ICMP));
  const sockaddr_in to = endpoint(kStackAddress, 0);
  // Connecting a raw socket makes it receive from this address alone, so other ICMP traffic cannot
  // be taken for the answer.
  ASSERT_EQ(connect(raw.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
  for (const size_t size : {56, 8000, 65507}) {
    ASSERT_TRUE(send_all(raw, echo_request(size)));
    Bytes answer(65536);
    ssize_t length = 0;
    ASSERT_TRUE(eventually([&] {
      return (length = recv(raw.get(), answer.data(), answer.size(), MSG_DONTWAIT)) > 0;
    }));
    // A raw IPv4 socket delivers the IP header too, and it has to be skipped before comparing.
    EXPECT_EQ(digest_of(payload_of(View(answer).first(length))),
              digest_of(icmp_message(0, 0, pattern(4 + size))));
    // Byte 8 of the header is the time to live.
    EXPECT_EQ(answer[8], 255);
  }
}

TEST_F(Datagrams, BroadcastEchoAndMaskRequestAreAnsweredInNetworkOrder) {
  peer.inject(to_stack(echo_request(), kSubnetBroadcast));
  EXPECT_EQ(Ipv4View{reply()}.destination(), kPeerAddress);

  const Bytes mask_request = icmp_message(17, 0, Bytes(8));
  peer.inject(to_stack(mask_request));  // only a broadcast one is answered
  // The sender has no address yet, so the answer cannot go back to the source and goes to the
  // subnet broadcast instead.
  peer.inject(ip_packet({0, kIpBroadcast, 1}, mask_request));
  const Bytes answer = reply();
  EXPECT_EQ(Ipv4View{answer}.destination(), kSubnetBroadcast);
  EXPECT_EQ(answer[20], 18);
  // The mask follows 20 bytes of IP header and 8 of ICMP header.
  EXPECT_EQ(get_be(answer, 28, 4), kStackMask);
  // Two replies for three requests: the request sent straight to the stack got none.
  EXPECT_EQ(snapshot(g_stIcmpStat).replies, 2);
}

// Each request is an option list in hex, with the first 8 bytes expected back. A free record-route
// slot is used up and the pointer moves from 4 to 8, while a full one comes back unchanged. For a
// full timestamp the upper half of the last byte counts up, from 00 to 10. Source routes, router
// alert and unknown options are left out of the reply.
TEST_F(Datagrams, EchoReplyCarriesTheOptionsThatCollect) {
  const std::pair<const char*, const char*> cases[] = {
      {"070704ffffffff 00", "0707080000000000"},  // record route
      {"070708aabbccdd 00", "070708aabbccdd00"},  // which is full
      {"44040500", "44040510"},                   // a full timestamp counts who was left out
      {"830704 0a000001 00", ""},                 // loose route
      {"94040000", ""},                           // router alert
      {"01 9903ff 8204abcd", "8204abcd"},         // unknown, and security
      {"440c0501 0000000000000000", "440c0d010a090002"},  // address, then the time
  };
  for (const auto& [request, expected] : cases) {
    peer.inject(to_stack(echo_request(), kStackAddress, request));
    // Cutting at 16 digits leaves out the recorded time, which differs from run to run.
    const std::string options = options_of(reply());
    EXPECT_EQ(options.substr(0, 16), expected) << request;
  }
}

// Without a table the slot above got 0; a route to the destination gives its local address. The
// table keeps its root, so this is no test for leaks.
TEST(RecordRoute, TakesTheLocalAddressOfTheRoute) {
  ScriptedPeer peer;
  // The table is made after the peer, and the route has to be in it before the echo arrives. Its
  // addresses are passed byte-swapped.
  ASSERT_EQ(RT_Init(), kRtOk);
  RT_MSG_S route{.ulType = kRtMsgAdd,
                 .ulDestination = swap32(kStackAddress & kStackMask),
                 .ulMask = swap32(kStackMask),
                 .ulGateway = swap32(kPeerAddress),
                 .ulLocalAddress = swap32(ipv4(10, 9, 0, 77))};
  ASSERT_EQ(RT_Request(route), kRtOk);
  peer.inject(to_stack(echo_request(), kStackAddress, "070704ffffffff 00"));
  EXPECT_EQ(options_of(peer.await_sent().at(0)).substr(0, 16), "0707080a09004d00");
}

TEST_F(Datagrams, BadIcmpMessagesAreCounted) {
  // Builds an ICMP error about a packet the stack might have sent: 4 unused bytes, then the quoted
  // IP header and the start of its payload.
  const auto quoting = [](uint8_t type, uint8_t code, const char* options, size_t payload) {
    Bytes rest(4);
    put(rest,
        ip_packet({kStackAddress, kPeerAddress, 17, 1, 0, from_hex(options)}, Bytes(payload)));
    return icmp_message(type, code, rest);
  };
  Bytes damaged = echo_request();
  damaged.back() ^= 1;
  // An error must quote the header and at least 8 bytes after it, and the header's real size
  // counts. With 8 bytes of options the quote is 28 + 7 = 35 bytes, more than 20 + 8, yet still
  // one short; 28 + 8 is accepted. The first case is short as well: 4 + 3 = 7 bytes, where an ICMP
  // header has 8.
  const std::pair<Bytes, uint32_t*> cases[] = {
      {icmp_message(8, 0, Bytes(3)), &g_stIcmpStat.too_short},
      {damaged, &g_stIcmpStat.bad_checksum},
      {quoting(3, 13, "", 8), &g_stIcmpStat.bad_code},
      {quoting(3, 3, "", 7), &g_stIcmpStat.bad_length},
      {quoting(3, 3, "0101010101010101", 7), &g_stIcmpStat.bad_length},
      {quoting(11, 0, "0101010101010101", 8), &g_stIcmpStat.received[kIcmpTransitSlot]},
      {icmp_message(13, 0, Bytes(16)), &g_stIpStat.no_protocol},
  };
  for (const auto& [message, counter] : cases) {
    const uint32_t before = *counter;
    peer.inject(to_stack(message));
    EXPECT_EQ(*counter, before + 1) << to_hex(message);
  }
  EXPECT_EQ(g_stIcmpStat.received[3], 0);
  EXPECT_EQ(g_stIcmpStat.replies, 0);
}

// The message has 100 bytes. After four pieces, bytes 16 to 24 and 32 to 64 are still open, and
// the last piece, 8 to 72, closes both gaps while overlapping its neighbours. Two pieces start at
// 0; the options of the one that came first are kept.
TEST_F(Datagrams, OverlappingFragmentsInAnyOrderKeepTheFirstOnesOptions) {
  const Bytes whole = echo_request(92);
  peer.inject(fragment_of(whole, 64, 100));
  peer.inject(fragment_of(whole, 24, 32));
  peer.inject(fragment_of(whole, 0, 16, 1, "8204abcd"));
  peer.inject(fragment_of(whole, 0, 8));
  EXPECT_EQ(g_stIpStat.reassembled, 0);
  peer.inject(fragment_of(whole, 8, 72));
  const Bytes answer = reply();
  EXPECT_EQ(options_of(answer), "8204abcd");
  // The first 4 bytes are skipped because type and checksum differ between request and reply.
  EXPECT_EQ(to_hex(payload_of(answer).subspan(4)), to_hex(View(whole).subspan(4)));
}

TEST_F(Datagrams, ReassemblyIsBoundedInSizeTimeAndNumber) {
  const Bytes largest = echo_request(65507);
  peer.inject(fragment_of(largest, 8, largest.size()));
  // The message of 65515 bytes fits with a plain header, 65535 in total. Four bytes of options on
  // the first piece push it to 65539, which no IPv4 length can express.
  peer.inject(fragment_of(largest, 0, 8, 1, "01010101"));
  EXPECT_EQ(g_stIpStat.fragments_dropped, 1);

  for (uint16_t id = 0; id < 1100; ++id) peer.inject(fragment_of(largest, 0, 8, id));
  // The last 100 made room by giving up the oldest.
  for (const auto& [ticks, expired] : {std::pair{4, 0}, {1, 600}, {5, 900}, {9, 900}, {1, 1001}}) {
    peer.tick(ticks);
    EXPECT_EQ(g_stIpStat.reassembly_timeouts, expired);
  }
  peer.inject(fragment_of(largest, 0, 8));
  const GlobalSection section;
  IP_Drain();
  EXPECT_EQ(g_stIpStat.reassembled, 0);
}

// On the default pool. What a test leaves held is given up before the pool is counted.
class Reassembly : public testing::Test {
 protected:
  // This body runs before the members are destroyed, so the queues are emptied ahead of the leak
  // count.
  ~Reassembly() override {
    const GlobalSection section;
    IP_Drain();
  }

  // Free memory is sampled after each fragment, because the lowest point may come in the middle of
  // a flood and not at its end.
  void arrives(View fragment) {
    peer.inject(fragment);
    lowest_free = std::min(lowest_free, VOS_MemAvailable());
  }

  void expect_one_echo_in(size_t packets) {
    EXPECT_EQ(g_stIpStat.reassembled, 1);
    EXPECT_EQ(peer.await_sent().size(), packets);
  }

  ScriptedPeer peer;
  ExpectNoPoolLeak no_leak;
  uint32_t lowest_free = VOS_MemAvailable();
};

TEST_F(Reassembly, DatagramThatPassesTheFragmentLimitIsGivenUpAndReported) {
  const Bytes whole = echo_request(65000);
  const uint32_t items = info_counts().dropped;  // no task takes them here
  // These 5000 pieces of 8 bytes cover the first 40,000 bytes and are taken without a report.
  for (size_t i = 0; i < 5000; ++i) arrives(fragment_of(whole, 8 * i, 8 * i + 8));
  EXPECT_EQ(info_counts().dropped, items);
  // This piece would complete the datagram, but it is one too many, so the datagram is given up
  // and a single report is made.
  arrives(fragment_of(whole, 40'000, whole.size()));
  EXPECT_EQ(info_counts().dropped, items + 1);
  EXPECT_EQ(g_stIpStat.reassembled, 0);
}

// Pieces that never make a datagram: five of each of 1000, then the first of 10,000 more.
TEST_F(Reassembly, FloodOfTinyFragmentsLeavesMostOfThePoolFree) {
  const Bytes whole = echo_request(64);
  for (uint16_t id = 0; id < 1000; ++id) {
    // Pieces of 8 bytes with gaps of 8 between them, from 0 to 8 up to 64 to 72. The last one does
    // end the datagram, but the gaps keep it from completing.
    for (size_t i = 0; i < 5; ++i) arrives(fragment_of(whole, 16 * i, 16 * i + 8, id));
  }
  for (uint16_t id = 1000; id < 11'000; ++id) arrives(fragment_of(whole, 0, 8, id));
  EXPECT_GT(lowest_free, VOS_MemTotalSize() / 10 * 7);  // a quarter at most, and the table

  // After the flood an ordinary datagram must still get through: 9008 bytes arrive in 7 pieces of
  // up to 1480. With the MTU of 1400 a packet carries 1376 bytes, so the reply takes 7 packets
  // too.
  const Bytes large = echo_request(9000);
  for (size_t from = 0; from < large.size(); from += 1480) {
    arrives(fragment_of(large, from, std::min(from + 1480, large.size()), 11'000));
  }
  expect_one_echo_in(7);
}

// Fragments of 1000 bytes, four of each datagram, and never the last.
TEST_F(Reassembly, OldestDatagramsGiveWayToKeepFragmentsToTheirShareOfThePool) {
  const Bytes whole = echo_request(5000);
  const auto last_piece = [&](uint16_t id) { arrives(fragment_of(whole, 4000, whole.size(), id)); };
  for (uint16_t id = 0; id < 1000; ++id) {
    for (size_t i = 0; i < 4; ++i) arrives(fragment_of(whole, 1000 * i, 1000 * i + 1000, id));
  }
  EXPECT_GT(lowest_free, VOS_MemTotalSize() / 10 * 7);
  const uint32_t dropped = g_stIpStat.fragments_dropped;
  // Datagrams are given up whole, four fragments at a time, so the count of dropped fragments
  // tells how many went.
  ASSERT_EQ(dropped % 4, 0);
  const auto given_up = static_cast<uint16_t>(dropped / 4);
  EXPECT_GT(given_up, 100);
  // The oldest go first, so the numbers below `given_up` are gone. The last piece of number
  // `given_up - 1` finds nothing to complete, while `given_up` itself is still held and is
  // answered: 5008 bytes in 4 packets.
  last_piece(given_up - 1);
  EXPECT_EQ(g_stIpStat.reassembled, 0);
  last_piece(given_up);
  expect_one_echo_in(4);
}

TEST_F(Reassembly, NoFragmentIsHeldWhileMemoryIsTight) {
  const Bytes whole = echo_request(64);
  {
    // The ballast lives only in this block, and its end frees the memory again.
    PacketList ballast;
    while (!is_memory_tight()) ballast.push_back(MBUF_Create(0, 0, MbufType::kData, kMemVsock));
    arrives(fragment_of(whole, 0, 40));
    EXPECT_EQ(g_stIpStat.fragments_dropped, 1);
  }
  // The first piece was refused and not kept, so this second one completes nothing until the first
  // is sent again.
  arrives(fragment_of(whole, 40, whole.size()));
  EXPECT_EQ(g_stIpStat.reassembled, 0);
  arrives(fragment_of(whole, 0, 40));
  expect_one_echo_in(1);
}

TEST_F(Datagrams, FragmentsRepeatOnlyTheOptionsMarkedForIt) {
  const GlobalSection section;
  const Bytes payload = pattern(1480);
  // The options proper start after the first four bytes: a record route, 7 bytes, then a security
  // option, 4 bytes, and an end mark. The top bit of an option's type says that every fragment
  // repeats it; 0x82 has it and 0x07 does not.
  const PacketPtr options = packet_of(from_hex("00000000 070704 00000000 8204abcd 00"));
  set_next_ip_id(65535);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(IP_Output(packet_of(ip_packet({0, kPeerAddress, 99}, payload)), options.get()), 0);
  }
  const std::vector<Bytes> sent = peer.take_sent();
  ASSERT_EQ(sent.size(), 4);
  // The first header is 20 + 12 bytes, which leaves 1368 of 1400 for data, or 171 units of 8, the
  // 0xab in the second offset. The other 112 bytes go behind a header of 24, so its length is 136,
  // or 0x88.
  EXPECT_EQ(to_hex(View(sent[0]).subspan(2, 6)), "0578ffff2000");
  EXPECT_EQ(to_hex(View(sent[1]).subspan(2, 6)), "0088ffff00ab");
  // The identifier is 16 bits wide and wraps from 65535 to 0.
  EXPECT_EQ(Ipv4View{sent[2]}.id(), 0);
  EXPECT_EQ(Ipv4View{sent[1]}.source(), kStackAddress);
  EXPECT_EQ(options_of(sent[0]).size(), 24);
  EXPECT_EQ(options_of(sent[1]), "8204abcd");
  EXPECT_EQ(to_hex(payload_of(sent[0])) + to_hex(payload_of(sent[1])), to_hex(payload));
}

TEST_F(Datagrams, SuppliedHeaderLeavesAsItIsWithNothingBehindItsDatagram) {
  const GlobalSection section;
  // The header has a multicast source, an identifier of 77 and a fragment offset, and must leave
  // with all of them. The 30 bytes added behind it lie past its total length and are cut off.
  const Bytes datagram = ip_packet({kGroup, kPeerAddress, 99, 77, 5}, pattern(8));
  Bytes supplied = datagram;
  put(supplied, pattern(30));
  IP_Output(packet_of(supplied), nullptr, kIpRawOutput);
  EXPECT_THAT(peer.take_sent(), testing::ElementsAre(datagram));
}

TEST_F(Datagrams, WhatMayNotOrCannotLeaveIsDroppedWhole) {
  const GlobalSection section;
  const Bytes large = ip_packet({0, kPeerAddress, 99}, pattern(3000));
  // With its header this is 1401 bytes, one more than the MTU, and it may not be split. The
  // broadcast on the next line is just as large and is not split either.
  IP_Output(packet_of(ip_packet({0, kPeerAddress, 99, 1, kIpDontFragment}, pattern(1381))));
  IP_Output(packet_of(ip_packet({0, kSubnetBroadcast, 99}, pattern(1381))));
  PacketPtr looping = packet_of(large);
  looping->info.ulIpLoops = 19;
  EXPECT_EQ(IP_IF_Output(std::move(looping)), kIpOutputDropped);
  PacketList fragments;
  // An MTU of 27 leaves 7 bytes after the header, less than the 8 a fragment needs.
  EXPECT_EQ(IP_Frag(*packet_of(large), 27, fragments), kFragMtuTooSmall);
  // Memory runs out at different points of the splitting. A datagram must not leave in part, so
  // the fragments already made have to be discarded.
  for (const uint32_t successes : {0, 1, 3, 5, 9}) {
    PacketPtr packet = packet_of(large);
    const FailingAllocations failing(successes);
    EXPECT_NE(IP_IF_Output(std::move(packet)), 0);
  }
  EXPECT_EQ(g_stIpStat.fragmentation_failures, 5);
  EXPECT_THAT(peer.take_sent(), IsEmpty());
}

TEST_F(Datagrams, MulticastNeedsAnInterfaceToLeaveAndAMembershipToArrive) {
  using Membership = IP_MOPTIONS_S::Membership;
  const Membership group{swap32(kGroup), kStackIfIndex};
  const auto send = [&] {
    const GlobalSection section;
    IP_Output(packet_of(ip_packet({0, kGroup, 99}, pattern(8))), nullptr, 0, multicast.get());
    return peer.take_sent();
  };
  EXPECT_THAT(send(), IsEmpty());
  peer.inject(ip_packet({kPeerAddress, kGroup, 99}, pattern(8)));
  // Nothing handles protocol 99, so this counter shows whether a packet got past the membership
  // check. Here it did not.
  EXPECT_EQ(g_stIpStat.no_protocol, 0);

  EXPECT_EQ(set_multicast(kIpAddMembership, Membership{swap32(kPeerAddress), 0}), kEInval);
  EXPECT_EQ(set_multicast(kIpAddMembership, Membership{swap32(kGroup), 9999}), kEAddrNotAvail);
  EXPECT_EQ(set_multicast(kIpDropMembership, group), kEAddrNotAvail);
  EXPECT_EQ(set_multicast(kIpMulticastLoop, uint8_t{2}), kEInval);
  // The four refused calls above must not have created the options object.
  EXPECT_EQ(multicast, nullptr);
  EXPECT_EQ(set_multicast(kIpAddMembership, group), 0);
  EXPECT_EQ(set_multicast(kIpAddMembership, group), kEAddrInUse);
  EXPECT_EQ(set_multicast(kIpMulticastIf, kStackIfIndex), 0);
  EXPECT_EQ(set_multicast(kIpMulticastTtl, uint8_t{7}), 0);

  const Bytes sent = send().at(0);
  EXPECT_EQ(Ipv4View{sent}.source(), kStackAddress);
  EXPECT_EQ(sent[8], 7);
  peer.inject(ip_packet({kPeerAddress, kGroup, 99}, pattern(8)));
  EXPECT_EQ(g_stIpStat.no_protocol, 2);  // the looped-back copy too
  const GlobalSection section;
  // Giving up the options has to end the membership they hold, so the interface counts no group
  // afterwards.
  IP_FreeMOptions(std::move(multicast));
  EXPECT_EQ(IP_CountIfMultiAddr(find_ip_control_block(kStackIfIndex)), 0);
}

TEST_F(Datagrams, ReplyTakesASavedSourceRouteBackwards) {
  {
    const GlobalSection section;
    IP_SaveSrcRoute(from_hex("830b0c 0a000001 0a000002"), ipv4(10, 0, 0, 9));
    PacketPtr message = packet_of(to_stack(echo_request(), kStackAddress, "01010101"));
    ICMP_QueueReflect(std::move(message));
  }
  const Bytes answer = reply();
  EXPECT_EQ(Ipv4View{answer}.destination(), ipv4(10, 0, 0, 2));
  EXPECT_EQ(options_of(answer), "01830b040a0000010a000009");
}

TEST_F(Datagrams, RecordRouteGetsTheOutgoingAddress) {
  const GlobalSection section;
  const PacketPtr packet = packet_of(to_stack({}, kPeerAddress, "070b08 00000000 00000000 00"));
  IP_FillRecordRoute(*packet);
  EXPECT_EQ(options_of(packet->first.bytes()), "070b080a0900020000000000");
}

TEST_F(Datagrams, ErrorReportQuotesItsCauseUnlessThatMustNotBeAnswered) {
  // Builds a report on the packet and queues it, or gives false when none may be made. The section
  // ends with the call, before reply() waits for the result.
  const auto report_on = [](const Bytes& cause) {
    const GlobalSection section;
    PacketPtr report = ICMP_BuildError(packet_of(cause), IcmpType::kUnreachable,
                                       kIcmpNeedsFragmentation, 0, IF_GetIfByIndex(kStackIfIndex));
    if (!report) return false;
    ICMP_QueueReflect(std::move(report));
    return true;
  };
  // No report is made on an ICMP error, on a fragment other than the first, or on a packet with a
  // multicast source.
  EXPECT_FALSE(report_on(to_stack(icmp_message(3, 0, Bytes(32)))));
  EXPECT_FALSE(report_on(fragment_of(echo_request(), 8, 16)));
  EXPECT_FALSE(report_on(ip_packet({kGroup, kStackAddress, 17}, Bytes(8))));
  const Bytes cause = to_stack(echo_request());
  ASSERT_TRUE(report_on(cause));
  const Bytes report = reply();
  EXPECT_EQ(to_hex(View(report).subspan(20, 2)), "0304");
  // After the checksum comes the interface's MTU, 0x578 or 1400, then the cause's 20-byte header
  // and 8 bytes of its payload.
  EXPECT_EQ(to_hex(View(report).subspan(24)), "00000578" + to_hex(View(cause).first(28)));

  const uint32_t items = info_counts().dropped;
  for (const uint32_t reason : {6, 7}) ICMP_LogError(reason);
  EXPECT_EQ(info_counts().dropped, items + 2);
}

TEST(ProtocolSwitch, FindsRowsAndAnswersSysctl) {
  // Protocol 89 has no raw row of its own, so the raw search falls back to the row with protocol
  // 0. The number has to match the type as well: 6 is not found for datagram sockets.
  EXPECT_EQ(PF_FindProto(2, 89, kSockRaw)->pr_sProtocol, 0);
  EXPECT_EQ(PF_FindProto(2, 1, kSockRaw), &protocol_for(1));
  EXPECT_EQ(PF_FindType(2, kSockRaw), &protocol_for(89));
  EXPECT_EQ(&protocol_for(0), &protocol_for(255));
  EXPECT_EQ(PF_FindProto(2, 6, kSockDgram), nullptr);
  EXPECT_EQ(PF_FindProto(1, 6, kSockStream), nullptr);
  EXPECT_EQ(PF_FindType(2, 0), nullptr);
  // A name needs three parts: two give -21 and four give -20. A protocol or a last part that is
  // not served gives -42.
  const std::pair<std::vector<int32_t>, int32_t> cases[] = {{{2, 1}, -21},    {{0, 1, 1}, 0},
                                                            {{2, 6, 1}, -42}, {{2, 1, 1, 1}, -20},
                                                            {{2, 1, 2}, -42}, {{2, 1, 1}, 1}};
  for (const auto& [name, result] : cases) EXPECT_EQ(PF_SysCtl(name, {}), result);
}

}  // namespace
}  // namespace yrn
