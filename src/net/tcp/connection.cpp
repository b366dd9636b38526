/*
 * Creates, starts and ends TCP connections, and keeps the small pieces of state that go with that:
 * initial sequence numbers, congestion limits and the list of owed acknowledgements. A control
 * block is made by TCP_NewTcpcb, numbered by begin_handshake once both ends are known, and freed
 * by TCP_Close, to which TCP_Drop also leads.
 */
#include "net/tcp/connection.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "base/format.h"
#include "base/md5.h"
#include "host/monotonic_clock.h"
#include "net/ip/header.h"
#include "net/tcp/debug.h"
#include "net/tcp/output.h"
#include "net/tcp/receive_budget.h"
#include "net/tcp/tcp.h"
#include "os/kernel/time.h"

namespace yrn {
namespace {

// The timer of RFC 6528, which moves a number on every 4 microseconds.
constexpr auto kIssClockTick = std::chrono::microseconds(4);

// The smallest shift with which the window field can announce the whole buffer.
uint8_t window_shift_for(uint32_t buffer_size) {
  // With the 16-bit field's limit of 65535, a buffer of 65536 needs shift 1. Beyond
  // kTcpMaxWindowShift the shift stays at that maximum, even if the buffer is larger.
  uint8_t shift = 0;
  while (shift < kTcpMaxWindowShift && kTcpMaxWindow << shift < buffer_size) ++shift;
  return shift;
}

IssSecret draw_iss_secret() {
  IssSecret secret{};
  std::random_device source;
  for (uint8_t& byte : secret) byte = static_cast<uint8_t>(source());
  return secret;
}

// The hash of the four addresses and ports with the secret.
uint32_t iss_offset(const Endpoints& ends) {
  if (!g_tcp->iss_secret) return 0;
  VOS_MD5_CTX_S context;
  VOS_MD5Init(context);
  // Ports are widened so that each field feeds four bytes to the hash. The same ends and secret
  // thus give the same offset, and only the clock separates successive connections between them.
  for (const uint32_t field : {ends.local_address, uint32_t{ends.local_port}, ends.foreign_address,
                               uint32_t{ends.foreign_port}}) {
    VOS_MD5Update(context, bytes_at(&field, sizeof field));
  }
  VOS_MD5Update(context, *g_tcp->iss_secret);
  Md5Digest digest;
  VOS_MD5Final(digest, context);
  return uint32_t{digest[0]} | uint32_t{digest[1]} << 8 | uint32_t{digest[2]} << 16 |
         uint32_t{digest[3]} << 24;
}

// With a secret, the clock alone moves the numbers on, so that a peer learns from two of its own
// connections nothing of how many others were opened between them.
uint32_t next_iss_clock() {
  // Returns the old value: from 0, the first connection gets 0 and the second 64000.
  if (!g_tcp->iss_secret) return std::exchange(g_tcp->iss, g_tcp->iss + kTcpIssStep);
  // One second is 250000 steps. The cast keeps the low 32 bits, so the clock wraps after about 4.8
  // hours, as sequence numbers do.
  const auto ticks = MonotonicClock::now().time_since_epoch() / kIssClockTick;
  return g_tcp->iss + static_cast<uint32_t>(ticks);
}

}  // namespace

void tcp_init() {
  g_stTcpStat = {};
  g_tcp->settings = {};
  g_tcp->now = 0;
  g_tcp->iss = 0;
  g_tcp->iss_secret = draw_iss_secret();
}

TCPCB* TCP_NewTcpcb(INPCB& pcb) {
  // Ownership passes to the PCB through inp_pPpcb until TCP_Close frees the block. Without memory
  // the PCB and the connection count stay untouched.
  TCPCB* tcb = make_pooled<TCPCB>(kMemTcpcb, pcb).release();
  if (!tcb) return nullptr;
  if (g_tcp->settings.do_rfc1323) tcb->usFlags = TF_REQ_SCALE | TF_REQ_TSTMP;
  pcb.inp_stIp.ttl = kIpDefaultTtl;
  pcb.inp_pPpcb = tcb;
  count_connection_opened();
  return tcb;
}

void begin_handshake(TCPCB& tcb, TcpState state) {
  change_state(tcb, state);
  // Must precede the choice of ulIss, which hashes these ends.
  tcb.pstTemplate = tcb.pstInpcb->endpoints();
  tcb.socket().handshake_began_ms = VOS_Tm_MsecSinceStart();
  tcb.ucRequestRScale = window_shift_for(tcb.socket().so_stRcv.sb_ulHiWat);
  tcb.ulIss = next_iss_clock() + iss_offset(*tcb.pstTemplate);
  // All equal, because nothing is sent or outstanding yet.
  tcb.ulSndUna = tcb.ulSndNxt = tcb.ulSndMax = tcb.ulSndUp = tcb.ulIss;
  // By default 150 ticks of 500 ms, or 75 seconds.
  tcb.asTimer[kKeepAliveTimer] = g_tcp->settings.keep_interval;
  ++tcb.ulConEstabTrig;
}

void TCP_Close(TCPCB& tcb) {
  INPCB& pcb = *tcb.pstInpcb;
  drop_out_of_order(tcb);
  count_connection_closed();
  forget_acknowledgement(tcb);
  if (tcp_debugging(kTcpDebugEvents)) {
    TCP_DebugText(tcb, format_text("TCPCB 0x%08x destroyed", displayed_address(&tcb)), false);
  }
  // From here `tcb` is dangling and only `pcb` may be used. The pointer is cleared before
  // SO_IsDisconnected reports the end, so nothing reached from there finds the freed block.
  PoolDelete{}(std::exchange(pcb.inp_pPpcb, nullptr));
  SO_IsDisconnected(*pcb.inp_pstSocket);
  // Cleared before INPCB_Detach frees the PCB, or the shortcut to the last receiver would dangle.
  if (g_tcp->last_pcb == &pcb) g_tcp->last_pcb = nullptr;
  INPCB_Detach(pcb);
  ++g_stTcpStat.ulClosed;
}

void TCP_Drop(TCPCB& tcb, int32_t error) {
  const TcpState state = tcb.sState;
  if (state == TcpState::kSynSent || state == TcpState::kSynReceived) ++g_stTcpStat.ulConnDrops;
  if (state == TcpState::kEstablished || state == TcpState::kCloseWait) ++g_stTcpStat.ulDrops;
  if (state >= TcpState::kEstablished) {
    change_state(tcb, TcpState::kClosed);  // in which all that a connection sends is a reset
    TCPOutput(tcb);
  }
  // Set before TCP_Close, which frees the block and wakes the waiters. A stored soft error
  // replaces only a time-out, since it tells more about the cause.
  tcb.socket().set_error(error == kETimedOut && tcb.sSoftError != 0 ? tcb.sSoftError : error);
  TCP_Close(tcb);
}

void TCP_Quench(INPCB& pcb, int32_t /*error*/) {
  // The threshold is left alone, unlike in note_congestion, so slow start can climb back to it.
  if (TCPCB* tcb = pcb.inp_pPpcb) tcb->ulSndCwnd = tcb->usMaxSeg;
}

void note_congestion(TCPCB& tcb) {
  // Rounded down to whole segments: a window of 13600 with 1360-byte segments gives 5, a threshold
  // of 6800. The floor of two segments applies to smaller windows.
  const uint32_t half_flight = std::min(tcb.ulSndWnd, tcb.ulSndCwnd) / 2 / tcb.usMaxSeg;
  tcb.ulSndSsthresh = std::max(half_flight, 2U) * tcb.usMaxSeg;
  tcb.ulSndCwnd = tcb.usMaxSeg;
}

void defer_acknowledgement(TCPCB& tcb) {
  // A non-null `next` means the block is already listed, so repeated calls link it once, though
  // each is counted.
  if (!tcb.next) UTL_DllInsertAfter(g_tcp->acks_owed, nullptr, tcb);
  ++tcb.ulAckHoldTrig;
}

void forget_acknowledgement(TCPCB& tcb) {
  // Does nothing for an unlisted block. TCP_Close relies on this to unlink the block before
  // freeing it.
  if (tcb.next) UTL_DllRemove(g_tcp->acks_owed, tcb);
}

}  // namespace yrn
