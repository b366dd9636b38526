// Connections that the application has closed while the server, played by the test, never lets
// the close finish: how long each may wait, how many may wait together, and what the stack does
// for new connections while the pool is tight.

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <vector>

#include "base/bytes.h"
#include "net/socket/calls.h"
#include "net/socket/errors.h"
#include "net/socket/send_room.h"
#include "net/tcp/orphans.h"
#include "net/tcp/script.h"
#include "os/global_section.h"
#include "os/memory/level.h"
#include "packet/low_memory.h"
#include "packet/mbuf.h"
#include "support/closed_uploads.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn::test {
namespace {

constexpr uint16_t kServerPort = 80;
constexpr uint32_t kServerIss = 5000;
// An orphan's patience, and the longest that a retransmission waits, 64 s, after it.
constexpr int kOrphanGivesUpTicks = kOrphanPatienceTicks + 128;
// The kernel's patience with an orphan, which this stack's must not fall short of.
constexpr int kKernelsPatienceTicks = 200;

// A connection that the stack opens, with a port of its own choosing, to a server of the test.
struct Outgoing {
  int32_t fd = 0;
  uint16_t port = 0;
  uint32_t stack_iss = 0;

  // Numbers relative to each side's SYN.
  void play(ScriptedPeer& peer, uint8_t flags, uint32_t seq, uint32_t ack, uint16_t window = 65535,
            Bytes data = {}) const {
    peer.inject(tcp_packet(kPeerAddress, kStackAddress,
                           {.flags = flags,
                            .seq = kServerIss + seq,
                            .ack = stack_iss + ack,
                            .window = window,
                            .data = std::move(data),
                            .source_port = kServerPort,
                            .destination_port = port}));
  }
  int32_t close() const { return SOCK_Close(fd); }
  // Closes with a reset, which leaves nothing behind.
  void reset() const {
    set_option(fd, kSolSocket, kSoLinger, SockLinger{1, 0});
    close();
  }
  int32_t shut_sending() const { return SOCK_Shutdown(fd, kShutSend); }
};

// Connects and completes the handshake with the window given; the result of the connect when it
// fails. A send buffer of 0 keeps the usual one.
int32_t open_outgoing(ScriptedPeer& peer, Outgoing& call, uint16_t window = 65535,
                      uint32_t send_buffer = 0) {
  call.fd = open_stream();
  if (send_buffer != 0) {
    EXPECT_EQ(set_option(call.fd, kSolSocket, kSoSndBuf, send_buffer), 0);
  }
  uint32_t on = 1;
  EXPECT_EQ(SOCK_Ioctl(call.fd, kFioNbio, &on), 0);
  peer.take_sent();
  if (const int32_t result = connect_to_peer(call.fd, kServerPort); result != kEInProgress) {
    SOCK_Close(call.fd);
    return result;
  }
  for (const Bytes& sent : peer.take_sent()) {
    const TcpFields syn = tcp_fields_of(sent);
    call.port = syn.source_port;
    call.stack_iss = syn.seq;
  }
  call.play(peer, kSyn | kAck, 0, 1, window);
  peer.take_sent();
  return 0;
}

TCPCB* connection_of(const Outgoing& call) {
  TCPCB* found = nullptr;
  for_each_pcb(g_tcp->pcbs, [&](INPCB& pcb) {
    if (pcb.inp_usLPort == swap16(call.port) && pcb.inp_usFPort == swap16(kServerPort)) {
      found = pcb.inp_pPpcb;
    }
  });
  return found;
}

size_t orphan_count() {
  size_t count = 0;
  for_each_pcb(g_tcp->pcbs, [&](INPCB& pcb) {
    if (pcb.inp_pPpcb && is_orphan(*pcb.inp_pPpcb)) ++count;
  });
  return count;
}

bool any_reset(const std::vector<Bytes>& sent) {
  for (const Bytes& packet : sent) {
    if (tcp_fields_of(packet).flags & kRst) return true;
  }
  return false;
}

// Where the stack's numbers on the connection have come to in what it sent, relative to its SYN.
uint32_t reached(const std::vector<Bytes>& sent, const Outgoing& call, uint32_t so_far) {
  for (const Bytes& packet : sent) {
    const TcpFields fields = tcp_fields_of(packet);
    if (fields.source_port != call.port || (fields.flags & kRst) != 0) continue;
    const uint32_t end = fields.seq - call.stack_iss + static_cast<uint32_t>(fields.data.size()) +
                         ((fields.flags & kFin) != 0 ? 1 : 0);
    so_far = std::max(so_far, end);
  }
  return so_far;
}

// Servers that read everything from now on, their windows open: each acknowledges all that its
// connection has sent, until every FIN is acknowledged or the stack sends a reset. Gives how far
// each server acknowledged.
struct Delivery {
  std::vector<uint32_t> acknowledged;
  bool reset = false;
};
Delivery read_all(ScriptedPeer& peer, const std::vector<Outgoing>& calls) {
  constexpr int kRounds = 50'000;
  Delivery delivery{std::vector<uint32_t>(calls.size(), 1)};
  const auto finished = [&](const Outgoing& call) {
    const TCPCB* tcb = connection_of(call);
    return !tcb || tcb->sState == TcpState::kFinWait2;
  };
  for (int round = 0; round < kRounds && !delivery.reset; ++round) {
    bool all_finished = true;
    for (size_t n = 0; n < calls.size(); ++n) {
      if (finished(calls[n])) continue;
      all_finished = false;
      calls[n].play(peer, kAck, 1, delivery.acknowledged[n]);
    }
    if (all_finished) break;
    std::vector<Bytes> sent = peer.take_sent();
    if (sent.empty()) {
      peer.tick();
      sent = peer.take_sent();
    }
    delivery.reset = any_reset(sent);
    for (size_t n = 0; n < calls.size(); ++n) {
      delivery.acknowledged[n] = reached(sent, calls[n], delivery.acknowledged[n]);
    }
  }
  return delivery;
}

// Sends it all on a socket that does not block; false when the buffer had no room for it.
bool send_whole(const Outgoing& call, View bytes) {
  while (!bytes.empty()) {
    const int32_t sent = send_bytes(call.fd, bytes);
    if (sent <= 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(sent));
  }
  return true;
}

// The ways in which a server keeps a close from finishing, once the application has let go of the
// connection (or only shut its sending side, when it still holds it).
enum class Stall { kZeroWindow, kFinUnacknowledged, kFinWait2, kLastAck, kClosing, kTimeWait };

constexpr uint32_t kUnsentBytes = 1000;

struct StalledClose {
  const char* name;
  Stall stall;
  TcpState state;
};
const StalledClose kStalls[] = {
    {"unsent data before a zero window", Stall::kZeroWindow, TcpState::kFinWait1},
    {"a FIN never acknowledged", Stall::kFinUnacknowledged, TcpState::kFinWait1},
    {"the peer's FIN never sent", Stall::kFinWait2, TcpState::kFinWait2},
    {"the last FIN never acknowledged", Stall::kLastAck, TcpState::kLastAck},
    {"a FIN that crossed the peer's, never acknowledged", Stall::kClosing, TcpState::kClosing},
    {"a close that finished", Stall::kTimeWait, TcpState::kTimeWait},
};

// Opens a connection and leaves it stalled so; false when the connect failed, with its result.
int32_t open_stalled(ScriptedPeer& peer, Outgoing& call, Stall stall, bool held) {
  const bool zero_window = stall == Stall::kZeroWindow;
  if (const int32_t result = open_outgoing(peer, call, zero_window ? 0 : 65535)) return result;
  if (zero_window) {
    EXPECT_EQ(send_bytes(call.fd, Bytes(kUnsentBytes, 'z')), int32_t{kUnsentBytes});
  }
  if (stall == Stall::kLastAck) call.play(peer, kFin | kAck, 1, 1);
  if (held) {
    EXPECT_EQ(call.shut_sending(), 0);
  } else {
    EXPECT_EQ(call.close(), 0);
  }
  if (stall == Stall::kFinWait2) call.play(peer, kAck, 1, 2);
  if (stall == Stall::kClosing) call.play(peer, kFin | kAck, 1, 1);
  if (stall == Stall::kTimeWait) call.play(peer, kFin | kAck, 1, 2);
  peer.take_sent();
  return 0;
}

// Ticks until the connection is gone or the ticks are over, answering each zero-window probe with
// the window still shut and every other segment with an acknowledgement of nothing new, so that
// the connection never falls silent. Gives the ticks taken and whether a reset was sent.
struct Outcome {
  int ticks = 0;
  bool reset = false;
};
Outcome tick_while_answered(ScriptedPeer& peer, const Outgoing& call, bool zero_window,
                            uint32_t peer_seq, int ticks) {
  Outcome outcome;
  while (connection_of(call) && outcome.ticks < ticks) {
    peer.tick();
    ++outcome.ticks;
    const std::vector<Bytes> sent = peer.take_sent();
    outcome.reset = outcome.reset || any_reset(sent);
    if (!sent.empty() && connection_of(call) && !outcome.reset) {
      call.play(peer, kAck, peer_seq, 1, zero_window ? 0 : 65535);
    }
  }
  return outcome;
}

TEST(Orphans, GiveUpTheirTriesWhereAHeldConnectionGoesOnWaiting) {
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    for (const StalledClose& stall : kStalls) {
      if (stall.stall == Stall::kFinWait2 || stall.stall == Stall::kTimeWait) continue;
      SCOPED_TRACE(stall.name);
      const bool zero_window = stall.stall == Stall::kZeroWindow;
      // After the peer's FIN, where it sent one.
      const bool peer_closed = stall.stall == Stall::kLastAck || stall.stall == Stall::kClosing;
      const uint32_t peer_seq = peer_closed ? 2 : 1;
      for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "closed");
        Outgoing call;
        ASSERT_EQ(open_stalled(peer, call, stall.stall, held), 0);
        ASSERT_NE(connection_of(call), nullptr);
        EXPECT_EQ(connection_of(call)->sState, stall.state);
        const Outcome outcome =
            tick_while_answered(peer, call, zero_window, peer_seq, kOrphanGivesUpTicks);
        if (held) {
          EXPECT_NE(connection_of(call), nullptr) << "a held connection keeps today's patience";
          call.reset();
        } else {
          EXPECT_EQ(connection_of(call), nullptr);
          EXPECT_TRUE(outcome.reset) << "the peer hears that nothing more will come";
          std::cout << stall.name << ": the orphan gave up after " << outcome.ticks / 2.0 << " s\n";
        }
        peer.take_sent();
      }
    }
  });
}

