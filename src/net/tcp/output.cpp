#include "net/tcp/output.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <vector>

#include "host/immortal.h"
#include "host/monotonic_clock.h"
#include "net/iface/stack_interface.h"
#include "net/tcp/connection.h"
#include "net/tcp/receive_budget.h"
#include "net/tcp/segment.h"
#include "net/tcp/timers.h"
#include "os/global_section.h"
#include "os/kernel/timers.h"

namespace yrn {
namespace {

// What each state sends, in the order of TcpState.
constexpr std::array<uint8_t, 11> g_aucTcpOutFlags{kRst | kAck, 0,    kSyn,        kSyn | kAck,
                                                   kAck,        kAck, kFin | kAck, kFin | kAck,
                                                   kFin | kAck, kAck, kAck};

// The next segment, as far as it is decided.
struct Plan : TcpHeader {
  uint32_t offset = 0;  // of the data in the send buffer
  uint32_t length = 0;
  bool more = false;  // the windows allow more than fits

  void limit_to(uint32_t limit) {
    if (length <= limit) return;
    length = limit;
    more = true;
    clear(kFin);
  }
};

// The connections whose data wait for room on the way to the gateway, and the one-shot timer that
// wakes them, soon after there is room again. A wake that has not run after kWakeLost is taken for
// lost (its expiry found the SOCK task's queue full), and another may start; each held connection
// also keeps its persist timer, so that none is stranded even then.
constexpr uint32_t kResumeDelayMs = 1;
constexpr auto kWakeLost = std::chrono::milliseconds(100);

struct HeldOutput {
  SockTimer wake;
  std::atomic<Deadline> wake_started{kNoDeadline};
  uint64_t last_turn = 0;       // under the global section
  std::vector<TCPCB*> in_turn;  // the SOCK task's, kept so that a wake allocates nothing
};
Immortal<HeldOutput> g_held;

IpFlow flow_of(const TCPCB& tcb) {
  const Endpoints& ends = *tcb.pstTemplate;
  return {.destination = swap32(ends.foreign_address),
          .source_port = swap16(ends.local_port),
          .destination_port = swap16(ends.foreign_port),
          .protocol = kIpProtocolTcp};
}

// Data that the tunnel could not take now are not sent at all: they stay in the send buffer, as
// if the window were closed, until TCP_ResumeHeldOutput. The connection keeps the turn that it
// took when it was first held, until it sends again.
bool tunnel_holds_data(TCPCB& tcb) {
  if (!tunnel_is_full()(TunnelTraffic::kStream, flow_of(tcb))) return false;
  tcb.waits_for_tunnel = true;
  if (tcb.tunnel_turn == 0) tcb.tunnel_turn = ++g_held->last_turn;
  return true;
}

// As far as the budget that all connections share lets the window offer it.
int32_t receive_space(TCPCB& tcb) {
  return window_within_budget(tcb, SB_Space(tcb.socket().so_stRcv));
}

int32_t largest_window(const TCPCB& tcb) { return kTcpMaxWindow << tcb.ucRcvScale; }

// Whether the way to the gateway may hold a small segment back until the last one has been
// acknowledged, as a proxy that keeps each piece it relays does. Any thread writes it.
constinit std::atomic<bool> g_relay_holds_small_segments{false};

// A sender may hold back what it has until this share of its window is open (the kernel's TCP
// does, to send in large pieces).
constexpr int64_t kShareASenderMayWaitFor = 3;

// A forced send probes a closed window with one byte, and finds an open one in no need of probes.
uint32_t usable_window(TCPCB& tcb) {
  const uint32_t window = std::min(tcb.ulSndWnd, tcb.ulSndCwnd);
  if (!tcb.cForce) return window;
  if (window == 0) return 1;
  tcb.asTimer[kPersistTimer] = 0;
  tcb.sRxtShift = 0;
  return window;
}

Plan plan_segment(TCPCB& tcb) {
  Plan plan;
  plan.flags = g_aucTcpOutFlags[static_cast<size_t>(tcb.sState)];
  if (plan.has(kRst)) return plan;

  const uint32_t window = usable_window(tcb);
  if (window == 0 && tcb.ulSndNxt != tcb.ulSndUna) {
    // The peer has closed its window on what is in flight, which must all go again when it opens.
    tcb.asTimer[kRetransmitTimer] = 0;
    tcb.ulSndNxt = tcb.ulSndUna;
  }
  plan.offset = tcb.ulSndNxt - tcb.ulSndUna;
  const uint32_t allowed = std::min(tcb.queued(), window);
  plan.length = allowed > plan.offset ? allowed - plan.offset : 0;
  plan.limit_to(tcb.usMaxSeg);
  if (plan.length > 0 && tunnel_holds_data(tcb)) {
    plan.length = 0;
    plan.more = false;
  }
  const bool probes = tcb.cForce && tcb.ulSndWnd == 0 && plan.length > 0;
  if (probes || plan.offset + plan.length < tcb.queued()) plan.clear(kFin);
  return plan;
}

// Nagle's rule and the sender's half of silly-window avoidance. Behind a relay that holds small
// segments, a short one that fills the peer's open window goes too: no more room comes before an
// acknowledgement, and one may not come while the relay holds what went before it, waiting for the
// far end to acknowledge a piece of its own, which the far end delays while it has nothing to say.
// A window that a slow reader has narrowed to less than half its widest still waits for room.
bool data_is_due(const TCPCB& tcb, const Plan& plan, bool was_idle) {
  if (plan.length == 0) return false;
  const bool empties_buffer = plan.offset + plan.length >= tcb.queued();
  const bool fills_window = plan.offset + plan.length >= tcb.ulSndWnd &&
                            2 * uint64_t{tcb.ulSndWnd} >= tcb.ulMaxSndWnd &&
                            g_relay_holds_small_segments.load(std::memory_order_relaxed);
  return plan.length == tcb.usMaxSeg || ((was_idle || tcb.has(TF_NODELAY)) && empties_buffer) ||
         fills_window || tcb.cForce || plan.length >= tcb.ulMaxSndWnd / 2 ||
         seq_before(tcb.ulSndNxt, tcb.ulSndMax);
}

// Only a gain of two segments or half the buffer is worth a segment of its own. Behind a relay
// that holds updates, the one that gets through may be the last that the sender sees until a
// delayed acknowledgement lets the relay send the next, so each gives the sender all that it may
// wait for: a third of the largest window that the connection may offer.
bool window_update_is_due(TCPCB& tcb) {
  const int32_t space = receive_space(tcb);
  if (space <= 0) return false;
  const int64_t gain = int64_t{std::min(space, largest_window(tcb))} - tcb.advertised();
  int64_t worth = 2 * tcb.usMaxSeg;
  if (g_relay_holds_small_segments.load(std::memory_order_relaxed)) {
    const int64_t ceiling = std::min(window_ceiling(tcb), largest_window(tcb));
    worth = std::max(worth, ceiling / kShareASenderMayWaitFor);
  }
  return gain >= worth || 2 * gain >= tcb.socket().so_stRcv.sb_ulHiWat;
}

bool control_is_due(const TCPCB& tcb, const Plan& plan) {
  return tcb.has(TF_ACKNOW) || plan.has(kSyn | kRst) || seq_after(tcb.ulSndUp, tcb.ulSndUna) ||
         (plan.has(kFin) && (!tcb.has(TF_SENTFIN) || tcb.ulSndNxt == tcb.ulSndUna));
}

// Scaling and timestamps are offered in a first SYN, and otherwise only to a peer that has them.
TcpOptions choose_options(const TCPCB& tcb, const Plan& plan) {
  TcpOptions options;
  options.is_signed = tcb.pszMd5Key != nullptr;
  if (tcb.has(TF_NOOPT)) return options;
  const bool offering = plan.has(kSyn) && !plan.has(kAck);
  if (plan.has(kSyn)) {
    options.mss = kTcpMss;
    if (tcb.has(TF_REQ_SCALE) && (offering || tcb.has(TF_RCVD_SCALE))) {
      options.window_shift = tcb.ucRequestRScale;
    }
  }
  if (tcb.has(TF_REQ_TSTMP) && !plan.has(kRst) && (offering || tcb.has(TF_RCVD_TSTMP))) {
    options.timestamp = TcpTimestamp{g_tcp->now, tcb.ulTsRecent};
  }
  return options;
}

void count_segment(TCPCB& tcb, const Plan& plan) {
  TCPSTAT_S& count = g_stTcpStat;
  if (plan.length == 0) {
    ++(tcb.has(TF_ACKNOW)                     ? count.ulSndAcks
       : plan.has(kSyn | kFin | kRst)         ? count.ulSndCtrl
       : seq_after(tcb.ulSndUp, tcb.ulSndUna) ? count.ulSndUrg
                                              : count.ulSndWinUp);
  } else if (tcb.cForce && plan.length == 1) {
    ++count.ulSndProbe;
  } else if (seq_before(tcb.ulSndNxt, tcb.ulSndMax)) {
    ++count.ulSndRexmitPack;
    count.ulSndRexmitByte += plan.length;
    ++tcb.ulSndRexmitPackets;
  } else {
    ++count.ulSndPack;
    count.ulSndByte += plan.length;
    ++tcb.ulSndDataPackets;
    tcb.ulSndBytes += plan.length;
  }
}

// The interface wants a segment in one piece, so this one copy is all that its data ever need.
PacketPtr copy_data(TCPCB& tcb, const Plan& plan) {
  PacketPtr packet = make_segment_packet(plan.length);
  if (!packet || plan.length == 0) return packet;
  const MBUF_S* stream = stream_of(tcb.socket().so_stSnd);
  if (!stream || MBUF_CopyDataToBuffer(*stream, plan.offset, packet->first.bytes()) != kMbufOk) {
    return nullptr;
  }
  return packet;
}

// A sliver of room is not offered, and what was offered is never taken back.
int32_t window_to_advertise(TCPCB& tcb) {
  int32_t window = receive_space(tcb);
  tcb.window_held = window < SB_Space(tcb.socket().so_stRcv) && receive_under_pressure();
  const auto quarter = static_cast<int32_t>(tcb.socket().so_stRcv.sb_ulHiWat / 4);
  if (window < quarter && window < tcb.usMaxSeg) window = 0;
  return std::max(std::min(window, largest_window(tcb)), tcb.advertised());
}

void fill_header(TCPCB& tcb, Plan& plan, int32_t window) {
  // A FIN that goes again keeps its number.
  if (plan.has(kFin) && tcb.has(TF_SENTFIN) && tcb.ulSndNxt == tcb.ulSndMax) --tcb.ulSndNxt;
  // A bare acknowledgement under a number from before a retransmission would look like an old one.
  const bool bare = plan.length == 0 && !plan.has(kSyn | kFin) && !tcb.running(kPersistTimer);
  plan.seq = bare ? tcb.ulSndMax : tcb.ulSndNxt;
  plan.ack = tcb.ulRcvNxt;
  plan.window = window >> tcb.ucRcvScale;
  if (plan.length > 0 && plan.offset + plan.length == tcb.queued()) plan.flags |= kPsh;
  if (seq_after(tcb.ulSndUp, tcb.ulSndNxt)) {
    plan.flags |= kUrg;
    plan.urgent = std::min<uint32_t>(tcb.ulSndUp - tcb.ulSndNxt, UINT16_MAX);
  } else {
    tcb.ulSndUp = tcb.ulSndUna;  // or it would come round again as the numbers wrap
  }
}

void start_retransmitting(TCPCB& tcb) {
  restart_retransmit_timer(tcb);
  stop_backing_off(tcb, kPersistTimer);
}

void use_sequence_space(TCPCB& tcb, const Plan& plan) {
  // A probe's byte is not taken for sent until it is acknowledged.
  if (tcb.cForce && tcb.running(kPersistTimer)) {
    return seq_raise(tcb.ulSndMax, tcb.ulSndNxt + plan.length);
  }
  const uint32_t start = tcb.ulSndNxt;
  tcb.ulSndNxt += plan.length + (plan.has(kSyn | kFin) ? 1 : 0);
  if (plan.has(kFin)) tcb.usFlags |= TF_SENTFIN;
  if (seq_after(tcb.ulSndNxt, tcb.ulSndMax)) {
    tcb.ulSndMax = tcb.ulSndNxt;
    if (tcb.sRtt == 0) {
      tcb.sRtt = 1;
      tcb.ulRtSeq = start;
      ++g_stTcpStat.ulSegsTimed;
    }
  }
  if (!tcb.running(kRetransmitTimer) && tcb.ulSndNxt != tcb.ulSndUna) start_retransmitting(tcb);
}

void note_sent(TCPCB& tcb, int32_t window) {
  ++g_stTcpStat.ulSndTotal;
  ++tcb.ulSndPackets;
  if (window > 0) seq_raise(tcb.ulRcvAdv, tcb.ulRcvNxt + window);
  tcb.ulLastAckSent = tcb.ulRcvNxt;
  tcb.usFlags &= ~TF_ACKNOW;
  forget_acknowledgement(tcb);
}

// False when memory is short.
bool send_planned(TCPCB& tcb, Plan& plan) {
  const TcpOptions options = choose_options(tcb, plan);
  if (plan.has(kSyn)) tcb.ulSndNxt = tcb.ulIss;
  if (options.mss) tcb.ulSndMss = *options.mss;
  plan.limit_to(std::max(static_cast<int32_t>(tcb.usMaxSeg - options.size()), 1));
  count_segment(tcb, plan);

  PacketPtr data = copy_data(tcb, plan);
  if (!data) return false;
  if (plan.length > 0) data->info.ulIpPktFlags |= kIpPktStreamData;
  const int32_t window = window_to_advertise(tcb);
  fill_header(tcb, plan, window);
  use_sequence_space(tcb, plan);
  if (!send_segment(tcb, std::move(data), plan, options)) return false;
  note_sent(tcb, window);
  if (plan.length > 0) tcb.tunnel_turn = 0;  // it has had its turn
  return true;
}

// With nothing in flight no acknowledgement will come and call output again, so a timer must.
void retry_later(TCPCB& tcb) {
  TCP_Quench(*tcb.pstInpcb);
  const bool nothing_in_flight = tcb.ulSndNxt == tcb.ulSndUna;
  if (!tcb.running(kRetransmitTimer) && nothing_in_flight) start_retransmitting(tcb);
}

// The retransmit timer runs for what is in flight, and the persist timer for data that wait with
// nothing in flight, also for data that the tunnel holds: no lost wake can strand those. Either
// would end a healthy connection if it ran on without its cause, and data that the tunnel holds
// went to no peer, so their timer keeps its first length.
void settle_timers(TCPCB& tcb) {
  if (tcb.ulSndNxt == tcb.ulSndUna) stop_backing_off(tcb, kRetransmitTimer);
  if (tcb.queued() == 0) {
    stop_backing_off(tcb, kPersistTimer);
  } else if (!tcb.running(kRetransmitTimer) &&
             (!tcb.running(kPersistTimer) || tcb.waits_for_tunnel)) {
    tcb.sRxtShift = 0;
    TCP_SetPersist(tcb);
  }
}

// False when memory is short.
bool send_what_is_due(TCPCB& tcb, bool was_idle) {
  for (bool more = true; more;) {
    Plan plan = plan_segment(tcb);
    if (!data_is_due(tcb, plan, was_idle) && !window_update_is_due(tcb) &&
        !control_is_due(tcb, plan)) {
      break;
    }
    if (!send_planned(tcb, plan)) return false;
    more = plan.more;
  }
  return true;
}

// The connections that wait go in the order in which they were first held: those that find no
// room keep their turn for the next wake, and those that send go to the back.
void resume_held_output(uintptr_t /*unused*/) {
  HeldOutput& held = *g_held;
  held.wake_started = kNoDeadline;
  const GlobalSection section;
  held.in_turn.clear();
  for_each_pcb(g_tcp->pcbs, [&held](INPCB& pcb) {
    if (TCPCB* const tcb = pcb.inp_pPpcb; tcb && tcb->waits_for_tunnel) held.in_turn.push_back(tcb);
  });
  std::ranges::sort(held.in_turn, {}, &TCPCB::tunnel_turn);
  for (TCPCB* const tcb : held.in_turn) TCPOutput(*tcb);
}

}  // namespace

void TCPOutput(TCPCB& tcb) {
  const GlobalSection section;
  if (!tcb.pstTemplate) return;
  tcb.waits_for_tunnel = false;
  const bool was_idle = tcb.ulSndMax == tcb.ulSndUna;
  // After a pause no acknowledgements are on their way to pace a full window.
  if (was_idle && tcb.sIdle >= tcb.sRxtCur) tcb.ulSndCwnd = tcb.usMaxSeg;

  if (send_what_is_due(tcb, was_idle)) {
    settle_timers(tcb);
  } else {
    retry_later(tcb);
  }
  if (!tcb.waits_for_tunnel) tcb.tunnel_turn = 0;
}

void TCP_SetRelayHoldsSmallSegments(bool holds) {
  g_relay_holds_small_segments.store(holds, std::memory_order_relaxed);
}

bool TCP_RelayHoldsSmallSegments() {
  return g_relay_holds_small_segments.load(std::memory_order_relaxed);
}

bool TCP_ResumeHeldOutput() {
  HeldOutput& held = *g_held;
  const Deadline now = MonotonicClock::now();
  // The wake that is on its way will find all that is held by the time it runs.
  if (const Deadline started = held.wake_started;
      started != kNoDeadline && now - started < kWakeLost) {
    return true;
  }
  held.wake_started = now;
  if (held.wake.start(kResumeDelayMs, kTimerOnce, resume_held_output)) return true;
  held.wake_started = kNoDeadline;
  return false;
}

}  // namespace yrn
