// What peers that open connection after connection can hold of the stack: connections waiting out
// their close, the places of a full listen queue and segments behind gaps; and what they can learn
// of the sequence numbers of connections not their own.

#include <gmock/gmock.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "base/bytes.h"
#include "host/parker.h"
#include "net/socket/descriptors.h"
#include "net/socket/socket.h"
#include "net/tcp/orphans.h"
#include "net/tcp/receive_budget.h"
#include "net/tcp/script.h"
#include "net/tcp/stack_stream.h"
#include "net/tcp/tcp.h"
#include "net/tcp/timers.h"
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
  Bytes packet(uint8_t flags, uint32_t seq, uint32_t ack, Bytes data = {}) const {
    return tcp_packet(address, kStackAddress,
                      {.flags = flags,
                       .seq = kFarIss + seq,
                       .ack = stack_iss + ack,
                       .data = std::move(data),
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
  // A SYN that comes a round trip after the last, when the handshakes before it may give way.
  std::vector<TcpFields> late_syn(ScriptedPeer& peer) {
    advance_monotonic_clock(std::chrono::milliseconds(kHandshakeRoundTripMs));
    return syn(peer);
  }
  void complete(ScriptedPeer& peer) const { peer.inject(packet(kAck, 1, 1)); }
  void reset(ScriptedPeer& peer) const { peer.inject(packet(kRst, 1, 0)); }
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

// Ends a connection that the socket was given with a reset, so that it is let go at once.
void close_with_reset(int32_t fd) {
  set_option(fd, kSolSocket, kSoLinger, SockLinger{1, 0});
  SOCK_Close(fd);
}

// Accepts the oldest completed connection: false when there is none.
bool accept_and_reset(int32_t listener) {
  const int32_t accepted = SOCK_Accept(listener, nullptr, nullptr);
  if (accepted <= 0) return false;
  close_with_reset(accepted);
  return true;
}

// Connections from the crowd's address, one a port, each accepted and its descriptor kept, and
// the window that the stack's answer to each SYN offered.
std::vector<Call> accept_crowd(ScriptedPeer& peer, int32_t listener, size_t count,
                               std::vector<int32_t>& accepted,
                               std::vector<uint16_t>* windows = nullptr) {
  std::vector<Call> calls;
  for (uint16_t port = 40000; calls.size() < count; ++port) {
    Call call{kCrowdAddress, port};
    const std::vector<TcpFields> answers = call.syn(peer);
    EXPECT_EQ(answers.size(), 1U);
    if (windows && !answers.empty()) windows->push_back(answers.front().window);
    call.complete(peer);
    accepted.push_back(SOCK_Accept(listener, nullptr, nullptr));
    EXPECT_GT(accepted.back(), 0);
    calls.push_back(call);
  }
  return calls;
}

// Runs `body` in a task of a fresh stack with a listener, and expects no leak.
template <typename Body>
void with_listener(Body body) {
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    const int32_t listener = open_listener();
    body(peer, listener);
    SOCK_Close(listener);
  });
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
  constexpr int kBallastPastShort = 64;
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    const int32_t listener = open_listener();
    for (uint16_t port = kFirstPort; port < kFirstPort + 3; ++port) {
      refuse_one(peer, listener, {kCrowdAddress, port});
    }
    {
      PacketList ballast;
      while (!is_memory_short_for_new_connections()) {
        ballast.push_back(MBUF_Create(0, 0, MbufType::kData, kMemVsock));
      }
      for (int n = 0; n < kBallastPastShort; ++n) {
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
        if (call.late_syn(peer).empty()) break;
        if (completed) call.complete(peer);
        crowd.push_back(call);
      }
      ASSERT_EQ(crowd.size(), completed ? 8U : 100U) << "a handshake gives way to its own address";
      EXPECT_EQ(places_of(listener, kCrowdAddress), 8);
      const auto oldest = *std::ranges::find_if(
          crowd, [](const Call& call) { return holds_connection_from(call.port); });

      // A completed connection that makes room is reset.
      Call other{kOtherAddress, 30000};
      std::vector<uint8_t> flags;
      for (const TcpFields& answer : other.syn(peer)) flags.push_back(answer.flags);
      const std::vector<uint8_t> reset_then_answer{kRst | kAck, kSyn | kAck};
      const std::vector<uint8_t> answer_only{kSyn | kAck};
      EXPECT_EQ(flags, completed ? reset_then_answer : answer_only);
      EXPECT_EQ(places_of(listener, kCrowdAddress), 7);
      EXPECT_EQ(places_of(listener, kOtherAddress), 1);
      EXPECT_FALSE(holds_connection_from(oldest.port)) << "the oldest was let go";
      other.complete(peer);  // out of reach of any SYN from now on

      // From now on neither takes the other's places, though the other address still may; a SYN
      // may take the place of a handshake of its own address.
      Call more{kCrowdAddress, 20100};
      EXPECT_EQ(more.late_syn(peer).size(), completed ? 0U : 1U);
      for (uint16_t port = 30001; port < 30004; ++port) {
        Call again{kOtherAddress, port};
        EXPECT_EQ(again.syn(peer).size(), completed ? 2U : 1U) << port;
      }
      EXPECT_EQ(places_of(listener, kCrowdAddress), 4);
      EXPECT_EQ(places_of(listener, kOtherAddress), 4);
      Call fifth{kOtherAddress, 30004};
      EXPECT_EQ(fifth.late_syn(peer).size(), 1U);
      EXPECT_EQ(places_of(listener, kCrowdAddress), 4);
      EXPECT_EQ(places_of(listener, kOtherAddress), 4);

      EXPECT_TRUE(accept_and_reset(listener));
      SOCK_Close(listener);
      peer.take_sent();
    }
  });
}