// Uploads that their programs close at once, to servers that read them only a little later: while
// the pool is not tight, no orphan loses anything of what it holds, and each delivers it all.
TEST(Orphans, KeepAllTheyHoldWhileThePoolIsNotTightAndDeliverIt) {
  constexpr int kServersPauseTicks = 6;
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    for (const ClosedUploads& uploads : kClosedUploads) {
      SCOPED_TRACE(uploads.name);
      const uint32_t free_before = VOS_MemAvailable();
      std::vector<Outgoing> calls(uploads.count);
      for (Outgoing& call : calls) {
        ASSERT_EQ(open_outgoing(peer, call, 0, uploads.send_buffer), 0);
        ASSERT_TRUE(send_whole(call, Bytes(uploads.bytes, 'u')));
        ASSERT_EQ(call.close(), 0);
      }
      EXPECT_FALSE(any_reset(peer.take_sent()));
      EXPECT_EQ(orphan_count(), uploads.count);
      EXPECT_FALSE(is_memory_tight());
      std::cout << uploads.name << ": the pool " << (free_before - VOS_MemAvailable()) / 1024
                << " KB lower\n";
      peer.tick(kServersPauseTicks);
      const Delivery delivery = read_all(peer, calls);
      EXPECT_FALSE(delivery.reset);
      EXPECT_THAT(delivery.acknowledged, testing::Each(uploads.bytes + 2)) << "every byte and FIN";
      peer.tick(kOrphanFinWait2Ticks + 1);
      peer.take_sent();
      EXPECT_EQ(orphan_count(), 0U);
    }
  });
}

