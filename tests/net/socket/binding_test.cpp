/*
 * Checks how UDP sockets get ports, addresses and peers, and which socket then receives a
 * datagram. The cases bind through shared helpers and compare the returned code, as a refusal
 * comes back as an error constant. The later ones deliver datagrams as well, so that the state
 * left by binding and connecting is checked through its effect.
 */
#include <set>

#include "net/socket/pcb.h"
#include "net/udp/udp.h"
#include "os/global_section.h"
#include "sockets.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

using namespace test;

STACK_TEST(Binding, PortIsSharedOnlyByConsent) {
  constexpr uint32_t kGroup = ipv4(239, 1, 1, 1);
  struct Side {
    uint32_t option, address;
  };
  struct Case {
    Side first, second;
    int32_t result;
  };
  // The result belongs to the second bind; the first must succeed in each row. kSoDebug marks a
  // side that gives no consent. Row three shows that kSoReuseAddr on the later socket is enough
  // when the addresses differ, row four that it does not cover the same wildcard address twice,
  // and the last row that it does cover a shared multicast group.
  for (const Case& c : std::vector<Case>{
           {{kSoDebug, 0}, {kSoDebug, kStackAddress}, kEAddrInUse},
           {{kSoDebug, kFarAddress}, {kSoDebug, kStackAddress}, 0},
           {{kSoDebug, 0}, {kSoReuseAddr, kStackAddress}, 0},
           {{kSoReuseAddr, 0}, {kSoReuseAddr, 0}, kEAddrInUse},
           {{kSoDebug, 0}, {kSoReusePort, 0}, kEAddrInUse},
           {{kSoReusePort, 0}, {kSoReusePort, 0}, 0},
           {{kSoReuseAddr, kGroup}, {kSoReuseAddr, kGroup}, 0},
       }) {
    const auto bind_new = [](Side side) {
      const int32_t fd = udp_socket();
      set_option(fd, side.option, 1);
      return bind_to(fd, 700, side.address);
    };
    EXPECT_EQ(bind_new(c.first), 0);
    EXPECT_EQ(bind_new(c.second), c.result) << c.first.option << " then " << c.second.option;
    // Frees port 700, or the next row would collide with the bindings of this one.
    SOCK_CloseTask();
  }
}

STACK_TEST(Binding, HappensOnceAndBelowTheReservedPorts) {
  const int32_t fd = udp_socket();
  EXPECT_EQ(SOCK_Bind(fd, &fd, sizeof fd), kEInval);
  EXPECT_EQ(bind_to(fd, 50001), kEInval);
  EXPECT_EQ(bind_to(fd, 50000), 0);
  EXPECT_EQ(bind_to(fd, 700), kEInval);
}

STACK_TEST(Binding, EphemeralPortsRunOutCleanly) {
  std::set<uint16_t> ports;
  // One task can hold 3072 sockets, so a second task takes the rest: 3000 + 977 = 3977 = 5000 -
  // 1024 + 1, the whole ephemeral range.
  for (int i = 0; i < 3000; ++i) ports.insert(port_of(udp_socket_on(0)));
  run_in_task([&] {
    for (int i = 0; i < 977; ++i) ports.insert(port_of(udp_socket_on(0)));
    const int32_t fd = udp_socket();
    EXPECT_EQ(bind_to(fd, 0, kStackAddress), kEAddrInUse);
    EXPECT_EQ(connect_to(fd, kFarAddress, kFarPort), kEAddrInUse);
    // An explicit port still binds, which shows that the two refusals above left the socket
    // unbound.
    EXPECT_EQ(bind_to(fd, 700), 0);
    SOCK_CloseTask();
  });
  EXPECT_EQ(ports.size(), 3977U);
  EXPECT_EQ(*ports.begin(), 1024);
  EXPECT_EQ(*ports.rbegin(), 5000);
}

STACK_TEST(Binding, ConnectNeedsAPortASourceAndAFreeConversation) {
  const auto reusable = [] {
    const int32_t fd = udp_socket();
    set_option(fd, kSoReusePort, 1);
    EXPECT_EQ(bind_to(fd, 700), 0);
    return fd;
  };
  const int32_t first = reusable();
  const int32_t second = reusable();
  EXPECT_EQ(connect_to(first, kFarAddress, 0), kEAddrNotAvail);
  EXPECT_EQ(connect_to(first, kFarAddress, 1), 0);
  // Both sockets use local port 700, so the same peer would give two identical conversations. Once
  // the first has moved on to peer port 2, the same call succeeds.
  EXPECT_EQ(connect_to(second, kFarAddress, 1), kEAddrInUse);
  EXPECT_EQ(connect_to(first, kFarAddress, 2), 0) << "a datagram socket may change its peer";
  EXPECT_EQ(connect_to(second, kFarAddress, 1), 0);

  set_option(second, kSoDontRoute, 1);
  EXPECT_EQ(connect_to(second, kFarAddress, 3), kEAddrNotAvail);
}

STACK_TEST(Binding, DatagramGoesToTheClosestMatch) {
  std::vector<int32_t> closest_last;
  for (const uint32_t address : {0U, kStackAddress, 0U}) {
    closest_last.push_back(udp_socket());
    set_option(closest_last.back(), kSoReusePort, 1);
    ASSERT_EQ(bind_to(closest_last.back(), 700, address), 0);
  }
  ASSERT_EQ(connect_to(closest_last.back(), kFarAddress, kFarPort), 0);

  // Each round closes the best remaining match, so delivery falls from the connected socket to the
  // one bound to the address and then to the wildcard one.
  for (; !closest_last.empty(); closest_last.pop_back()) {
    {
      const GlobalSection section;
      const Endpoints ends{swap32(kFarAddress), swap16(kFarPort), swap32(kStackAddress),
                           swap16(700)};
      // The list search and the table search must agree on the winner at each stage.
      EXPECT_EQ(INPCB_LookupList(udp_state().pcbs, ends, Match::kWildcard),
                INPCB_Lookup(udp_state().table, ends, Match::kWildcard, 0));
    }
    datagram_arrives(700, "yours");
    EXPECT_EQ(poll_text(closest_last.back()), "yours");
    SOCK_Close(closest_last.back());
  }
}

STACK_TEST(Binding, SocketOfAnotherVpnHearsNothing) {
  const int32_t fd = udp_socket_on(700);
  set_option(fd, kSoSendVpnId, SockVpn{1, 7});
  datagram_arrives(700, "first");
  set_option(fd, kSoSendVpnId, SockVpn{1, kEveryVpn});
  datagram_arrives(700, "second");
  // "first" came while the socket was set to VPN 7 and was not queued, so the first text read is
  // "second".
  EXPECT_EQ(poll_text(fd), "second");
}

}  // namespace
}  // namespace yrn