// Handshakes that never end, from addresses that never answer: each SYN that finds the queue full
// takes the place of one of them, chosen at random, so no handful holds the queue for long. Were
// the choice the oldest or the newest, it would be so in every round rather than in one of eight.
TEST(CrowdedPeer, AQueueFullOfHandshakesGivesAPlaceChosenAtRandomToEachSyn) {
  constexpr uint32_t kFirstCaller = ipv4(10, 9, 1, 0);
  constexpr uint32_t kCallers = 88;
  constexpr uint32_t kPlaces = 8;
  with_listener([&](ScriptedPeer& peer, int32_t listener) {
    std::vector<uint32_t> holding;  // in the order they came
    uint32_t oldest_went = 0;
    uint32_t newest_went = 0;
    for (uint32_t caller = kFirstCaller; caller < kFirstCaller + kCallers; ++caller) {
      Call call{caller, 40000};
      ASSERT_EQ(call.late_syn(peer).size(), 1U) << dotted(caller);
      const auto gone = std::ranges::find_if(
          holding, [&](uint32_t address) { return places_of(listener, address) == 0; });
      if (gone != holding.end()) {
        if (gone == holding.begin()) ++oldest_went;
        if (gone == holding.end() - 1) ++newest_went;
        holding.erase(gone);
      }
      holding.push_back(caller);
      ASSERT_EQ(places_of(listener, caller), 1);
    }
    EXPECT_EQ(holding.size(), kPlaces);
    const uint32_t rounds = kCallers - kPlaces;
    EXPECT_LT(oldest_went, rounds / 2);
    EXPECT_LT(newest_went, rounds / 2);
  });
}

// SYNs that carry the operator's address, from a host that never answers: the operator's own SYN
// still gets a place, and its connection, once made, is out of their reach.
TEST(CrowdedPeer, SynsSpoofedWithAnAddressLeaveThatAddressAPlace) {
  with_listener([&](ScriptedPeer& peer, int32_t listener) {
    uint16_t spoofed_port = 50000;
    for (int n = 0; n < 8; ++n) {
      Call spoofed{kOtherAddress, spoofed_port++};
      ASSERT_EQ(spoofed.late_syn(peer).size(), 1U);
    }
    Call own{kOtherAddress, 40000};
    ASSERT_EQ(own.late_syn(peer).size(), 1U);
    own.complete(peer);
    for (int n = 0; n < 40; ++n) {
      Call spoofed{kOtherAddress, spoofed_port++};
      EXPECT_EQ(spoofed.late_syn(peer).size(), 1U) << n;
    }
    EXPECT_EQ(places_of(listener, kOtherAddress), 8);
    EXPECT_TRUE(accept_and_reset(listener)) << "the operator's connection kept its place";
  });
}