// What all streams hold unsent, and how many hold any, read as the stack reads them.
uint64_t unsent_now() {
  const GlobalSection section;
  return unsent_bytes();
}
uint32_t holders_now() {
  const GlobalSection section;
  return unsent_holders();
}

// Sends on a socket that does not block until it takes no more: the bytes taken.
uint32_t send_what_fits(const Outgoing& call, View bytes) {
  uint32_t taken = 0;
  for (int32_t sent = 0; taken < bytes.size() && sent >= 0;) {
    sent = send_bytes(call.fd, bytes.subspan(taken));
    if (sent > 0) {
      taken += static_cast<uint32_t>(sent);
    } else {
      EXPECT_EQ(sent, kEWouldBlock);
    }
  }
  return taken;
}

// Forty uploads of 200 KB with buffers of 256 KB, each closed at once, to servers that read only a
// little later: together more than the pool keeps room for. A send takes what fits in that room and
// answers kEWouldBlock for the rest, though its own buffer has room; each socket may always hold a
// little; and no orphan loses what it took while the pool is not tight: each delivers it all.
TEST(Orphans, UploadsBeyondTheRoomForUnsentDataAreTakenInPartAndNoneIsReset) {
  constexpr size_t kUploads = 40;
  constexpr uint32_t kUpload = 200 * 1024;
  constexpr uint32_t kSendBuffer = 256 * 1024;
  constexpr int kServersPauseTicks = 6;
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    std::vector<Outgoing> calls(kUploads);
    std::vector<uint32_t> taken;
    for (Outgoing& call : calls) {
      ASSERT_EQ(open_outgoing(peer, call, 0, kSendBuffer), 0);
      taken.push_back(send_what_fits(call, Bytes(kUpload, 'u')));
      ASSERT_EQ(call.close(), 0);
      ASSERT_FALSE(is_memory_tight()) << "after " << taken.size();
    }
    EXPECT_FALSE(any_reset(peer.take_sent()));
    EXPECT_EQ(orphan_count(), kUploads);
    uint64_t total = 0;
    for (const uint32_t each : taken) total += each;
    EXPECT_LE(total, share_of_pool(kUnsentPoolPercent) + kUploads * kLeanSendBytes);
    EXPECT_LT(taken.back(), kUpload) << "the last found the room taken";
    EXPECT_THAT(taken, testing::Each(testing::Ge(uint32_t{kLeanSendBytes})));
    std::cout << "taken: the first " << taken.front() << " bytes, the last " << taken.back()
              << ", all " << total << "\n";

    peer.tick(kServersPauseTicks);
    const Delivery delivery = read_all(peer, calls);
    EXPECT_FALSE(delivery.reset);
    for (size_t n = 0; n < kUploads; ++n) {
      EXPECT_EQ(delivery.acknowledged[n], taken[n] + 2)
          << "every byte taken, and the FIN, of " << n;
    }
    peer.tick(kOrphanFinWait2Ticks + 1);
    peer.take_sent();
    EXPECT_EQ(orphan_count(), 0U);
  });
}

