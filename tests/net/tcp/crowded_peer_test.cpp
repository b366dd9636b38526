// What peers that open connection after connection can hold of the stack: connections waiting out
// their close, and the places of a full listen queue.

#include <gmock/gmock.h>

#include <iostream>
#include <vector>

#include "base/bytes.h"
#include "net/socket/descriptors.h"
#include "net/socket/socket.h"
#include "net/tcp/orphans.h"
#include "net/tcp/script.h"
#include "os/memory/level.h"
#include "os/task.h"
#include "packet/low_memory.h"
#include "packet/mbuf.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn::test {
namespace {

constexpr uint16_t kListenPort = 23;
constexpr uint32_t kFarIss = 1000;
constexpr uint32_t kCrowdAddress = kPeerAddress;
constexpr uint32_t kOtherAddress = ipv4(10, 9, 0, 3);

// A listener that does not block, with the largest backlog: eight places.
int32_t open_listener() {
  const int32_t fd = open_stream();
  uint32_t on = 1;
  const SockAddrIn address = stack_endpoint(0, kListenPort);
  EXPECT_EQ(SOCK_Ioctl(fd, kFioNbio, &on), 0);
  EXPECT_EQ(SOCK_Bind(fd, &address, sizeof address), 0);
  EXPECT_EQ(SOCK_Listen(fd, 5), 0);
  return fd;
}

// One caller's connection, played by the test from its first SYN.
struct Call {
  uint32_t address;
  uint16_t port;
  uint32_t stack_iss = 0;

  // Numbers relative to each side's SYN.
  Bytes packet(uint8_t flags, uint32_t seq, uint32_t ack) const {
    return tcp_packet(address, kStackAddress,
                      {.flags = flags,
                       .seq = kFarIss + seq,
                       .ack = stack_iss + ack,
                       .source_port = port,
                       .destination_port = kListenPort});
  }

  // The stack's answer to the SYN, or nothing when it dropped it.
  std::vector<TcpFields> syn(ScriptedPeer& peer) {
    peer.take_sent();
    peer.inject(packet(kSyn, 0, 0));
    std::vector<TcpFields> answers;
    for (const Bytes& sent : peer.take_sent()) answers.push_back(tcp_fields_of(sent));
    for (const TcpFields& answer : answers) {
      if (answer.destination_port == port) stack_iss = answer.seq;
    }
    return answers;
  }
  void complete(ScriptedPeer& peer) const { peer.inject(packet(kAck, 1, 1)); }
  // After the stack's FIN: acknowledges it and ends this side too.
  void close(ScriptedPeer& peer) const { peer.inject(packet(kFin | kAck, 1, 2)); }
};

size_t connections_in(TcpState state) {
  size_t count = 0;
  for_each_pcb(g_tcp->pcbs, [&](INPCB& pcb) {
    if (pcb.inp_pPpcb && pcb.inp_pPpcb->sState == state) ++count;
  });
  return count;
}

// PCBs keep their addresses and ports in network order.
bool holds_connection_from(uint16_t port) {
  bool found = false;
  for_each_pcb(g_tcp->pcbs, [&](INPCB& pcb) { found = found || pcb.inp_usFPort == swap16(port); });
  return found;
}

// Places that the listener's queues hold for the address.
int places_of(int32_t listener, uint32_t address) {
  const SOCKET_S& socket = *SOCK_FindTaskTable(VOS_GetCurrentTaskID())->entry(listener).pstSocket;
  int places = 0;
  const auto count = [&](const SOCKET_S& queued) {
    if (queued.so_pPcb && queued.so_pPcb->inp_ulFAddr == swap32(address)) ++places;
  };
  for (const SOCKET_S* queued = socket.so_pstQ0; queued; queued = queued->so_pstQ0) count(*queued);
  for (const SOCKET_S* queued = socket.so_pstQ; queued; queued = queued->so_pstQ) count(*queued);
  return places;
}

// The server accepts, refuses and closes first, so the stack keeps each connection for 2MSL.
void refuse_one(ScriptedPeer& peer, int32_t listener, Call call) {
  ASSERT_EQ(call.syn(peer).size(), 1U);
  call.complete(peer);
  const int32_t accepted = SOCK_Accept(listener, nullptr, nullptr);
  ASSERT_GT(accepted, 0);
  SOCK_Close(accepted);
  call.close(peer);
}

TEST(CrowdedPeer, TimeWaitHoldsAtMostItsCapAndLetsTheOldestGoFirstFreeingAll) {
  constexpr uint16_t kFirstPort = 10000;
  constexpr int kBeyond = 40;
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    const int32_t listener = open_listener();
    const uint32_t free_before = VOS_MemAvailable();
    const uint32_t blocks_before = pool_blocks_in_use();
    for (size_t n = 0; n < kOrphanCap; ++n) {
      refuse_one(peer, listener, {kCrowdAddress, static_cast<uint16_t>(kFirstPort + n)});
    }
    ASSERT_EQ(connections_in(TcpState::kTimeWait), kOrphanCap);
    const uint32_t blocks_at_cap = pool_blocks_in_use();
    std::cout << "one connection in TIME_WAIT holds "
              << (free_before - VOS_MemAvailable()) / kOrphanCap << " bytes of pool in "
              << (blocks_at_cap - blocks_before) / kOrphanCap << " blocks\n";

    for (int n = 0; n < kBeyond; ++n) {
      refuse_one(peer, listener, {kCrowdAddress, static_cast<uint16_t>(kFirstPort + 20000 + n)});
    }
    EXPECT_EQ(connections_in(TcpState::kTimeWait), kOrphanCap);
    EXPECT_EQ(pool_blocks_in_use(), blocks_at_cap) << "each one let go freed all it held";
    for (int n = 0; n < kBeyond; ++n) {
      EXPECT_FALSE(holds_connection_from(static_cast<uint16_t>(kFirstPort + n))) << n;
    }
    EXPECT_TRUE(holds_connection_from(kFirstPort + kBeyond));
    EXPECT_TRUE(holds_connection_from(kFirstPort + 20000 + kBeyond - 1));

    peer.tick(120);  // the rest wait their whole 2MSL
    EXPECT_EQ(connections_in(TcpState::kTimeWait), 0U);
    SOCK_Close(listener);
  });
}