// A caller whose answer is on its way keeps its place for a round trip, however fast a crowd of
// other addresses calls: at once, their SYNs take only the places of older handshakes.
TEST(CrowdedPeer, AHandshakeKeepsItsPlaceForARoundTripWhileACrowdCallsAtOnce) {
  constexpr uint32_t kFirstCaller = ipv4(10, 9, 1, 0);
  with_listener([&](ScriptedPeer& peer, int32_t listener) {
    for (uint32_t n = 0; n < 8; ++n) {
      Call call{kFirstCaller + n, 40000};
      ASSERT_EQ(call.late_syn(peer).size(), 1U);
    }
    Call operator_call{kOtherAddress, 40000};
    ASSERT_EQ(operator_call.late_syn(peer).size(), 1U);
    uint32_t answered = 0;
    for (uint32_t n = 8; n < 40; ++n) {
      Call call{kFirstCaller + n, 40000};
      if (!call.syn(peer).empty()) ++answered;
    }
    EXPECT_EQ(answered, 7U) << "only the seven older handshakes gave way";
    EXPECT_EQ(places_of(listener, kOtherAddress), 1);
    operator_call.complete(peer);
    Call later{kFirstCaller + 40, 40000};
    EXPECT_EQ(later.late_syn(peer).size(), 1U) << "an older handshake gives way";
    EXPECT_TRUE(accept_and_reset(listener)) << "the operator's connection kept its place";
  });
}

// The caller whose handshake gave its place to another SYN learns it from the answer to its
// acknowledgement, though the queue is full, and calls again.
TEST(CrowdedPeer, AHandshakeThatGaveWayIsResetWhenItsCallerAcknowledges) {
  with_listener([&](ScriptedPeer& peer, int32_t listener) {
    std::vector<Call> calls;
    for (uint32_t n = 0; n < 9; ++n) {
      calls.push_back({ipv4(10, 9, 1, 0) + n, 40000});
      ASSERT_EQ(calls.back().late_syn(peer).size(), 1U);
    }
    const auto gave_way = std::ranges::find_if(
        calls, [&](const Call& call) { return places_of(listener, call.address) == 0; });
    ASSERT_NE(gave_way, calls.end());
    peer.take_sent();
    gave_way->complete(peer);
    std::vector<uint8_t> answers;
    for (const Bytes& sent : peer.take_sent()) answers.push_back(tcp_fields_of(sent).flags);
    EXPECT_EQ(answers, std::vector<uint8_t>{kRst});
    EXPECT_EQ(places_of(listener, gave_way->address), 0);
  });
}

// Callers beyond a far gateway: once one handshake has shown the round trip, a caller whose answer
// takes that long keeps its place while a crowd of new addresses calls the whole time.
TEST(CrowdedPeer, AFarCallerKeepsItsPlaceForItsRoundTripWhileACrowdCalls) {
  constexpr auto kRoundTrip = std::chrono::milliseconds(300);
  constexpr auto kStep = std::chrono::milliseconds(10);
  constexpr int kSynsEachStep = 4;
  constexpr uint32_t kFirstCaller = ipv4(10, 9, 1, 0);
  with_listener([&](ScriptedPeer& peer, int32_t listener) {
    Call earlier{kOtherAddress, 39000};
    ASSERT_EQ(earlier.syn(peer).size(), 1U);
    advance_monotonic_clock(kRoundTrip);
    earlier.complete(peer);
    ASSERT_TRUE(accept_and_reset(listener));

    uint32_t next_caller = kFirstCaller;
    for (int n = 0; n < 8; ++n) {
      Call call{next_caller++, 40000};
      ASSERT_EQ(call.syn(peer).size(), 1U);
    }
    advance_monotonic_clock(3 * kRoundTrip);
    Call far{kOtherAddress, 40000};
    ASSERT_EQ(far.syn(peer).size(), 1U) << "an old handshake gave way";
    for (auto waited = kStep; waited < kRoundTrip; waited += kStep) {
      advance_monotonic_clock(kStep);
      for (int n = 0; n < kSynsEachStep; ++n) {
        Call call{next_caller++, 40000};
        call.syn(peer);
      }
    }
    EXPECT_EQ(places_of(listener, kOtherAddress), 1);
    advance_monotonic_clock(kStep);
    far.complete(peer);
    EXPECT_TRUE(accept_and_reset(listener)) << "the far caller kept its place";
  });
}