// Uploads closed at once fill the room for unsent data, and two held connections then send: one
// that already holds about its share, and one that holds only the little that each may always
// hold, unacknowledged, and watches for room. When a server acknowledges some of an orphan's data,
// the watcher is told at once, though nothing of its own moved, and what came free goes to it
// rather than to the one that holds its share.
TEST(UnsentRoom, ASenderThatFoundItTakenIsToldAsSoonAsAnotherConnectionFreesSomeAndGetsItFirst) {
  constexpr uint32_t kUpload = 160 * 1024;
  constexpr uint32_t kSendBuffer = 256 * 1024;
  constexpr uint32_t kAcknowledged = 100 * 1024;
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    const Bytes upload(kUpload, 'u');
    Outgoing large;
    ASSERT_EQ(open_outgoing(peer, large, 0, kSendBuffer), 0);
    ASSERT_EQ(send_what_fits(large, upload), kUpload);
    std::vector<Outgoing> closed;
    for (uint32_t taken = kUpload; taken == kUpload;) {
      Outgoing& call = closed.emplace_back();
      ASSERT_EQ(open_outgoing(peer, call, 0, kSendBuffer), 0);
      taken = send_what_fits(call, upload);
      ASSERT_EQ(call.close(), 0);
    }
    Outgoing small;
    ASSERT_EQ(open_outgoing(peer, small, 0), 0);
    EXPECT_EQ(send_what_fits(small, upload), uint32_t{kLeanSendBytes}) << "the room is taken";
    EXPECT_EQ(send_what_fits(large, upload), 0U);
    EXPECT_EQ(SOCK_Watch(small.fd, kWritable), 0);
    EXPECT_EQ(SOCK_Watch(large.fd, kWritable), 0);
    peer.take_sent();

    const Outgoing& first = closed.front();
    for (uint32_t acknowledged = 1; acknowledged < 1 + kAcknowledged;) {
      first.play(peer, kAck, 1, acknowledged);
      acknowledged = reached(peer.take_sent(), first, acknowledged);
    }
    EXPECT_TRUE(SOCK_TakeReady().contains(small.fd)) << "told of room that another freed";
    EXPECT_EQ(send_what_fits(large, upload), 0U) << "it holds more than its share already";
    EXPECT_GE(send_what_fits(small, upload), kAcknowledged / 2);
    EXPECT_FALSE(any_reset(peer.take_sent()));

    small.reset();
    large.reset();
    for (const Outgoing& call : closed) call.play(peer, kRst, 1, 0);
    peer.take_sent();
    EXPECT_EQ(unsent_now(), 0U);
    EXPECT_EQ(holders_now(), 0U);
  });
}

