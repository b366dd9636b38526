/*
 * Tests here call the IP_ functions directly on the stack's one interface: they set, replace,
 * delete, negotiate and check addresses, then read the outcome back through the query functions or
 * the control block. The fixture supplies that interface and its control block, and keeps the
 * global section for the whole test body. A return code alone does not show what changed, so a
 * refusal is usually proved by asking again what the interface holds.
 */
#include "net/ip/address.h"

#include <gtest/gtest.h>

#include "net/iface/index_table.h"
#include "net/ip/address_checks.h"
#include "net/ip/address_commands.h"
#include "net/ip/address_tree.h"
#include "support/crafted.h"
#include "support/library/log_lines.h"
#include "support/library/pool.h"
#include "support/library/stack.h"

namespace yrn {
namespace {

using namespace test;

constexpr uint32_t net_order(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return swap32(ipv4(a, b, c, d));
}

// The order of the members matters: the two references are bound by looking the interface up, so
// the peer has to be built before them. On the way out the section is given up before the peer is
// destroyed.
class Addresses : public testing::Test {
 protected:
  ScriptedPeer peer;
  GlobalSection section;
  IFNET_S& interface = *IF_GetIfByIndex(kStackIfIndex);
  IP_CTL_S& control = *interface.if_pstIpCtl;
};

TEST(VirtualAddress, NeedsTheInterface) {
  // Collecting has to start before the call, or its log line would be missed. With no peer built
  // there is no interface to find.
  collect_log_lines();
  EXPECT_EQ(IP_SetVirtualIfAddr(kStackAddress, kStackMask), 1);
  EXPECT_EQ(take_log_messages(), std::vector<std::string>{"Virtual tcp/ip stack IfNet is NULL"});
}

TEST_F(Addresses, NewVirtualAddressReplacesTheOldOneOrLeavesItWhenMemoryFails) {
  const ExpectNoPoolLeak no_leak;
  ASSERT_EQ(IP_SetVirtualIfAddr(0x0A010203, 0xFFFF0000), 0);
  EXPECT_EQ(control.address->class_broadcast, 0xFFFFFFFF);
  EXPECT_TRUE(IP_IsBroadcastAddr(&interface, 0x0A01FFFF));
  EXPECT_FALSE(IP_IfHasAddrOf(&interface, kStackAddress));

  ASSERT_EQ(IP_SetVirtualIfAddr(0x0A010203, 0xFFFFFFFF), 0);
  // With a mask of all ones, address | ~mask is the address itself, which must still not count as
  // a broadcast.
  EXPECT_FALSE(IP_IsBroadcastAddr(&interface, 0x0A010203));
  const FailingAllocations no_memory;
  EXPECT_EQ(IP_SetVirtualIfAddr(kStackAddress, kStackMask), 3);
  EXPECT_EQ(IP_GetIfMainAddr(&interface), 0x0A010203);
}

TEST_F(Addresses, QuestionsAreAnsweredFromTheOneAddressUntilItIsDeleted) {
  constexpr uint32_t kSubnet = kStackAddress & kStackMask;
  EXPECT_TRUE(IP_IsIfNetAddr(kSubnet, &control));
  EXPECT_TRUE(IP_IfNetMatch(&interface, kPeerAddress, kSubnet));
  // Adding 256 raises the third octet by one, which is just outside a 24-bit subnet.
  EXPECT_FALSE(IP_IfNetMatch(&interface, kPeerAddress + 256, kSubnet));
  const auto packet_to = [](uint32_t destination) {
    return MBUF_CreateByCopyBuffer(0, ip_packet({0, destination}, {}), MbufType::kData, 0);
  };
  EXPECT_TRUE(IP_IsSubnetBroadcastPkt(*packet_to(kSubnet + 255)));
  // The two questions are distinct: the subnet's own 255 address is a subnet broadcast, while the
  // net broadcast here is 255.255.255.255.
  EXPECT_FALSE(IP_IsNetBroadcastPkt(*packet_to(kSubnet + 255)));
  EXPECT_TRUE(IP_IsNetBroadcastPkt(*packet_to(UINT32_MAX)));
  EXPECT_TRUE(IP_IsMulticastPkt(*packet_to(ipv4(224, 0, 0, 1))));

  // A wrong mask deletes nothing and still returns 0, so the next line has to ask whether the
  // address is there.
  EXPECT_EQ(IP_DelIfAddr(kStackAddress, UINT32_MAX, interface), 0);
  EXPECT_EQ(IP_GetIfAddrMask(&interface, kStackAddress), kStackMask);
  EXPECT_EQ(IP_DelIfAddr(kStackAddress, kStackMask, interface), 0);
  EXPECT_EQ(IP_GetIfAddrMask(&interface, kStackAddress), 0);
}

// The value 3 holds the bits of both 1 and 2 but behaves like neither: the call returns 1 and
// leaves the output untouched, which the marker 7 shows. Testing single bits would get this case
// wrong. Adding 8 to 1 or to 2 changes nothing.
TEST_F(Addresses, FirstAddressDependsOnTheWholeFlagsWord) {
  constexpr uint32_t kNone = 7;
  const std::pair<uint32_t, uint32_t> cases[] = {
      {1, kStackAddress}, {4, kStackAddress}, {9, kStackAddress}, {2, 0}, {10, 0}, {3, kNone}};
  for (const auto& [flags, expected] : cases) {
    control.flags = flags;
    uint32_t address = kNone;
    EXPECT_EQ(IP_GetIfFirstAddr(kStackIfIndex, address), expected == kNone);
    EXPECT_EQ(address, expected);
  }
}

TEST_F(Addresses, CommandsReadTheAddressAndSetOneOnlyWithATree) {
  const auto command = [&](uint32_t number, auto& argument) {
    return IP_AddrIoctl(&interface, number, reinterpret_cast<uintptr_t>(&argument));
  };
  // The port is a marker: the command may write the address field and nothing else.
  SockAddrIn answer{.sin_port = 5};
  EXPECT_EQ(command(kAddrGetMask, answer), 0);
  EXPECT_EQ(answer.sin_addr, kStackMask);
  EXPECT_EQ(answer.sin_port, 5);
  EXPECT_EQ(command(3, answer), 1);

  control.flags = kIpCtlNegotiated;
  NegotiatedAddress negotiated{0, net_order(10, 1, 1, 1), 9, 1000, 0};
  // With no tree the address is refused, but the MTU of 1000 carried by the same command is taken,
  // as the read below shows.
  EXPECT_EQ(command(kAddrSetNegotiated, negotiated), kAddrConflict);
  EXPECT_EQ(command(kAddrGetAny, answer), 2);
  uint32_t mtu = 0;
  EXPECT_EQ(command(kAddrGetMtu, mtu), 0);
  EXPECT_EQ(mtu, 1000);

  AddressTree tree;
  control.address_tree = &tree;
  EXPECT_EQ(command(kAddrSetNegotiated, negotiated), 0);
  // A negotiated address gets a host mask of 32 ones.
  EXPECT_TRUE(IP_IfHasAddrMask(&interface, net_order(10, 1, 1, 1), UINT32_MAX));
  EXPECT_EQ(IP_AddrIoctl(&interface, kAddrLinkDown, 0), 0);
  EXPECT_FALSE(IP_IfHasAddr(&interface));
  EXPECT_EQ(IP_DetachIf(&interface), 0);
  // A loopback takes 127.0.0.1/8 without the conflict check, which no other interface can meet.
  interface.if_ulPortType = kPortTypeLoopback;
  EXPECT_EQ(IP_AttachIf(&interface), 0);
  EXPECT_TRUE(IP_IfHasAddrMask(&interface, net_order(127, 0, 0, 1), net_order(255, 0, 0, 0)));
  EXPECT_EQ(IP_DetachIf(&interface), 0);
}

TEST_F(Addresses, UnfitAddressesAndMasksAreRefused) {
  const uint32_t mask = IP_LenToMask(24);
  EXPECT_EQ(IP_MaskLen(mask), 24);
  EXPECT_EQ(IP_MaskLen(net_order(255, 0, 255, 0)), kMaskHasGap);
  // The two functions report a gap differently: one has a value of its own for it, the other gives
  // 0, the length of an empty mask.
  EXPECT_EQ(IP_MaskToLen(0xFF00FF00), 0);
  EXPECT_TRUE(IP_CheckIfAddr(interface, net_order(192, 168, 5, 1), mask));
  EXPECT_FALSE(IP_CheckIfAddr(interface, net_order(192, 168, 5, 1), 0));
  for (const uint32_t address : {net_order(192, 168, 5, 0), net_order(192, 168, 5, 255),
                                 net_order(127, 0, 0, 1), net_order(224, 0, 0, 1)}) {
    EXPECT_FALSE(IP_CheckIfAddr(interface, address, mask)) << dotted(swap32(address));
  }
  ASSERT_EQ(IP_AddIfAddr(net_order(192, 168, 5, 1), 0, 0, interface, 0), 0);
  const auto check = [&](uint32_t address) { return IP_CheckNewIfAddr(interface, address, true); };
  EXPECT_EQ(check(net_order(192, 168, 5, 2)), NewAddress::kFine);
  EXPECT_EQ(check(net_order(192, 168, 5, 1)), NewAddress::kPresent);
  EXPECT_EQ(check(net_order(192, 168, 5, 255)), NewAddress::kBroadcast);
  EXPECT_EQ(check(net_order(192, 168, 6, 1)), NewAddress::kOutsideSubnet);
}

TEST_F(Addresses, TreeFindsConflictsOfTheKindAskedFor) {
  ASSERT_EQ(IP_AddIfAddr(net_order(10, 1, 0, 1), IP_LenToMask(16), 0, interface, 0), 0);
  AddressTree tree;
  ASSERT_TRUE(IP_AddrTreeInsert(tree, *control.address));
  const IP_CTL_S other;
  const std::tuple<uint32_t, uint32_t, uint32_t, bool> cases[] = {
      {net_order(10, 1, 0, 1), 8, kConflictAddressOnly, true},
      {net_order(10, 1, 0, 2), 16, kConflictAddressOnly, false},
      {net_order(10, 1, 7, 2), 16, kConflictSameSubnet, true},
      {net_order(10, 1, 7, 2), 24, kConflictSameSubnet, false},
      {net_order(10, 1, 7, 2), 24, kConflictEnclosing, true},
      {net_order(10, 1, 7, 2), 24, kConflictOverlap, false},
      {net_order(10, 1, 7, 2), 8, kConflictOverlap, true},
      {net_order(10, 2, 0, 1), 16, kConflictOverlap, false},
  };
  for (const auto& [address, length, kind, conflict] : cases) {
    EXPECT_EQ(IP_AddrTreeLookup(tree, &other, address, IP_LenToMask(length), kind) != nullptr,
              conflict)
        << dotted(swap32(address)) << '/' << length << " kind " << kind;
    // The owner of an address is not in conflict with itself, whatever the kind.
    EXPECT_EQ(IP_AddrTreeLookup(tree, &control, address, IP_LenToMask(length), kind), nullptr);
  }
  EXPECT_TRUE(IP_AddrTreeRemove(tree, *control.address));
  // Length 0 covers any address, so an entry left behind would be found.
  EXPECT_EQ(IP_AddrTreeLookup(tree, &other, control.address->address, 0, kConflictOverlap),
            nullptr);
}

}  // namespace
}  // namespace yrn
