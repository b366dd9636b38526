// The stages of TCP input that open a connection.

#include <algorithm>

#include "net/ip/source_route.h"
#include "net/tcp/debug.h"
#include "net/tcp/input_stages.h"
#include "net/tcp/orphans.h"
#include "net/tcp/signature.h"
#include "net/tcp/timers.h"
#include "os/kernel/time.h"

namespace yrn {
namespace {

void take_syn(TCPCB& tcb, const Segment& segment) {
  tcb.ulIrs = segment.seq;
  tcb.ulRcvAdv = tcb.ulRcvNxt = segment.seq + 1;
  tcb.usFlags |= TF_ACKNOW;
}

bool acknowledges_our_syn(const TCPCB& tcb, const Segment& segment) {
  return seq_after(segment.ack, tcb.ulIss) && !seq_after(segment.ack, tcb.ulSndMax);
}

// False when the listener's owner could not be told of the connection.
bool establish(TCPCB& tcb) {
  ++g_stTcpStat.ulConnects;
  // A handshake whose segment went again says nothing of the round trip.
  if (tcb.ulRetransTimeo == 0) {
    note_handshake_round_trip(VOS_Tm_MsecSinceStart() - tcb.socket().handshake_began_ms);
  }
  SO_IsConnected(tcb.socket());
  if (tcb.socket().so_sError == kEQueueFull) return false;
  change_state(tcb, TcpState::kEstablished);
  restart_keep_alive_timer(tcb);
  if (tcb.has(TF_REQ_SCALE) && tcb.has(TF_RCVD_SCALE)) {
    tcb.ucSndScale = tcb.ucRequestedSScale;
    tcb.ucRcvScale = tcb.ucRequestRScale;
  }
  return true;
}

// Makes a fresh socket the other end of the segment's sender. False when it is not to be.
bool connect_to_sender(TCPCB& tcb, const TCPCB& listener, Segment& segment) {
  if (listener.pszMd5Key) {
    if (set_md5_key(tcb, bytes_at(listener.pszMd5Key.get(), sizeof(Md5Key) - 1)) != 0) return false;
  }
  if (segment.has(kRst) || !segment.has(kSyn) || segment.to_many) return false;

  INPCB& pcb = *tcb.pstInpcb;
  const Endpoints& ends = segment.ends;
  pcb.inp_ulLAddr = ends.local_address;
  pcb.inp_usLPort = ends.local_port;
  pcb.inp_pstOptions = IP_SrcRoute();
  return INPCB_Connect(pcb, inet_address(ends.foreign_address, ends.foreign_port)) == 0 &&
         TCP_DoOptions(tcb, segment) == Verdict::kGoOn;
}

}  // namespace

Verdict TCP_DoOptions(TCPCB& tcb, Segment& segment) {
  if (!check_signature(tcb, segment)) return Verdict::kDone;
  if (!segment.has(kSyn)) return Verdict::kGoOn;
  const TcpOptions& options = segment.options;
  if (options.mss) tcb.ulRecvMss = *options.mss;
  if (options.window_shift) {
    tcb.usFlags |= TF_RCVD_SCALE;
    tcb.ucRequestedSScale = std::min(*options.window_shift, kTcpMaxWindowShift);
  }
  if (options.timestamp) {
    tcb.usFlags |= TF_RCVD_TSTMP;
    tcb.ulTsRecent = options.timestamp->value;
    tcb.ulTsRecentAge = g_tcp->now;
  }
  return Verdict::kGoOn;
}

TCPCB* open_passively(TCPCB& listener, Segment& segment) {
  if ((segment.data->info.ulIpPktFlags & (kIpPktBroadcast | kIpPktLoopedBack)) != 0) {
    answer_with_reset(&listener, segment);
    return nullptr;
  }
  // Whether or not the queue has room: a caller whose handshake gave up its place to another SYN
  // learns so from the answer to its acknowledgement, and calls again.
  if (segment.has(kAck)) {
    answer_with_reset(&listener, segment);
    return nullptr;
  }
  if (segment.has(kSyn) && !segment.has(kRst) && !segment.to_many) {
    // Unanswered, the caller tries again later, when the pool may have room.
    if (!make_room_for_new_connection()) return nullptr;
    make_room_for_caller(listener.socket(), segment.ends.foreign_address);
  }
  SOCKET_S* socket = SO_NewConn(listener.socket(), 0);
  if (!socket) return nullptr;
  TCPCB& tcb = *socket->so_pPcb->inp_pPpcb;
  if (!connect_to_sender(tcb, listener, segment)) {
    SO_Abort(*socket);
    return nullptr;
  }
  begin_handshake(tcb, TcpState::kSynReceived);
  take_syn(tcb, segment);
  ++g_stTcpStat.ulAccepts;
  return &tcb;
}

Verdict take_answer_to_syn(TCPCB& tcb, Segment& segment) {
  if (segment.has(kAck) && !acknowledges_our_syn(tcb, segment)) return Verdict::kReset;
  if (segment.has(kRst)) {
    if (segment.has(kAck)) TCP_Drop(tcb, kEConnRefused);
    return Verdict::kDone;
  }
  if (!segment.has(kSyn)) return Verdict::kDone;

  take_syn(tcb, segment);
  if (!segment.has(kAck)) {
    change_state(tcb, TcpState::kSynReceived);  // both sides have opened at once
    return Verdict::kGoOn;
  }
  tcb.ulSndUna = segment.ack;
  seq_raise(tcb.ulSndNxt, tcb.ulSndUna);
  tcb.asTimer[kRetransmitTimer] = 0;
  if (!establish(tcb)) return Verdict::kResetAndAbort;
  if (tcb.sRtt != 0) TCP_XmitTimer(tcb, tcb.sRtt);
  return Verdict::kGoOn;
}

Verdict trim_after_syn(TCPCB& tcb, Segment& segment) {
  tcb.ulSndWl1 = segment.seq;
  tcb.ulRcvUp = ++segment.seq;
  // A connection cannot close before it is open; the peer will send its FIN again.
  if (tcb.sState == TcpState::kSynReceived) segment.clear(kFin);
  if (segment.length > tcb.ulRcvWnd) {
    const uint32_t excess = segment.length - tcb.ulRcvWnd;
    ++g_stTcpStat.ulRcvPackAfterWin;
    g_stTcpStat.ulRcvByteAfterWin += excess;
    segment.cut_tail(excess);
    segment.clear(kFin);
  }
  return Verdict::kGoOn;
}

Verdict take_ack_of_syn(TCPCB& tcb, Segment& segment) {
  if (tcb.sState != TcpState::kSynReceived || !segment.has(kAck)) return Verdict::kGoOn;
  if (!acknowledges_our_syn(tcb, segment)) return Verdict::kReset;
  if (!establish(tcb)) return Verdict::kResetAndAbort;
  if (tcb.socket().in_state(SS_CANTSENDMORE)) {  // shut down during the handshake
    change_state(tcb, TcpState::kFinWait1);
    segment.frees_output = true;
  }
  tcb.ulSndWl1 = segment.seq - 1;
  // Data that came with the SYN were not acknowledged, so this segment may repeat them.
  deliver_queued(tcb);
  return trim_duplicate(tcb, segment);
}

}  // namespace yrn