// A shut window whose every probe the server answers, and a path that goes silent both ways: an
// orphan waits through either for as long as the kernel would, and then delivers all; it gives up
// only past its patience.
TEST(Orphans, WaitThroughAShutWindowOrASilentPathAsLongAsTheKernelWouldAndThenDeliverAll) {
  struct Wait {
    const char* name;
    bool shut;  // else silent
    int ticks;
    bool ends;
  };
  const Wait kWaits[] = {
      {"a window shut for 60 s", true, 120, true},
      {"a window shut for 100 s", true, kKernelsPatienceTicks, true},
      {"a path silent for 40 s", false, 80, true},
      {"a path silent for 100 s", false, kKernelsPatienceTicks, true},
      {"a window shut for good", true, kOrphanGivesUpTicks + 1, false},
      {"a path silent for good", false, kOrphanGivesUpTicks + 1, false},
  };
  constexpr uint32_t kUpload = 20'000;
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    for (const Wait& wait : kWaits) {
      SCOPED_TRACE(wait.name);
      std::vector<Outgoing> calls(1);
      Outgoing& call = calls.front();
      ASSERT_EQ(open_outgoing(peer, call, wait.shut ? 0 : 65535), 0);
      ASSERT_TRUE(send_whole(call, Bytes(kUpload, 'w')));
      ASSERT_EQ(call.close(), 0);
      int ticks = 0;
      bool reset = false;
      for (; ticks < wait.ticks && connection_of(call); ++ticks) {
        peer.tick();
        const std::vector<Bytes> sent = peer.take_sent();
        reset = reset || any_reset(sent);
        if (wait.shut && !sent.empty() && connection_of(call)) call.play(peer, kAck, 1, 1, 0);
      }
      if (!wait.ends) {
        EXPECT_EQ(connection_of(call), nullptr);
        EXPECT_TRUE(reset) << "the server hears that nothing more will come";
        EXPECT_GE(ticks, kKernelsPatienceTicks);
        std::cout << wait.name << ": the orphan gave up after " << ticks / 2.0 << " s\n";
        continue;
      }
      ASSERT_NE(connection_of(call), nullptr) << "gave up after " << ticks / 2.0 << " s";
      EXPECT_FALSE(reset);
      const Delivery delivery = read_all(peer, calls);
      EXPECT_FALSE(delivery.reset);
      EXPECT_EQ(delivery.acknowledged.front(), kUpload + 2);
      peer.tick(kOrphanFinWait2Ticks + 1);
      peer.take_sent();
    }
  });
}

