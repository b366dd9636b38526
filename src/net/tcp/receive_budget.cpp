#include "net/tcp/receive_budget.h"

#include <algorithm>
#include <utility>

#include "net/ip/piece_queue.h"
#include "net/tcp/output.h"
#include "os/memory/level.h"
#include "packet/low_memory.h"
#include "packet/mbuf.h"

namespace yrn {
namespace {

// Windows open freely while this share of the pool would stay free if every one of them were
// filled; below it the pool is under pressure.
constexpr uint64_t kPressurePercent = 55;
// No window may promise what would leave less free than this: the mark below which the pool is
// tight and backlogs are shed. Unread data take the pool no lower, but for the last segments below.
constexpr uint64_t kFloorPercent = 40;
// Idle connections keep windows that may never be filled, and hundreds of them would leave a new
// one none. So a connection that holds nothing unread may still be offered two segments, enough
// for each read to call for more, while this much of the pool is free, whatever the others were
// promised: well above the mark at which new connections are refused. Each such connection can
// take no more than that before it has data unread and the pool shows it.
constexpr uint64_t kLastSegmentsPercent = 25;
constexpr int64_t kLastSegments = 2;

// What a full segment holds of the pool once it sits in a receive buffer: its head and its block.
size_t segment_pool_cost() { return pool_cost(sizeof(MBUF_S)) + pool_cost(kMbufBlockSize); }

int64_t pool_cost_of_window(uint64_t bytes) {
  return static_cast<int64_t>(bytes * segment_pool_cost() / kTcpMss);
}

int64_t window_for_pool_bytes(int64_t pool_bytes) {
  if (pool_bytes <= 0) return 0;
  return static_cast<int64_t>(static_cast<uint64_t>(pool_bytes) * kTcpMss / segment_pool_cost());
}

// Nothing more is taken in after the peer's FIN, or once the program has closed the socket or
// shut its receiving side, whatever the window says.
bool takes_no_more(const TCPCB& tcb) {
  const TcpState state = tcb.sState;
  return state == TcpState::kCloseWait || state == TcpState::kClosing ||
         state == TcpState::kLastAck || state == TcpState::kTimeWait ||
         tcb.socket().in_state(SS_CANTRCVMORE);
}

uint32_t promise_of(const TCPCB& tcb) {
  if (takes_no_more(tcb)) return 0;
  return static_cast<uint32_t>(std::clamp<int64_t>(tcb.advertised(), 0, INT32_MAX));
}

// The largest window that keeps `mark` free once all that the other connections promise has come.
int64_t window_above(uint64_t percent, int64_t others_cost) {
  const int64_t free = VOS_MemAvailable();
  return window_for_pool_bytes(free - share_of_pool(percent) - others_cost);
}

}  // namespace

int32_t window_within_budget(const TCPCB& tcb, int32_t space) {
  if (space <= 0) return 0;
  const uint64_t others = g_tcp->promised_bytes - tcb.promised;
  const int64_t others_cost = pool_cost_of_window(others);
  int64_t window = window_above(kPressurePercent, others_cost);
  if (window < space) {
    const int64_t unread = tcb.socket().so_stRcv.sb_ulCc;
    const int64_t keeping_up = int64_t{kPressureWindowSegments} * tcb.usMaxSeg - unread;
    window = std::max(window, std::min(keeping_up, window_above(kFloorPercent, others_cost)));
    if (unread == 0) {
      const int64_t last = window_above(kLastSegmentsPercent, 0);
      window = std::max(window, std::min(kLastSegments * tcb.usMaxSeg, last));
    }
  }
  window = std::max<int64_t>(window, tcb.advertised());
  return static_cast<int32_t>(std::clamp<int64_t>(window, 0, space));
}

void count_promise(TCPCB& tcb) {
  const uint32_t promise = promise_of(tcb);
  g_tcp->promised_bytes += promise;
  g_tcp->promised_bytes -= std::exchange(tcb.promised, promise);
}

void forget_promise(TCPCB& tcb) {
  g_tcp->promised_bytes -= std::exchange(tcb.promised, 0);
  tcb.window_held = false;
}

void reopen_held_windows() {
  // Only room that came since the windows were last looked at may open one that was held then.
  int64_t& seen = g_tcp->budget_room_seen;
  const int64_t room = int64_t{VOS_MemAvailable()} - pool_cost_of_window(g_tcp->promised_bytes);
  if (room - seen < pool_cost_of_window(kLastSegments * kTcpMss)) {
    seen = std::min(seen, room);
    return;
  }
  seen = room;
  if (window_above(kLastSegmentsPercent, 0) < kLastSegments * kTcpMss) return;
  for_each_pcb(g_tcp->pcbs, [](INPCB& pcb) {
    if (TCPCB* const tcb = pcb.inp_pPpcb; tcb && tcb->window_held) TCPOutput(*tcb);
  });
}

}  // namespace yrn