// A connection made but not yet accepted was promised to the listener's owner: no SYN takes its
// place.
TEST(CrowdedPeer, AQueueOfCompletedConnectionsKeepsThemWhenSynsCome) {
  with_listener([&](ScriptedPeer& peer, int32_t listener) {
    for (uint32_t n = 0; n < 8; ++n) {
      Call call{ipv4(10, 9, 1, 0) + n, 40000};
      ASSERT_EQ(call.syn(peer).size(), 1U);
      call.complete(peer);
    }
    Call late{kOtherAddress, 40000};
    EXPECT_THAT(late.syn(peer), testing::IsEmpty());
    for (int n = 0; n < 8; ++n) EXPECT_TRUE(accept_and_reset(listener)) << n;
  });
}

const SOCKET_S& socket_of(int32_t fd) {
  return *SOCK_FindTaskTable(VOS_GetCurrentTaskID())->entry(fd).pstSocket;
}

// What the stack's answers to the last packets acknowledged, or 0 when it sent none.
uint32_t last_acknowledged(ScriptedPeer& peer, const Call& call) {
  uint32_t ack = 0;
  for (const Bytes& sent : peer.take_sent()) {
    const TcpFields answer = tcp_fields_of(sent);
    if (answer.destination_port == call.port) ack = answer.ack - kFarIss;
  }
  return ack;
}

// Sends `length` bytes from `seq` on, in full segments.
void send_stream(ScriptedPeer& peer, const Call& call, uint32_t seq, uint32_t length) {
  for (uint32_t sent = 0; sent < length; sent += kTcpMss) {
    peer.inject(
        call.packet(kAck, seq + sent, 1, Bytes(std::min<uint32_t>(kTcpMss, length - sent), 'x')));
  }
}

// Data in order, each round read by the program, until it has earned the window of its whole
// buffer: the next sequence number.
uint32_t earn_whole_window(ScriptedPeer& peer, const Call& call, int32_t fd) {
  constexpr uint32_t kRound = kInitialWindowSegments * kTcpMss;
  uint32_t seq = 1;
  while (seq - 1 < g_tcp->settings.receive_space) {
    send_stream(peer, call, seq, kRound);
    seq += kRound;
    EXPECT_EQ(receive_bytes(fd).size(), kRound);
  }
  peer.take_sent();
  return seq;
}

// Fills the pool with packets of its own while `more` holds.
template <typename More>
PacketList ballast_while(More more) {
  PacketList ballast;
  while (more()) ballast.push_back(MBUF_Create(0, 0, MbufType::kData, kMemVsock));
  return ballast;
}

// Peers that send tiny segments past a gap on many connections hold at most a share of the pool
// between them, far from the mark at which the stack sheds its backlogs.
TEST(CrowdedPeer, SegmentsBehindGapsOfManyConnectionsHoldAtMostAShareOfThePool) {
  constexpr size_t kConnections = 40;
  constexpr uint32_t kSegmentsEach = 200;
  with_listener([&](ScriptedPeer& peer, int32_t listener) {
    std::vector<int32_t> accepted;
    const uint32_t free_before = VOS_MemAvailable();
    for (const Call& call : accept_crowd(peer, listener, kConnections, accepted)) {
      for (uint32_t seq = 2; seq < 2 + 2 * kSegmentsEach; seq += 2) {
        peer.inject(call.packet(kAck, seq, 1, {'x'}));
      }
    }
    const uint32_t held = free_before - VOS_MemAvailable();
    std::cout << kConnections << " connections with segments behind a gap hold " << held
              << " bytes of a pool of " << VOS_MemTotalSize() << "\n";
    EXPECT_LE(held, VOS_MemTotalSize() / 4);
    EXPECT_FALSE(is_memory_tight());
    for (const int32_t fd : accepted) close_with_reset(fd);
    peer.take_sent();
  });
}