// The server acknowledges the FIN and keeps the connection alive with acknowledgements, but never
// sends its own FIN: once closed, the connection waits its bound and no more, also where the
// program shut its side first and closed only once in kFinWait2.
TEST(Orphans, InFinWait2WaitForThePeersFinNoLongerThanTheirBound) {
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    for (const bool shut_first : {false, true}) {
      SCOPED_TRACE(shut_first ? "shut, then closed in FIN_WAIT_2" : "closed");
      Outgoing call;
      ASSERT_EQ(open_stalled(peer, call, Stall::kFinWait2, shut_first), 0);
      ASSERT_EQ(connection_of(call)->sState, TcpState::kFinWait2);
      if (shut_first) {
        EXPECT_EQ(tick_while_answered(peer, call, false, 1, kOrphanFinWait2Ticks * 2).ticks,
                  kOrphanFinWait2Ticks * 2)
            << "held, it waits";
        call.close();
      }
      int ticks = 0;
      for (; connection_of(call) && ticks <= kOrphanFinWait2Ticks; ++ticks) {
        if (ticks % 10 == 0) call.play(peer, kAck, 1, 2);
        peer.tick();
      }
      EXPECT_EQ(connection_of(call), nullptr) << "still there after " << ticks / 2.0 << " s";
      peer.take_sent();
    }
  });
}

// An application that closes connection after connection first, each to a server that stalls the
// close in one of the ways above, more than there are local ports.
TEST(Orphans, ThousandsInMixedStatesStayUnderTheCapAndGiveBackEveryBlockAndPort) {
  constexpr int kConnections = 6000;
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    const uint32_t blocks_before = pool_blocks_in_use();
    size_t most = 0;
    uint32_t most_blocks = 0;
    std::vector<size_t> in_state(std::size(kStalls));
    for (int n = 0; n < kConnections; ++n) {
      const StalledClose& stall = kStalls[n % std::size(kStalls)];
      Outgoing call;
      ASSERT_EQ(open_stalled(peer, call, stall.stall, false), 0) << "connection " << n;
      most = std::max(most, orphan_count());
      most_blocks = std::max(most_blocks, pool_blocks_in_use() - blocks_before);
    }
    for_each_pcb(g_tcp->pcbs, [&](INPCB& pcb) {
      for (size_t kind = 0; kind < std::size(kStalls); ++kind) {
        if (pcb.inp_pPpcb && pcb.inp_pPpcb->sState == kStalls[kind].state) ++in_state[kind];
      }
    });
    EXPECT_EQ(most, kOrphanCap);
    // Those that have delivered all give way first, but for the newest, which is spared.
    size_t delivered_all = 0;
    for (size_t kind = 0; kind < std::size(kStalls); ++kind) {
      const TcpState state = kStalls[kind].state;
      if (state == TcpState::kFinWait2 || state == TcpState::kTimeWait) {
        delivered_all += in_state[kind];
      } else {
        EXPECT_GT(in_state[kind], 0U) << kStalls[kind].name << " is among the kept";
      }
    }
    EXPECT_LE(delivered_all, 1U);
    std::cout << "at most " << most << " orphans, holding " << most_blocks << " blocks\n";

    peer.tick(kOrphanGivesUpTicks);
    peer.take_sent();
    EXPECT_EQ(orphan_count(), 0U);
    EXPECT_EQ(pool_blocks_in_use(), blocks_before);
  });
}

// To a server whose window is shut, as an application does that sends until the send would block.
int32_t close_with_a_full_buffer(ScriptedPeer& peer, Outgoing& call) {
  if (const int32_t result = open_outgoing(peer, call, 0)) return result;
  const Bytes chunk(16384, 'u');
  while (send_bytes(call.fd, chunk) > 0) {
  }
  return call.close();
}

