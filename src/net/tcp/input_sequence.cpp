// The stages of TCP input that judge a segment by its place in the stream: they cut it down to the
// receive window, and deal with a reset or a SYN in it. Both of those count only at the exact next
// number, which someone who cannot see the connection is unlikely to hit.

#include <algorithm>

#include "net/tcp/input_stages.h"

namespace yrn {
namespace {

// 24 days, after which a remembered timestamp may have wrapped.
constexpr uint32_t kTimestampLifeTicks = 24 * 24 * 60 * 60 * 2;

void count_duplicate(const Segment& segment) {
  ++g_stTcpStat.ulRcvDupPack;
  g_stTcpStat.ulRcvDupByte += segment.length;
}

}  // namespace

Verdict refuse_old_timestamp(TCPCB& tcb, Segment& segment) {
  const auto& timestamp = segment.options.timestamp;
  if (!timestamp || segment.has(kRst) || tcb.ulTsRecent == 0 ||
      !seq_before(timestamp->value, tcb.ulTsRecent)) {
    return Verdict::kGoOn;
  }
  if (g_tcp->now - tcb.ulTsRecentAge > kTimestampLifeTicks) {
    tcb.ulTsRecent = 0;
    return Verdict::kGoOn;
  }
  count_duplicate(segment);
  ++g_stTcpStat.ulPawsDrop;
  return Verdict::kAcknowledge;
}

Verdict trim_duplicate(TCPCB& tcb, Segment& segment) {
  if (!seq_before(segment.seq, tcb.ulRcvNxt)) return Verdict::kGoOn;
  if (segment.has(kSyn)) {
    if (tcb.sState >= TcpState::kEstablished) return Verdict::kAcknowledge;
    segment.clear(kSyn | kRst);
    segment.advance(1);
  }
  if (segment.has(kRst)) return Verdict::kDone;

  uint32_t old = tcb.ulRcvNxt - segment.seq;
  if (old > segment.length || (old == segment.length && !segment.has(kFin))) {
    // Nothing in it is new, but its acknowledgement may be, and the peer has missed one of ours.
    count_duplicate(segment);
    segment.clear(kFin);
    tcb.usFlags |= TF_ACKNOW;
    old = segment.length;
  } else {
    ++g_stTcpStat.ulRcvPartDupPack;
    g_stTcpStat.ulRcvPartDupByte += old;
  }
  MBUF_CutHeadAndCompact(*segment.data, old);
  segment.length -= old;
  segment.advance(old);
  return Verdict::kGoOn;
}

Verdict refuse_data_after_close(TCPCB& tcb, Segment& segment) {
  if (segment.length == 0 || tcb.sState <= TcpState::kCloseWait ||
      !tcb.socket().in_state(SS_NOFDREF)) {
    return Verdict::kGoOn;
  }
  ++g_stTcpStat.ulRcvAfterClose;
  TCP_Close(tcb);
  answer_with_reset(nullptr, segment);
  return Verdict::kDone;
}

Verdict trim_to_window(TCPCB& tcb, Segment& segment) {
  const int64_t start = seq_distance(tcb.ulRcvNxt, segment.seq);
  const int64_t excess = start + segment.length - tcb.ulRcvWnd;
  if (excess <= 0) return Verdict::kGoOn;
  ++g_stTcpStat.ulRcvPackAfterWin;
  g_stTcpStat.ulRcvByteAfterWin += std::min<int64_t>(excess, segment.length);
  if (excess >= segment.length) {
    const bool probes_handshake =
        tcb.sState < TcpState::kEstablished && tcb.ulRcvWnd == 0 && start == 0;
    if (!probes_handshake) return Verdict::kAcknowledge;
    ++g_stTcpStat.ulRcvWinProbe;
    tcb.usFlags |= TF_ACKNOW;
    segment.clear(kRst);
  }
  segment.cut_tail(excess);
  segment.clear(kPsh | kFin);
  return Verdict::kGoOn;
}

// The timestamp to echo is that of the segment which the next acknowledgement begins to cover.
Verdict record_timestamp(TCPCB& tcb, Segment& segment) {
  const auto& timestamp = segment.options.timestamp;
  const uint32_t end = segment.seq + segment.length + (segment.has(kSyn | kFin) ? 1 : 0);
  if (timestamp && !seq_after(segment.seq, tcb.ulLastAckSent) &&
      seq_before(tcb.ulLastAckSent, end)) {
    tcb.ulTsRecent = timestamp->value;
    tcb.ulTsRecentAge = g_tcp->now;
  }
  return Verdict::kGoOn;
}

Verdict take_reset(TCPCB& tcb, Segment& segment) {
  if (!segment.has(kRst)) return Verdict::kGoOn;
  if (segment.seq != tcb.ulRcvNxt) return Verdict::kAcknowledge;

  SOCKET_S& socket = tcb.socket();
  switch (tcb.sState) {
    case TcpState::kSynReceived:
      socket.set_error(kEConnRefused);
      ++g_stTcpStat.ulConnDrops;
      break;
    case TcpState::kEstablished:
      announce_peer_close(socket);
      [[fallthrough]];
    case TcpState::kCloseWait:
    case TcpState::kFinWait1:
    case TcpState::kFinWait2:
      socket.set_error(kEConnReset);
      ++g_stTcpStat.ulDrops;
      break;
    default:  // both sides had finished
      break;
  }
  TCP_Close(tcb);
  return Verdict::kDone;
}

Verdict refuse_syn(TCPCB& tcb, Segment& segment) {
  if (!segment.has(kSyn)) return Verdict::kGoOn;
  if (tcb.sState == TcpState::kSynReceived) {
    TCP_Drop(tcb, kEConnReset);
    return Verdict::kDone;
  }
  if (segment.seq != tcb.ulRcvNxt) return Verdict::kAcknowledge;
  TCPRespond(&tcb, segment.ends, 0, segment.ack - 1, kAck);
  return Verdict::kDone;
}

}  // namespace yrn
