#include "net/tcp/timers.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "net/socket/async.h"
#include "net/tcp/debug.h"
#include "net/tcp/orphans.h"
#include "net/tcp/output.h"
#include "net/tcp/receive_budget.h"
#include "net/tcp/segment.h"
#include "net/tcp/tcp.h"
#include "os/global_section.h"

namespace yrn {
namespace {

constexpr int32_t kTicksPerSecond = 2;
constexpr int32_t kMaxRetransmitTicks = 128;
constexpr int32_t kMinPersistTicks = 10;
constexpr int32_t kMaxPersistTicks = 120;
constexpr int16_t kTimeWaitTicks = 120;

// By the number of expiries in a row.
constexpr std::array<int16_t, 13> g_asTcpBackoff{1, 2, 4, 8, 16, 32, 64, 64, 64, 64, 64, 64, 64};
constexpr int16_t kMaxShift = g_asTcpBackoff.size() - 1;
constexpr int32_t kTotalBackoff = std::accumulate(g_asTcpBackoff.begin(), g_asTcpBackoff.end(), 0);
// After more expiries than this the round-trip estimate is no longer believed.
constexpr int16_t kTrustedShift = 3;

// The round trip plus four times its deviation.
int32_t base_timeout(const TCPCB& tcb) { return (tcb.sSrtt >> 3) + tcb.sRttVar; }

void set_retransmit_timeout(TCPCB& tcb) {
  tcb.sRxtCur = std::clamp<int32_t>(base_timeout(tcb) * g_asTcpBackoff[tcb.sRxtShift], tcb.usRttMin,
                                    kMaxRetransmitTicks);
}

void TCP_CancelTimers(TCPCB& tcb) { tcb.asTimer = {}; }

bool has_own_keep_alive(const SOCKET_S& socket) {
  return socket.has_option(kSoSetKeepAlive) && socket.so_usKaInterval != 0 &&
         socket.so_usKaCount != 0;
}

// A socket's own interval serves both before the first probe and between probes.
void start_keep_alive_timer(TCPCB& tcb, int16_t usual_ticks) {
  const SOCKET_S& socket = tcb.socket();
  tcb.asTimer[kKeepAliveTimer] =
      has_own_keep_alive(socket) ? socket.so_usKaInterval * kTicksPerSecond : usual_ticks;
  ++tcb.ulKeepAliveTrig;
}

TCPCB* time_out(TCPCB& tcb, uint32_t& counter) {
  ++counter;
  TCP_Drop(tcb, kETimedOut);
  return nullptr;
}

// An orphan also gives up once it has waited its patience for an acknowledgement.
bool orphan_gives_up(const TCPCB& tcb) { return is_orphan(tcb) && has_outwaited_its_patience(tcb); }

TCPCB* on_retransmit_timer(TCPCB& tcb) {
  ++tcb.ulRetransTimeo;
  if (tcb.sRxtShift >= kMaxShift || orphan_gives_up(tcb)) {
    SB_Flush(tcb.socket().so_stSnd);
    return time_out(tcb, g_stTcpStat.ulTimeoutDrop);
  }
  ++g_stTcpStat.ulRexmtTimeo;
  ++tcb.sRxtShift;
  set_retransmit_timeout(tcb);
  restart_retransmit_timer(tcb);
  if (tcb.sRxtShift > kTrustedShift) {
    tcb.sRttVar = base_timeout(tcb);
    tcb.sSrtt = 0;
  }
  tcb.ulSndNxt = tcb.ulSndUna;
  tcb.sRtt = 0;  // an acknowledgement would not say which of the copies it is for
  tcb.sDupAcks = 0;
  note_congestion(tcb);
  TCPOutput(tcb);
  return &tcb;
}

TCPCB* on_persist_timer(TCPCB& tcb) {
  ++g_stTcpStat.ulPersistExpiry;
  ++tcb.ulPersistTimeo;
  const int32_t patience =
      std::min<int32_t>(g_tcp->settings.max_persist_idle, base_timeout(tcb) * kTotalBackoff);
  // A peer that answers every probe keeps a held connection waiting, but an orphan only so long.
  const bool given_up =
      (tcb.sRxtShift == kMaxShift && tcb.sIdle >= patience) || orphan_gives_up(tcb);
  if (given_up) return time_out(tcb, g_stTcpStat.ulPersistDrop);
  TCP_SetPersist(tcb);
  tcb.cForce = true;
  TCPOutput(tcb);
  tcb.cForce = false;
  return &tcb;
}

TCPCB* probe_or_give_up(TCPCB& tcb) {
  SOCKET_S& socket = tcb.socket();
  const TcpSettings& settings = g_tcp->settings;
  const int64_t patience = has_own_keep_alive(socket) ? int64_t{socket.so_usKaInterval} *
                                                            kTicksPerSecond * socket.so_usKaCount
                                                      : settings.keep_idle + settings.max_idle;
  ++tcb.ulKeepAliveTimeo;
  ++g_stTcpStat.ulKeepAliveExpiry;
  if (tcb.sIdle >= patience) {
    ++g_stTcpStat.ulKeepAliveDrops;
    if (has_own_keep_alive(socket)) AsynWakeUp(socket, ASYN_KEEPALIVE);
    return time_out(tcb, g_stTcpStat.ulKeepDrops);
  }
  // A number just outside its window makes the peer answer.
  TCPRespond(&tcb, *tcb.pstTemplate, tcb.ulRcvNxt, tcb.ulSndUna - 1, kAck);
  ++g_stTcpStat.ulKeepProbe;
  start_keep_alive_timer(tcb, settings.keep_interval);
  return &tcb;
}

TCPCB* on_keep_alive_timer(TCPCB& tcb) {
  ++g_stTcpStat.ulKeepTimeo;
  if (tcb.sState < TcpState::kEstablished) {
    ++tcb.ulConEstabTimeo;
  } else if (tcb.sState <= TcpState::kCloseWait && tcb.socket().has_option(kSoKeepAlive)) {
    return probe_or_give_up(tcb);
  }
  return time_out(tcb, g_stTcpStat.ulKeepDrops);
}

TCPCB* on_2msl_timer(TCPCB& tcb) {
  if (tcb.sState == TcpState::kTimeWait) {
    ++tcb.ulTimeWaitTimeo;
  } else if (!is_orphan(tcb) && tcb.sIdle <= g_tcp->settings.max_idle) {
    tcb.asTimer[k2MslTimer] = g_tcp->settings.keep_interval;
    ++tcb.ulFinWait2Trig;
    return &tcb;
  }
  TCP_Close(tcb);
  return nullptr;
}

// In the order of TcpTimer.
constexpr std::array kExpiries{on_retransmit_timer, on_persist_timer, on_keep_alive_timer,
                               on_2msl_timer};

template <typename Count>
void count_tick(Count& ticks) {
  if (ticks < std::numeric_limits<Count>::max()) ++ticks;
}

void tick(INPCB& pcb) {
  SOCKET_S& socket = *pcb.inp_pstSocket;
  if (socket.in_state(SS_ASYNWAKEUP)) {
    socket.so_ulState &= ~SS_ASYNWAKEUP;
    AsynWakeUp(socket, ASYN_PEERCLOSE);
  }
  TCPCB& tcb = *pcb.inp_pPpcb;
  for (size_t timer = 0; timer < kTimerCount; ++timer) {
    if (tcb.asTimer[timer] != 0 && --tcb.asTimer[timer] == 0 && !TCP_Timers(tcb, timer)) return;
  }
  count_tick(tcb.sIdle);
  if (tcb.sRtt != 0) count_tick(tcb.sRtt);
}

}  // namespace

void TCP_FastTimo() {
  const GlobalSection section;
  const UTL_DLL_NODE_S& anchor = g_tcp->acks_owed.anchor;
  for (UTL_DLL_NODE_S* node = anchor.next; node != &anchor;) {
    auto& tcb = static_cast<TCPCB&>(*std::exchange(node, node->next));
    tcb.usFlags |= TF_ACKNOW;
    ++tcb.ulAckHoldTimeo;
    ++g_stTcpStat.ulDelAck;
    TCPOutput(tcb);
  }
}

void TCP_SlowTimo() {
  const GlobalSection section;
  for_each_pcb(g_tcp->pcbs, tick);
  let_orphans_go();  // the pool may have grown tight with no new orphan to notice it
  reopen_held_windows();
  ++g_tcp->now;
}

TCPCB* TCP_Timers(TCPCB& tcb, size_t timer) {
  return timer < kExpiries.size() ? kExpiries[timer](tcb) : &tcb;
}

void restart_retransmit_timer(TCPCB& tcb) {
  tcb.asTimer[kRetransmitTimer] = tcb.sRxtCur;
  ++tcb.ulRetransTrig;
}

void TCP_SetPersist(TCPCB& tcb) {
  const int32_t base = ((tcb.sSrtt >> 2) + tcb.sRttVar) >> 1;
  tcb.asTimer[kPersistTimer] =
      std::clamp(base * g_asTcpBackoff[tcb.sRxtShift], kMinPersistTicks, kMaxPersistTicks);
  ++tcb.ulPersistTrig;
  if (tcb.sRxtShift < kMaxShift) ++tcb.sRxtShift;
}

void stop_backing_off(TCPCB& tcb, TcpTimer timer) {
  if (std::exchange(tcb.asTimer[timer], 0) != 0) tcb.sRxtShift = 0;
}

void restart_keep_alive_timer(TCPCB& tcb) {
  start_keep_alive_timer(tcb, g_tcp->settings.keep_idle);
}

void start_fin_wait_timer(TCPCB& tcb) {
  const int16_t max_idle = g_tcp->settings.max_idle;
  tcb.asTimer[k2MslTimer] = is_orphan(tcb) ? std::min(max_idle, kOrphanFinWait2Ticks) : max_idle;
  ++tcb.ulFinWait2Trig;
}

void enter_time_wait(TCPCB& tcb) {
  change_state(tcb, TcpState::kTimeWait);
  TCP_CancelTimers(tcb);
  tcb.asTimer[k2MslTimer] = kTimeWaitTicks;
  ++tcb.ulTimeWaitTrig;
  SO_IsDisconnected(tcb.socket());
  adopt_orphan(tcb);
}

// Gains of 1/8 and 1/4, which the scales of the two fields turn into plain additions.
void TCP_XmitTimer(TCPCB& tcb, int16_t ticks) {
  const auto bounded = [](int32_t value) { return std::clamp<int32_t>(value, 1, INT16_MAX); };
  ++g_stTcpStat.ulRttUpdated;
  if (tcb.sSrtt != 0) {
    const int32_t error = ticks - 1 - (tcb.sSrtt >> 3);
    tcb.sSrtt = bounded(tcb.sSrtt + error);
    tcb.sRttVar = bounded(tcb.sRttVar + std::abs(error) - (tcb.sRttVar >> 2));
  } else {
    tcb.sSrtt = bounded(ticks * 8);
    tcb.sRttVar = bounded(ticks * 2);
  }
  tcb.sRtt = 0;
  tcb.sRxtShift = 0;
  set_retransmit_timeout(tcb);
  tcb.sSoftError = 0;
}

}  // namespace yrn