// While the pool is tight a SYN is not answered, once the connections waiting out their close have
// all been let go, and it is again as soon as there is room.
TEST(CrowdedPeer, WhileThePoolIsTightTimeWaitGoesFirstAndASynIsNotAnswered) {
  constexpr uint16_t kFirstPort = 10000;
  constexpr int kBallastPastTight = 64;
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    const int32_t listener = open_listener();
    for (uint16_t port = kFirstPort; port < kFirstPort + 3; ++port) {
      refuse_one(peer, listener, {kCrowdAddress, port});
    }
    {
      PacketList ballast;
      while (!is_memory_tight()) ballast.push_back(MBUF_Create(0, 0, MbufType::kData, kMemVsock));
      for (int n = 0; n < kBallastPastTight; ++n) {
        ballast.push_back(MBUF_Create(0, 0, MbufType::kData, kMemVsock));
      }
      Call refused{kCrowdAddress, kFirstPort + 3};
      EXPECT_THAT(refused.syn(peer), testing::IsEmpty());
      EXPECT_EQ(connections_in(TcpState::kTimeWait), 0U) << "they went first";
      EXPECT_EQ(places_of(listener, kCrowdAddress), 0);
    }
    refuse_one(peer, listener, {kCrowdAddress, kFirstPort + 4});
    refuse_one(peer, listener, {kCrowdAddress, kFirstPort + 5});
    EXPECT_EQ(connections_in(TcpState::kTimeWait), 2U) << "with room again, none goes early";
    peer.tick(120);
    SOCK_Close(listener);
  });
}

// Eight places, all held by the crowd's handshakes or by its completed connections not accepted.
TEST(CrowdedPeer, AFullListenQueueMakesRoomForAnAddressThatHoldsFewerPlaces) {
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    for (const bool completed : {false, true}) {
      SCOPED_TRACE(completed ? "completed connections" : "handshakes");
      const int32_t listener = open_listener();
      std::vector<Call> crowd;
      for (uint16_t port = 20000; port < 20100; ++port) {
        Call call{kCrowdAddress, port};
        if (call.syn(peer).empty()) break;
        if (completed) call.complete(peer);
        crowd.push_back(call);
      }
      ASSERT_EQ(crowd.size(), 8U) << "one address alone may fill the queue";
      EXPECT_EQ(places_of(listener, kCrowdAddress), 8);

      // A completed connection that makes room is reset.
      Call other{kOtherAddress, 30000};
      std::vector<uint8_t> flags;
      for (const TcpFields& answer : other.syn(peer)) flags.push_back(answer.flags);
      const std::vector<uint8_t> reset_then_answer{kRst | kAck, kSyn | kAck};
      const std::vector<uint8_t> answer_only{kSyn | kAck};
      EXPECT_EQ(flags, completed ? reset_then_answer : answer_only);
      EXPECT_EQ(places_of(listener, kCrowdAddress), 7);
      EXPECT_EQ(places_of(listener, kOtherAddress), 1);
      EXPECT_FALSE(holds_connection_from(crowd.front().port)) << "the oldest was let go";

      // From now on neither takes the other's places, though the other address still may.
      Call more{kCrowdAddress, 20100};
      EXPECT_THAT(more.syn(peer), testing::IsEmpty());
      for (uint16_t port = 30001; port < 30004; ++port) {
        Call again{kOtherAddress, port};
        EXPECT_EQ(again.syn(peer).size(), completed ? 2U : 1U) << port;
      }
      EXPECT_EQ(places_of(listener, kCrowdAddress), 4);
      EXPECT_EQ(places_of(listener, kOtherAddress), 4);
      Call fifth{kOtherAddress, 30004};
      EXPECT_THAT(fifth.syn(peer), testing::IsEmpty());

      other.complete(peer);
      const int32_t accepted = SOCK_Accept(listener, nullptr, nullptr);
      EXPECT_GT(accepted, 0);
      set_option(accepted, kSolSocket, kSoLinger, SockLinger{1, 0});  // resets at once
      SOCK_Close(accepted);
      SOCK_Close(listener);
      peer.take_sent();
    }
  });
}

}  // namespace
}  // namespace yrn::test