// Honest peers on a path that loses one segment of each of sixteen windows at once: what follows
// each gap waits, a window of full segments apiece, and the segment that fills the gap delivers it
// all, for none was dropped while the pool had room.
TEST(CrowdedPeer, AWindowOfFullSegmentsBehindAGapWaitsOnEachOfManyConnections) {
  constexpr size_t kConnections = 16;
  constexpr uint32_t kSegmentsBehind = 40;
  with_listener([&](ScriptedPeer& peer, int32_t listener) {
    std::vector<int32_t> accepted;
    const Bytes segment(kTcpMss, 'x');
    const std::vector<Call> calls = accept_crowd(peer, listener, kConnections, accepted);
    std::vector<uint32_t> gaps;
    for (size_t n = 0; n < calls.size(); ++n) {
      gaps.push_back(earn_whole_window(peer, calls[n], accepted[n]));
    }
    for (size_t n = 0; n < calls.size(); ++n) {
      for (uint32_t behind = 1; behind <= kSegmentsBehind; ++behind) {
        peer.inject(calls[n].packet(kAck, gaps[n] + behind * kTcpMss, 1, segment));
      }
    }
    EXPECT_FALSE(is_memory_tight());
    for (size_t n = 0; n < calls.size(); ++n) {
      peer.inject(calls[n].packet(kAck, gaps[n], 1, segment));
    }
    for (const int32_t fd : accepted) {
      EXPECT_EQ(socket_of(fd).so_stRcv.sb_ulCc, (kSegmentsBehind + 1) * kTcpMss) << fd;
      close_with_reset(fd);
    }
    peer.take_sent();
  });
}

// Idle connections hold nothing and cost nothing, whether open, shut for receiving or closed:
// beside hundreds of them each new one is offered what it would be alone, and once its program
// reads, it earns the whole of its buffer.
TEST(CrowdedPeer, HundredsOfIdleConnectionsLeaveEachNewOneItsWholeBuffer) {
  constexpr size_t kIdle = 400;
  constexpr uint16_t kFirstWindow = kInitialWindowSegments * kTcpMss;
  enum class Left { kOpen, kShutForReceiving, kClosed };
  with_listener([&](ScriptedPeer& peer, int32_t listener) {
    for (const Left left : {Left::kOpen, Left::kShutForReceiving, Left::kClosed}) {
      SCOPED_TRACE(static_cast<int>(left));
      std::vector<int32_t> accepted;
      std::vector<uint16_t> windows;
      const std::vector<Call> crowd = accept_crowd(peer, listener, kIdle, accepted, &windows);
      const auto narrowed =
          std::ranges::count_if(windows, [](uint16_t window) { return window != kFirstWindow; });
      EXPECT_EQ(narrowed, 0) << "of " << kIdle << " new connections were offered another window, "
                             << std::ranges::min(windows) << " bytes at the least";
      for (const int32_t fd : accepted) {
        if (left == Left::kShutForReceiving) SOCK_Shutdown(fd, kShutReceive);
        if (left == Left::kClosed) SOCK_Close(fd);
      }

      Call reader{kOtherAddress, 40000};
      const std::vector<TcpFields> answers = reader.syn(peer);
      ASSERT_EQ(answers.size(), 1U);
      EXPECT_EQ(answers.front().window, kFirstWindow);
      reader.complete(peer);
      const int32_t reader_fd = SOCK_Accept(listener, nullptr, nullptr);
      ASSERT_GT(reader_fd, 0);
      const uint32_t next = earn_whole_window(peer, reader, reader_fd);
      peer.inject(reader.packet(kAck, next, 1, {'x'}));
      peer.tick();
      const std::vector<Bytes> acks = peer.take_sent();
      ASSERT_FALSE(acks.empty());
      EXPECT_EQ(tcp_fields_of(acks.back()).window, kTcpMaxWindow) << "the whole buffer, but a byte";
      EXPECT_FALSE(is_memory_tight());

      close_with_reset(reader_fd);
      for (const Call& call : crowd) call.reset(peer);
      if (left != Left::kClosed) {
        for (const int32_t fd : accepted) SOCK_Close(fd);
      }
      peer.take_sent();
    }
  });
}

