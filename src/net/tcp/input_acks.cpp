// The stages of TCP input that serve the sending side: acknowledgements, congestion control and
// the peer's window.

#include <algorithm>

#include "net/tcp/debug.h"
#include "net/tcp/input_stages.h"
#include "net/tcp/output.h"
#include "net/tcp/timers.h"

namespace yrn {
namespace {

// So many duplicate acknowledgements mean a loss and not just a change of order.
constexpr uint32_t kLossThreshold = 3;

// Sends the missing segment alone, and goes on at half the rate. Each duplicate stands for a
// segment that has left the network, so the window is widened by as many.
void retransmit_at_once(TCPCB& tcb) {
  const uint32_t next = std::exchange(tcb.ulSndNxt, tcb.ulSndUna);
  note_congestion(tcb);
  tcb.asTimer[kRetransmitTimer] = 0;
  tcb.sRtt = 0;
  TCPOutput(tcb);
  tcb.ulSndCwnd = tcb.ulSndSsthresh + tcb.usMaxSeg * tcb.sDupAcks;
  seq_raise(tcb.ulSndNxt, next);
}

Verdict take_old_acknowledgement(TCPCB& tcb, const Segment& segment) {
  const bool duplicate = segment.length == 0 && segment.peer_window == tcb.ulSndWnd;
  if (duplicate) ++g_stTcpStat.ulRcvDupAck;
  if (!duplicate || segment.ack != tcb.ulSndUna || !tcb.running(kRetransmitTimer)) {
    tcb.sDupAcks = 0;
    const bool implausible = segment.length > 0 && segment.seq != tcb.ulRcvNxt &&
                             seq_before(segment.ack, tcb.ulSndUna - tcb.ulMaxSndWnd);
    return implausible ? Verdict::kDone : Verdict::kGoOn;
  }
  if (++tcb.sDupAcks < kLossThreshold) return Verdict::kGoOn;
  if (tcb.sDupAcks == kLossThreshold) {
    retransmit_at_once(tcb);
  } else {
    tcb.ulSndCwnd += tcb.usMaxSeg;
    TCPOutput(tcb);
  }
  return Verdict::kDone;
}

void end_fast_recovery(TCPCB& tcb) {
  if (std::exchange(tcb.sDupAcks, 0) > kLossThreshold) {
    tcb.ulSndCwnd = std::min(tcb.ulSndCwnd, tcb.ulSndSsthresh);
  }
}

// By a segment for each acknowledgement up to the threshold, and about one a round trip above it.
void open_congestion_window(TCPCB& tcb) {
  uint32_t step = tcb.usMaxSeg;
  if (tcb.ulSndCwnd > tcb.ulSndSsthresh) step = step * step / tcb.ulSndCwnd + step / 8;
  tcb.ulSndCwnd = std::min(tcb.ulSndCwnd + step, kTcpMaxWindow << tcb.ucSndScale);
}

void sample_round_trip(TCPCB& tcb, const Segment& segment) {
  if (const auto& timestamp = segment.options.timestamp) {
    TCP_XmitTimer(tcb, static_cast<int16_t>(g_tcp->now - timestamp->echo + 1));
  } else if (tcb.sRtt != 0 && seq_after(segment.ack, tcb.ulRtSeq)) {
    TCP_XmitTimer(tcb, tcb.sRtt);
  }
}

Verdict take_ack_of_fin(TCPCB& tcb) {
  if (tcb.sState == TcpState::kFinWait1) {
    if (tcb.socket().in_state(SS_CANTRCVMORE)) {
      SO_IsDisconnected(tcb.socket());
      start_fin_wait_timer(tcb);
    }
    change_state(tcb, TcpState::kFinWait2);
  } else if (tcb.sState == TcpState::kClosing) {
    enter_time_wait(tcb);
  } else if (tcb.sState == TcpState::kLastAck) {
    TCP_Close(tcb);
    return Verdict::kDone;
  }
  return Verdict::kGoOn;
}

// Whether the segment is younger than the one that gave the window in use.
bool has_newer_window(const TCPCB& tcb, const Segment& segment) {
  if (segment.seq != tcb.ulSndWl1) return seq_after(segment.seq, tcb.ulSndWl1);
  if (segment.ack != tcb.ulSndWl2) return seq_after(segment.ack, tcb.ulSndWl2);
  return segment.peer_window > tcb.ulSndWnd;
}

}  // namespace

bool release_acknowledged(TCPCB& tcb, const Segment& segment) {
  const uint32_t acknowledged = segment.ack - tcb.ulSndUna;
  ++g_stTcpStat.ulRcvAckPack;
  g_stTcpStat.ulRcvAckByte += acknowledged;
  sample_round_trip(tcb, segment);
  if (segment.ack == tcb.ulSndMax) {
    tcb.asTimer[kRetransmitTimer] = 0;
  } else if (!tcb.running(kPersistTimer)) {
    restart_retransmit_timer(tcb);
  }
  const uint32_t bytes = std::min(acknowledged, tcb.queued());
  SB_Drop(tcb.socket().so_stSnd, bytes);
  announce_room(tcb.socket());
  tcb.ulSndUna = segment.ack;
  tcb.waiting_since = g_tcp->now;
  seq_raise(tcb.ulSndNxt, tcb.ulSndUna);
  return acknowledged > bytes && tcb.has(TF_SENTFIN);  // else the extra number was the SYN
}

Verdict take_acknowledgement(TCPCB& tcb, Segment& segment) {
  if (!segment.has(kAck)) return Verdict::kDone;
  if (!seq_after(segment.ack, tcb.ulSndUna)) return take_old_acknowledgement(tcb, segment);
  end_fast_recovery(tcb);
  if (segment.ack - tcb.ulSndUna > tcb.ulSndMax - tcb.ulSndUna) {
    ++g_stTcpStat.ulRcvAckTooMuch;
    return Verdict::kAcknowledge;
  }
  open_congestion_window(tcb);
  const uint32_t queued_before = tcb.queued();
  if (segment.ack == tcb.ulSndMax && queued_before > 0) segment.frees_output = true;
  const bool covers_fin = release_acknowledged(tcb, segment);
  // The byte of a probe lay outside the window.
  tcb.ulSndWnd -= std::min(tcb.ulSndWnd, queued_before - tcb.queued());
  return covers_fin ? take_ack_of_fin(tcb) : Verdict::kGoOn;
}

Verdict take_window(TCPCB& tcb, Segment& segment) {
  if (!segment.has(kAck) || !has_newer_window(tcb, segment)) return Verdict::kGoOn;
  if (segment.length == 0 && segment.ack == tcb.ulSndWl2 && segment.peer_window > tcb.ulSndWnd) {
    ++g_stTcpStat.ulRcvWinUpd;
  }
  tcb.ulSndWnd = segment.peer_window;
  tcb.ulSndWl1 = segment.seq;
  tcb.ulSndWl2 = segment.ack;
  tcb.ulMaxSndWnd = std::max(tcb.ulMaxSndWnd, tcb.ulSndWnd);
  if (tcb.queued() > 0) segment.frees_output = true;
  return Verdict::kGoOn;
}

}  // namespace yrn