// A server that reads nothing leaves each connection with a full send buffer: together they take
// only the room for unsent data, each at least a little, and every orphan keeps what it took;
// meanwhile the pool never grows tight. They give up only past their patience.
TEST(Orphans, HoldingUnsentDataKeepWithinTheRoomForItAndNoneIsReset) {
  constexpr int kConnections = 100;
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    const uint32_t free_before = VOS_MemAvailable();
    uint32_t least_free = free_before;
    std::vector<Outgoing> calls(kConnections);
    for (Outgoing& call : calls) {
      ASSERT_EQ(close_with_a_full_buffer(peer, call), 0);
      EXPECT_FALSE(any_reset(peer.take_sent())) << "after " << &call - calls.data() + 1;
      least_free = std::min(least_free, VOS_MemAvailable());
      ASSERT_FALSE(is_memory_tight()) << "after " << &call - calls.data() + 1;
    }
    EXPECT_EQ(orphan_count(), size_t{kConnections});
    EXPECT_LE(unsent_now(), share_of_pool(kUnsentPoolPercent) + kConnections * kLeanSendBytes);
    EXPECT_GE(connection_of(calls.back())->socket().so_stSnd.sb_ulCc, uint32_t{kLeanSendBytes});
    // A send buffer's packets hold more of the pool than the bytes in them.
    EXPECT_LT(free_before - least_free, share_of_pool(kUnsentPoolPercent) * 3 / 2);
    std::cout << unsent_now() << " bytes unsent, the pool " << (free_before - least_free) / 1024
              << " KB lower at most\n";
    peer.tick(kOrphanGivesUpTicks);
    peer.take_sent();
    EXPECT_EQ(orphan_count(), 0U);
  });
}

// Fills the pool until it is short for new connections, and somewhat past, so that letting a few
// small orphans go does not make room.
constexpr int kBallastPastShort = 64;
void fill_until_short(PacketList& ballast, int past) {
  while (!is_memory_short_for_new_connections()) {
    ballast.push_back(MBUF_Create(0, 0, MbufType::kData, kMemVsock));
  }
  for (int n = 0; n < past; ++n) ballast.push_back(MBUF_Create(0, 0, MbufType::kData, kMemVsock));
}

void fill_until_tight(PacketList& ballast) {
  while (!is_memory_tight()) ballast.push_back(MBUF_Create(0, 0, MbufType::kData, kMemVsock));
}

// While the pool is tight, an orphan that loses nothing by it gives way first; then the one that
// has waited longest for an acknowledgement; and one whose server is still taking data goes last,
// though its program let it go first.
TEST(Orphans, WhileThePoolIsTightThoseThatDeliveredAllGoFirstThenThoseThatWaitedLongest) {
  constexpr uint16_t kSegmentWindow = 1360;
  const Bytes upload(60 * 1024, 'o');
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    Outgoing taking;
    ASSERT_EQ(open_outgoing(peer, taking, kSegmentWindow), 0);
    ASSERT_TRUE(send_whole(taking, upload));
    ASSERT_EQ(taking.close(), 0);
    uint32_t taken = reached(peer.take_sent(), taking, 1);
    // Its server takes another segment each tick; the others' probes go unanswered.
    const auto tick = [&](int ticks) {
      for (int n = 0; n < ticks; ++n) {
        if (connection_of(taking)) taking.play(peer, kAck, 1, taken, kSegmentWindow);
        peer.tick();
        taken = reached(peer.take_sent(), taking, taken);
      }
    };
    const auto open_shut = [&](Outgoing& call) {
      ASSERT_EQ(open_outgoing(peer, call, 0), 0);
      ASSERT_TRUE(send_whole(call, upload));
      ASSERT_EQ(call.close(), 0);
    };
    tick(2);
    Outgoing shut_longest;
    open_shut(shut_longest);
    tick(2);
    Outgoing shut_later;
    open_shut(shut_later);
    tick(2);
    Outgoing done;
    ASSERT_EQ(open_stalled(peer, done, Stall::kTimeWait, false), 0);
    ASSERT_GT(taken, 1U + 2 * kSegmentWindow) << "its server took data";

    const std::vector<const Outgoing*> order{&done, &shut_longest, &shut_later, &taking};
    const char* const names[] = {"done", "shut longest", "shut later", "taking data"};
    // Each turn the pool is made tight by a little, after the tick, whose own segments and probes
    // would press it by more. How far the ballast's last block takes it below the mark varies with
    // where that block falls, past what the smallest orphan frees: so a turn may let one or two go,
    // and those gone are always the first of the order.
    PacketList ballast;
    size_t gone = 0;
    for (size_t turn = 0; turn < order.size() && gone < order.size(); ++turn) {
      SCOPED_TRACE(turn);
      ballast.clear();
      tick(1);
      fill_until_tight(ballast);
      let_orphans_go();
      const size_t before = gone;
      while (gone < order.size() && connection_of(*order[gone]) == nullptr) ++gone;
      EXPECT_GT(gone, before) << "one goes each turn";
      for (size_t later = gone; later < order.size(); ++later) {
        EXPECT_NE(connection_of(*order[later]), nullptr) << names[later] << " waits its turn";
      }
    }
    EXPECT_EQ(gone, order.size());
    peer.take_sent();
  });
}