// Under pressure the windows offered from then on narrow, and what answers outside the window, a
// keep-alive probe or the answer to a SYN, offers no more than the window did; input takes nothing
// beyond it, though the buffer has room.
TEST(CrowdedPeer, UnderPressureNothingOffersOrTakesMoreThanTheNarrowedWindow) {
  with_listener([&](ScriptedPeer& peer, int32_t listener) {
    const PacketList ballast = ballast_while([] { return !receive_under_pressure(); });
    std::vector<int32_t> accepted;
    std::vector<uint16_t> windows;
    const Call call = accept_crowd(peer, listener, 1, accepted, &windows).front();
    const uint16_t offered = windows.front();
    EXPECT_LE(offered, kPressureWindowSegments * kTcpMss);
    EXPECT_GT(offered, 0);

    // The SYN also starts the keep-alive timer again, with the socket's own interval.
    set_option(accepted.front(), kSolSocket, kSoKeepAlive, 1);
    ASSERT_EQ(set_option(accepted.front(), kSolSocket, kSoSetKeepAlive, SockKeepAlive{10, 3}), 0);
    peer.inject(call.packet(kSyn | kAck, 1, 1));
    const std::vector<Bytes> answers = peer.take_sent();
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_LE(tcp_fields_of(answers.front()).window, offered) << "the answer to a SYN";

    peer.tick(20);
    const std::vector<Bytes> probes = peer.take_sent();
    ASSERT_FALSE(probes.empty());
    EXPECT_LE(tcp_fields_of(probes.front()).window, offered) << "the keep-alive probe";

    peer.inject(call.packet(kAck, 1 + offered, 1, {'x'}));
    EXPECT_EQ(last_acknowledged(peer, call), 1U) << "the byte beyond the window was not taken";
    send_stream(peer, call, 1, offered);
    peer.tick();
    EXPECT_EQ(last_acknowledged(peer, call), 1U + offered);
    EXPECT_EQ(socket_of(accepted.front()).so_stRcv.sb_ulCc, offered);
    close_with_reset(accepted.front());
    peer.take_sent();
  });
}

// At the floor a connection that holds more than its fair share takes nothing more, and what it
// does not take it does not acknowledge; one that holds nothing, or whose program has read, still
// gets its data. Two hundred idle connections beside them make the share smaller than a buffer.
TEST(CrowdedPeer, AtTheFloorOnlyAConnectionOverItsShareHasItsSegmentsDropped) {
  constexpr uint32_t kHeldSegments = 40;
  constexpr size_t kIdle = 200;
  with_listener([&](ScriptedPeer& peer, int32_t listener) {
    std::vector<int32_t> accepted;
    const std::vector<Call> calls = accept_crowd(peer, listener, 2 + kIdle, accepted);
    const Call& holder = calls[0];
    const Call& reader = calls[1];
    const Bytes segment(kTcpMss, 'x');
    const uint32_t held = kHeldSegments * kTcpMss;
    const uint32_t first = earn_whole_window(peer, holder, accepted[0]);
    send_stream(peer, holder, first, held);
    ASSERT_EQ(socket_of(accepted[0]).so_stRcv.sb_ulCc, held);
    peer.tick();
    peer.take_sent();

    // Just above the mark at which the pool is tight, where the fair share is least.
    PacketList ballast = ballast_while([] { return !is_memory_tight(); });
    while (is_memory_tight()) ballast.pop_front();

    peer.inject(holder.packet(kAck, first + held, 1, segment));
    peer.tick();
    EXPECT_EQ(last_acknowledged(peer, holder), first + held)
        << "the dropped segment went unacknowledged";
    EXPECT_EQ(socket_of(accepted[0]).so_stRcv.sb_ulCc, held);

    peer.inject(reader.packet(kAck, 1, 1, segment));
    peer.tick();
    EXPECT_EQ(last_acknowledged(peer, reader), 1 + kTcpMss);
    EXPECT_EQ(socket_of(accepted[1]).so_stRcv.sb_ulCc, kTcpMss);

    EXPECT_EQ(receive_bytes(accepted[0]).size(), held);
    peer.take_sent();
    peer.inject(holder.packet(kAck, first + held, 1, segment));
    peer.tick();
    EXPECT_EQ(last_acknowledged(peer, holder), first + held + kTcpMss)
        << "once read it takes again";
    for (const int32_t fd : accepted) close_with_reset(fd);
    peer.take_sent();
  });
}

