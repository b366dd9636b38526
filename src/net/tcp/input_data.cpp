// The stages of TCP input that serve the receiving side: urgent data, data and the FIN. Data reach
// the socket in the packet they came in.

#include <utility>

#include "net/socket/async.h"
#include "net/tcp/debug.h"
#include "net/tcp/input_stages.h"
#include "net/tcp/timers.h"
#include "os/memory/level.h"
#include "packet/low_memory.h"

namespace yrn {
namespace {

// Each queued segment pins whole pool blocks however few bytes it has, so the queues are bounded by
// what they hold of the pool. A connection's may hold a window of full segments with room to
// spare, and all of them together a share of the pool: enough for the reordering of a real path,
// and too little for one peer that sends tiny segments past a gap to take the memory that the
// tunnel needs for the segment that fills it.
constexpr size_t kQueuedBytesPerBufferByte = 2;
constexpr size_t kQueuedPoolSharePercent = 20;

size_t queue_limit(const TCPCB& tcb) {
  return size_t{tcb.socket().so_stRcv.sb_ulHiWat} * kQueuedBytesPerBufferByte;
}

size_t total_queue_limit() { return size_t{VOS_MemTotalSize()} * kQueuedPoolSharePercent / 100; }

void count_queued_bytes(TCPCB& tcb) {
  const size_t held = tcb.out_of_order.pool_bytes();
  g_tcp->out_of_order_bytes += held - std::exchange(tcb.out_of_order_bytes, held);
}

bool may_wait(const TCPCB& tcb, const MBUF_S& data) {
  const size_t cost = pool_cost(data);
  return tcb.out_of_order_bytes + cost <= queue_limit(tcb) &&
         g_tcp->out_of_order_bytes + cost <= total_queue_limit() && !is_memory_tight();
}

// While the pool is tight, what waits for a gap goes first: the peers send it again.
void drop_all_out_of_order() {
  if (g_tcp->out_of_order_bytes == 0 || !is_memory_tight()) return;
  for_each_pcb(g_tcp->pcbs, [](INPCB& pcb) {
    if (pcb.inp_pPpcb) drop_out_of_order(*pcb.inp_pPpcb);
  });
}

// A segment may have held nothing but a FIN or the urgent byte. A shutdown has thrown the unread
// data away, so what comes later would follow a gap.
void hand_to_socket(SOCKET_S& socket, PacketPtr data) {
  if (data->total_length == 0 || socket.in_state(SS_CANTRCVMORE)) return;
  if (socket.in_state(SS_RECALL)) {
    SOCK_CallbackDeliver(socket, std::move(data));
  } else {
    SB_Append(socket.so_stRcv, std::move(data));
  }
}

// Queues a segment that may be out of order. True when the stream has reached its FIN.
bool TCP_Reass(TCPCB& tcb, Segment& segment) {
  if (segment.seq != tcb.ulRcvNxt && !may_wait(tcb, *segment.data)) return false;
  Piece piece{segment.seq, segment.length, segment.has(kFin), std::move(segment.data),
              segment.taken_out};
  switch (tcb.out_of_order.insert(piece)) {
    case Insertion::kQueued:
      ++g_stTcpStat.ulRcvOoPack;
      g_stTcpStat.ulRcvOoByte += piece.length;
      ++tcb.ulRcvOooPackets;
      count_queued_bytes(tcb);
      return deliver_queued(tcb);
    case Insertion::kDuplicate:
      ++g_stTcpStat.ulRcvDupPack;
      g_stTcpStat.ulRcvDupByte += piece.length;
      break;
    case Insertion::kNoMemory:
      break;
  }
  return false;
}

bool has_received_fin(TcpState state) {
  return state == TcpState::kCloseWait || state == TcpState::kClosing ||
         state == TcpState::kLastAck || state == TcpState::kTimeWait;
}

void set_urgent_mark(TCPCB& tcb, uint32_t urgent_end) {
  SOCKET_S& socket = tcb.socket();
  tcb.ulRcvUp = urgent_end;
  socket.so_ulOobMark = socket.so_stRcv.sb_ulCc + (urgent_end - tcb.ulRcvNxt) - 1;
  if (socket.so_ulOobMark == 0) socket.so_ulState |= SS_RCVATMARK;
  SO_HasOutOfBand(socket);
  tcb.cOobFlags = UrgentByte::kNone;
}

// The byte leaves the data but keeps its sequence number.
void tcp_pulloutofband(TCPCB& tcb, Segment& segment) {
  const size_t offset = segment.urgent - 1;
  MBUF_CopyDataToBuffer(*segment.data, offset, {&tcb.cIobc, 1});
  MBUF_CutPart(*segment.data, offset, 1);
  MBUF_RemoveEmptyBlocks(*segment.data);
  segment.taken_out = segment.seq + offset;
  if (tcb.cOobFlags == UrgentByte::kNone) tcb.cOobFlags = UrgentByte::kHeld;
}

}  // namespace

void drop_out_of_order(TCPCB& tcb) {
  tcb.out_of_order.clear();
  count_queued_bytes(tcb);
}

void TCP_ReassInOrder(TCPCB& tcb, Segment& segment) {
  defer_acknowledgement(tcb);
  ++g_stTcpStat.ulRcvPack;
  if (segment.length == 0) return;
  tcb.ulRcvNxt += segment.length;
  tcb.ulRcvBytes += segment.length;
  g_stTcpStat.ulRcvByte += segment.length;
  hand_to_socket(tcb.socket(), std::move(segment.data));
  announce_data(tcb.socket());
}

bool deliver_queued(TCPCB& tcb) {
  auto& queue = tcb.out_of_order;
  const auto is_next = [&] { return !queue.empty() && queue.front().start == tcb.ulRcvNxt; };
  // Data that came with a SYN wait for the end of the handshake.
  if (!is_next() || (tcb.sState == TcpState::kSynReceived && queue.front().length > 0)) {
    return false;
  }
  bool finished = false;
  while (is_next()) {
    Piece piece = queue.pop_front();
    tcb.ulRcvNxt = piece.end();
    finished = piece.last;
    if (tcb.socket().in_state(SS_CANTRCVMORE)) continue;
    tcb.ulRcvBytes += piece.length;
    hand_to_socket(tcb.socket(), std::move(piece.data));
  }
  count_queued_bytes(tcb);
  announce_data(tcb.socket());
  return finished;
}

void announce_peer_close(SOCKET_S& socket) {
  if (socket.in_state(SS_RECALL)) {
    SOCK_CallbackDeliver(socket, nullptr);
  } else if (socket.in_state(SS_ASYNC)) {
    AsynWakeUp(socket, ASYN_PEERCLOSE);
  }
}

Verdict take_urgent(TCPCB& tcb, Segment& segment) {
  if (!segment.has(kUrg) || segment.urgent == 0 || tcb.sState == TcpState::kTimeWait) {
    seq_raise(tcb.ulRcvUp, tcb.ulRcvNxt);
    return Verdict::kGoOn;
  }
  const SOCKET_S& socket = tcb.socket();
  if (segment.urgent + socket.so_stRcv.sb_ulCc > kSocketBufferCeiling) return Verdict::kGoOn;
  const uint32_t urgent_end = segment.seq + segment.urgent;
  if (seq_after(urgent_end, tcb.ulRcvUp) && seq_after(urgent_end, tcb.ulRcvNxt)) {
    set_urgent_mark(tcb, urgent_end);
  }
  if (segment.urgent <= segment.length && !socket.has_option(kSoOobInline)) {
    tcp_pulloutofband(tcb, segment);
  }
  return Verdict::kGoOn;
}

// Leaves the FIN flag set only when the stream has come that far.
Verdict take_data(TCPCB& tcb, Segment& segment) {
  if (segment.length == 0 && !segment.has(kFin)) return Verdict::kGoOn;
  drop_all_out_of_order();
  if (tcb.sState == TcpState::kTimeWait) {
    segment.clear(kFin);
  } else if (tcb.sState == TcpState::kEstablished && segment.seq == tcb.ulRcvNxt &&
             tcb.out_of_order.empty()) {
    TCP_ReassInOrder(tcb, segment);
  } else {
    segment.flags = TCP_Reass(tcb, segment) ? kFin : 0;
    tcb.usFlags |= TF_ACKNOW;  // the peer counts these to find its losses
  }
  return Verdict::kGoOn;
}

// A FIN at the end of a stream that has ended already is answered, and adds nothing to it.
Verdict take_fin(TCPCB& tcb, Segment& segment) {
  if (!segment.has(kFin)) return Verdict::kGoOn;
  tcb.usFlags |= TF_ACKNOW;
  if (has_received_fin(tcb.sState)) return Verdict::kGoOn;
  SO_CantRcvMore(tcb.socket());
  announce_peer_close(tcb.socket());
  ++tcb.ulRcvNxt;
  switch (tcb.sState) {
    case TcpState::kEstablished:
      change_state(tcb, TcpState::kCloseWait);
      break;
    case TcpState::kFinWait1:
      change_state(tcb, TcpState::kClosing);
      break;
    case TcpState::kFinWait2:
      enter_time_wait(tcb);
      break;
    default:
      break;
  }
  return Verdict::kGoOn;
}

}  // namespace yrn