// While the pool is tight a new connection is refused, after the orphans have been let go to make
// room, and works again as soon as there is room.
TEST(Orphans, GoFirstWhileThePoolIsTightAndThenANewConnectIsRefusedUntilThereIsRoom) {
  constexpr int kOrphans = 8;
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    Outgoing held;
    ASSERT_EQ(open_outgoing(peer, held), 0);
    for (int n = 0; n < kOrphans; ++n) {
      Outgoing orphan;
      ASSERT_EQ(open_stalled(peer, orphan, Stall::kFinWait2, false), 0);
    }
    ASSERT_EQ(orphan_count(), size_t{kOrphans});
    {
      PacketList ballast;
      fill_until_short(ballast, kBallastPastShort);
      Outgoing refused;
      EXPECT_EQ(open_outgoing(peer, refused), kENoBufs);
      EXPECT_EQ(orphan_count(), 0U) << "they went first";
      EXPECT_THAT(peer.take_sent(), testing::Not(testing::IsEmpty())) << "their peers were told";

      // What the held connection needs still passes.
      EXPECT_EQ(send_bytes(held.fd, Bytes(100, 'h')), 100);
      ASSERT_EQ(peer.take_sent().size(), 1U);
      held.play(peer, kAck | kPsh, 1, 101, 65535, Bytes{'r'});
      EXPECT_EQ(receive_result(held.fd), 1);
    }
    Outgoing again;
    EXPECT_EQ(open_outgoing(peer, again), 0);
    EXPECT_EQ(connection_of(again)->sState, TcpState::kEstablished);
    held.reset();
    again.reset();
    peer.take_sent();
  });
}

// Established traffic may hold most of the pool: a new connection is refused only once what is left
// is short, not while the pool is merely tight.
TEST(Orphans, ANewConnectIsRefusedOnlyOnceThePoolIsShortNotWhileItIsTight) {
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    PacketList ballast;
    while (!is_memory_tight()) ballast.push_back(MBUF_Create(0, 0, MbufType::kData, kMemVsock));
    ASSERT_FALSE(is_memory_short_for_new_connections());
    Outgoing call;
    EXPECT_EQ(open_outgoing(peer, call), 0);
    EXPECT_EQ(connection_of(call)->sState, TcpState::kEstablished);
    call.reset();
    peer.take_sent();
  });
}

// Where orphans hold enough, letting them go is all that a new connection needs.
TEST(Orphans, ThatHoldEnoughMakeRoomForANewConnectWhileThePoolIsTight) {
  constexpr int kOrphans = 12;
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    for (int n = 0; n < kOrphans; ++n) {
      Outgoing orphan;
      ASSERT_EQ(close_with_a_full_buffer(peer, orphan), 0);
    }
    const size_t kept = orphan_count();
    {
      PacketList ballast;
      fill_until_short(ballast, 0);
      Outgoing call;
      EXPECT_EQ(open_outgoing(peer, call), 0);
      EXPECT_LT(orphan_count(), kept) << "they made room";
      call.reset();
    }
    peer.tick(kOrphanGivesUpTicks);
    peer.take_sent();
  });
}

}  // namespace
}  // namespace yrn::test