// A host that opens connections of its own learns from their numbers nothing of another's, while
// a connection between the same ends as an earlier one still starts beyond it.
TEST(CrowdedPeer, InitialSequenceNumbersFollowNoStepThatAHostCouldLearn) {
  with_listener([&](ScriptedPeer& peer, int32_t /*listener*/) {
    std::vector<Call> calls;
    for (uint16_t port = 40000; port < 40004; ++port) {
      for (const uint32_t address : {kCrowdAddress, kOtherAddress}) {
        Call call{address, port};
        ASSERT_EQ(call.syn(peer).size(), 1U);
        call.reset(peer);
        calls.push_back(call);
      }
    }
    for (size_t n = 1; n < calls.size(); ++n) {
      EXPECT_NE(calls[n].stack_iss - calls[n - 1].stack_iss, kTcpIssStep) << n;
    }

    Call again = calls.front();
    ASSERT_EQ(again.syn(peer).size(), 1U);
    EXPECT_GT(static_cast<int32_t>(again.stack_iss - calls.front().stack_iss), 0);
    again.reset(peer);

    // Each start draws a new secret: the same ends at the same clock start elsewhere.
    const uint32_t clock = g_tcp->iss;
    std::vector<uint32_t> after_starts;
    for (int start = 0; start < 2; ++start) {
      tcp_init();
      g_tcp->iss = clock;
      Call call = calls.front();
      ASSERT_EQ(call.syn(peer).size(), 1U);
      call.reset(peer);
      after_starts.push_back(call.stack_iss);
    }
    EXPECT_NE(after_starts[0], after_starts[1]);
  });
}

// Between two connections of a host on the same ends, the numbers move on with the time between
// them and not with the connections that others made meanwhile.
TEST(CrowdedPeer, InitialSequenceNumbersMoveWithTheClockAlone) {
  constexpr auto kPause = std::chrono::seconds(1);
  constexpr uint32_t kTicksOfThePause = 250'000;  // of 4 microseconds
  // What the machine's own time may add to the pause between two calls.
  constexpr uint32_t kSlack = kTicksOfThePause / 4;
  with_listener([&](ScriptedPeer& peer, int32_t /*listener*/) {
    const auto step_after = [&](int others) {
      Call watcher{kOtherAddress, 40000};
      EXPECT_EQ(watcher.syn(peer).size(), 1U);
      watcher.reset(peer);
      const uint32_t first = watcher.stack_iss;
      for (uint16_t port = 41000; port < 41000 + others; ++port) {
        Call other{kCrowdAddress, port};
        EXPECT_EQ(other.syn(peer).size(), 1U);
        other.reset(peer);
      }
      advance_monotonic_clock(kPause);
      EXPECT_EQ(watcher.syn(peer).size(), 1U);
      watcher.reset(peer);
      return watcher.stack_iss - first;
    };
    const uint32_t alone = step_after(0);
    const uint32_t among_many = step_after(50);
    std::cout << "steps of " << alone << " and " << among_many << "\n";
    EXPECT_GE(alone, kTicksOfThePause);
    EXPECT_LT(alone, kTicksOfThePause + kSlack);
    EXPECT_GE(among_many, kTicksOfThePause);
    EXPECT_LT(among_many, kTicksOfThePause + kSlack);
  });
}

}  // namespace
}  // namespace yrn::test
