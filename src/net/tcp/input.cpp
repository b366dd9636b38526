// TCP input: finds a segment's connection and takes it through the stages, in the SOCK task.

#include <algorithm>
#include <string>

#include "base/format.h"
#include "net/tcp/debug.h"
#include "net/tcp/input_stages.h"
#include "net/tcp/output.h"
#include "net/tcp/receive_budget.h"
#include "net/tcp/tcp.h"
#include "net/tcp/timers.h"

namespace yrn {
namespace {

// Runs the stages in order, until one has a verdict other than kGoOn.
template <auto... Stages>
Verdict stages(TCPCB& tcb, Segment& segment) {
  Verdict verdict = Verdict::kGoOn;
  // The fold over && stops at the first stage that does not say kGoOn, and verdict keeps that
  // stage's answer. The result has the signature of a stage itself, so lists can be nested.
  static_cast<void>((((verdict = Stages(tcb, segment)) == Verdict::kGoOn) && ...));
  return verdict;
}

// Segments tend to come in runs for one connection, so the last one found is tried before the
// table. It is read before any lookup: a control block must not go away while last_pcb still names
// it.
TCPCB* find_connection(const Segment& segment) {
  INPCB* pcb = g_tcp->last_pcb;
  if (!pcb || pcb->endpoints() != segment.ends) {
    ++g_stTcpStat.ulPcbCacheMiss;
    pcb = INPCB_Lookup(g_tcp->table, segment.ends, Match::kWildcard, 0);
    if (!pcb) return nullptr;
    g_tcp->last_pcb = pcb;
  }
  return pcb->inp_pPpcb;
}

// The endpoints are kept in network order, the trace wants host order. The result refers to the
// segment as its header, so the segment has to outlive it.
TraceSegment as_traced(const Segment& segment) {
  return {swap32(segment.ends.foreign_address), swap32(segment.ends.local_address), segment,
          segment.length};
}

void trace_without_connection(const Segment& segment) {
  TCP_DebugPacket(format_text("%u: Input: no port, ", trace_seconds()), kNoTraceState,
                  as_traced(segment));
}

// Runs ahead of the stages, so the state shown is the one that the segment met.
void trace_input(const TCPCB& tcb, const Segment& segment) {
  const SOCKET_S& socket = tcb.socket();
  if (!passes(g_stack_debug.g_stTcpPktDebugFilter, socket.so_ulOwnerTask,
              socket_descriptor(socket)))
    return;
  const std::string prefix = format_text("%u: %s task = %s(%u), socketid = %u, ", trace_seconds(),
                                         "Input:", task_name(socket.so_ulOwnerTask).c_str(),
                                         socket.so_ulOwnerTask, socket_descriptor(socket));
  TCP_DebugPacket(prefix, static_cast<int32_t>(tcb.sState), as_traced(segment));
}

// Counts before any stage has judged the segment, so duplicates and data that are later trimmed
// away count too.
void count_segment(TCPCB& tcb, const Segment& segment) {
  ++tcb.ulRcvPackets;
  if (segment.length == 0) return;
  ++tcb.ulRcvDataPackets;
  if (segment.length > tcb.ulMaxSegLen) {
    tcb.ulMaxSegLen = segment.length;
  } else if (tcb.ulMinSegLen == 0 || segment.length < tcb.ulMinSegLen) {
    tcb.ulMinSegLen = segment.length;
  }
}

// Comes after TCP_DoOptions in admit, so a segment that is stopped there neither ends the idle
// time nor restarts the timer.
Verdict note_sign_of_life(TCPCB& tcb, Segment& /*segment*/) {
  tcb.sIdle = 0;
  if (tcb.sState >= TcpState::kEstablished) restart_keep_alive_timer(tcb);
  return Verdict::kGoOn;
}

// Next in line, with nothing special about it and no retransmission under way.
bool is_as_expected(const TCPCB& tcb, const Segment& segment) {
  const auto& timestamp = segment.options.timestamp;
  return tcb.sState == TcpState::kEstablished && segment.has(kAck) &&
         !segment.has(kSyn | kFin | kRst | kUrg) && segment.seq == tcb.ulRcvNxt &&
         segment.peer_window != 0 && segment.peer_window == tcb.ulSndWnd &&
         tcb.ulSndNxt == tcb.ulSndMax &&
         !(timestamp && seq_before(timestamp->value, tcb.ulTsRecent));
}

// Header prediction: the short way for the two kinds of segment that make up a one-way transfer.
Verdict take_predicted(TCPCB& tcb, Segment& segment) {
  if (!is_as_expected(tcb, segment)) return Verdict::kGoOn;
  // The short way does not open the congestion window, so it is taken only while the peer's window
  // is the tighter limit or equal to it. The acknowledgement must cover something new, and nothing
  // that was never sent.
  const bool only_acknowledges = segment.length == 0 && seq_after(segment.ack, tcb.ulSndUna) &&
                                 !seq_after(segment.ack, tcb.ulSndMax) &&
                                 tcb.ulSndCwnd >= tcb.ulSndWnd;
  // With segments waiting out of order, this one might fill the gap and release them, which
  // TCP_ReassInOrder does not do. Data beyond the window are left to the long way, which trims
  // them.
  const bool only_brings_data = segment.length > 0 && segment.ack == tcb.ulSndUna &&
                                tcb.out_of_order.empty() &&
                                static_cast<int32_t>(segment.length) <= window_to_take(tcb, false);
  if (!only_acknowledges && !only_brings_data) return Verdict::kGoOn;

  record_timestamp(tcb, segment);
  // Left behind, these marks would seem to lie ahead after 2 GiB.
  tcb.ulSndWl1 = segment.seq;
  tcb.ulSndWl2 = segment.ack;
  seq_raise(tcb.ulRcvUp, tcb.ulRcvNxt);
  tcb.sDupAcks = 0;
  if (only_brings_data) {
    ++g_stTcpStat.ulPredDat;
    TCP_ReassInOrder(tcb, segment);
  } else {
    ++g_stTcpStat.ulPredAck;
    release_acknowledged(tcb, segment);
    if (tcb.queued() > 0) TCPOutput(tcb);
  }
  return Verdict::kDone;
}

// Data beyond what was offered are dropped, and the peer sends them again: room in the buffer may
// be room that the pool cannot give.
Verdict measure_receive_window(TCPCB& tcb, Segment& segment) {
  tcb.ulRcvWnd = window_to_take(tcb, segment.has(kSyn));
  return Verdict::kGoOn;
}

// Ends the list with one call of TCPOutput for whatever the stages before it asked for:
// frees_output comes from acknowledgements and window updates, TF_ACKNOW from data and FIN.
Verdict send_what_is_due(TCPCB& tcb, Segment& segment) {
  if (segment.frees_output || tcb.has(TF_ACKNOW)) TCPOutput(tcb);
  return Verdict::kDone;
}

constexpr auto admit = stages<TCP_DoOptions, note_sign_of_life>;

// The order matters: take_urgent cuts the urgent byte out of the packet before take_data moves the
// packet away, and take_fin relies on take_data to leave the FIN flag set only when the stream has
// reached it.
constexpr auto take_contents =
    stages<take_window, take_urgent, take_data, take_fin, send_what_is_due>;

constexpr auto finish_first_syn = stages<measure_receive_window, trim_after_syn, take_contents>;

constexpr auto while_connecting =
    stages<admit, measure_receive_window, take_answer_to_syn, trim_after_syn, take_contents>;

// clang-format off
constexpr auto while_connected = stages<
    admit,
    take_predicted,
    measure_receive_window,
    refuse_old_timestamp,
    trim_duplicate,
    refuse_data_after_close,
    trim_to_window,
    record_timestamp,
    take_reset,
    refuse_syn,
    take_ack_of_syn,
    take_acknowledgement,
    take_contents>;
// clang-format on

void carry_out(Verdict verdict, TCPCB& tcb, const Segment& segment) {
  // TF_ACKNOW makes an acknowledgement due even when there are no data to send.
  if (verdict == Verdict::kAcknowledge) {
    tcb.usFlags |= TF_ACKNOW;
    return TCPOutput(tcb);
  }
  // Any verdict without a branch of its own ends up here and is answered with a reset. The reset
  // needs the control block, so it goes out before SO_Abort.
  answer_with_reset(&tcb, segment);
  if (verdict == Verdict::kResetAndAbort) SO_Abort(tcb.socket());
}

}  // namespace

void TCPInput(PacketPtr packet, const IpHeader& ip) {
  ++g_stTcpStat.ulRcvTotal;
  std::optional<Segment> segment = parse_segment(std::move(packet), ip);
  if (!segment) return;
  TCPCB* tcb = find_connection(*segment);
  if (!tcb) {
    if (tcp_debugging(kTcpDebugPackets)) trace_without_connection(*segment);
    return answer_with_reset(nullptr, *segment);
  }
  count_segment(*tcb, *segment);
  // The window in a SYN is never scaled. With a shift of 3, a window of 1000 means 8000 bytes, but
  // in a SYN just 1000. Even 65535 shifted by 14 fits in 32 bits.
  segment->peer_window = uint32_t{segment->window} << (segment->has(kSyn) ? 0 : tcb->ucSndScale);
  if (tcp_debugging(kTcpDebugPackets)) trace_input(*tcb, *segment);

  // Stays so for a closed connection and for a passive open that yields none: the segment is
  // dropped without an answer.
  Verdict verdict = Verdict::kDone;
  if (tcb->sState == TcpState::kListening) {
    // From here on tcb is what open_passively returned and no longer the listener, so a verdict is
    // carried out on the new connection.
    tcb = open_passively(*tcb, *segment);
    if (tcb) verdict = finish_first_syn(*tcb, *segment);
  } else if (tcb->sState == TcpState::kSynSent) {
    verdict = while_connecting(*tcb, *segment);
  } else if (tcb->sState != TcpState::kClosed) {
    verdict = while_connected(*tcb, *segment);
  }
  // After kDone the connection may have been closed by a stage, as take_ack_of_fin does in
  // kLastAck, so tcb must not be touched then.
  if (verdict != Verdict::kDone) carry_out(verdict, *tcb, *segment);
}

}  // namespace yrn
