#include "net/tcp/receive_budget.h"

#include <algorithm>

#include "net/ip/piece_queue.h"
#include "net/tcp/output.h"
#include "os/memory/level.h"
#include "packet/low_memory.h"
#include "packet/mbuf.h"

namespace yrn {
namespace {

// Below this share of the pool free, the windows offered from then on narrow.
constexpr uint64_t kPressurePercent = 50;
// The floor, below which a connection over its fair share takes nothing more.
constexpr uint64_t kFloorPercent = 45;
// The fair share divides this share of the pool among all connections: what they may hold between
// them once it is short. A connection holds that much only if its program read before and then
// stopped, for an unread one holds no more than its first window.
constexpr uint64_t kFairSharePercent = 50;

// What a full segment holds of the pool once it sits in a receive buffer: its head and its block.
size_t segment_pool_cost() { return pool_cost(sizeof(MBUF_S)) + pool_cost(kMbufBlockSize); }

int64_t pool_cost_of_data(uint64_t bytes) {
  return static_cast<int64_t>(bytes * segment_pool_cost() / kTcpMss);
}

int64_t free_pool() { return int64_t{VOS_MemAvailable()}; }

bool at_floor() { return free_pool() < int64_t{share_of_pool(kFloorPercent)}; }

int64_t fair_share() {
  return int64_t{share_of_pool(kFairSharePercent)} / std::max<int64_t>(g_tcp->connections, 1);
}

bool within_fair_share(const TCPCB& tcb) {
  const int64_t held = pool_held_by(tcb);
  return held < pool_cost_of_data(uint64_t{kMinimumHeldSegments} * tcb.usMaxSeg) ||
         held < fair_share();
}

// A few segments, and then as much again as the program has read, up to the whole buffer: what it
// has earned stays earned.
int64_t earned_window(TCPCB& tcb) {
  const SOCKBUF_S& buffer = tcb.socket().so_stRcv;
  if (tcb.window_earned >= buffer.sb_ulHiWat) return tcb.window_earned;
  const uint32_t read = tcb.ulRcvBytes >= buffer.sb_ulCc ? tcb.ulRcvBytes - buffer.sb_ulCc : 0;
  const uint64_t earned = uint64_t{kInitialWindowSegments} * tcb.usMaxSeg + read;
  tcb.window_earned = static_cast<uint32_t>(
      std::max<uint64_t>(tcb.window_earned, std::min<uint64_t>(earned, buffer.sb_ulHiWat)));
  return tcb.window_earned;
}

}  // namespace

bool receive_under_pressure() { return free_pool() < int64_t{share_of_pool(kPressurePercent)}; }

int64_t pool_held_by(const TCPCB& tcb) {
  return pool_cost_of_data(tcb.socket().so_stRcv.sb_ulCc) +
         static_cast<int64_t>(tcb.out_of_order_bytes);
}

int32_t window_within_budget(TCPCB& tcb, int32_t space) {
  if (space <= 0) return 0;
  const int64_t unread = tcb.socket().so_stRcv.sb_ulCc;
  int64_t window = std::min<int64_t>(space, earned_window(tcb) - unread);
  if (receive_under_pressure()) {
    window = std::min<int64_t>(window, int64_t{kPressureWindowSegments} * tcb.usMaxSeg);
  }
  window = std::max<int64_t>(window, tcb.advertised());
  return static_cast<int32_t>(std::clamp<int64_t>(window, 0, space));
}

int32_t window_ceiling(TCPCB& tcb) {
  int64_t ceiling = std::min<int64_t>(earned_window(tcb), tcb.socket().so_stRcv.sb_ulHiWat);
  if (receive_under_pressure()) {
    ceiling = std::min<int64_t>(ceiling, int64_t{kPressureWindowSegments} * tcb.usMaxSeg);
  }
  return static_cast<int32_t>(ceiling);
}

int32_t window_to_take(TCPCB& tcb, bool with_syn) {
  if (at_floor() && !within_fair_share(tcb)) return 0;
  const int32_t offered = std::max(tcb.advertised(), 0);
  if (!with_syn) return offered;
  return std::max(offered, window_within_budget(tcb, SB_Space(tcb.socket().so_stRcv)));
}

void count_connection_opened() { ++g_tcp->connections; }

void count_connection_closed() {
  if (g_tcp->connections > 0) --g_tcp->connections;
}

void reopen_held_windows() {
  if (receive_under_pressure()) return;
  for_each_pcb(g_tcp->pcbs, [](INPCB& pcb) {
    if (TCPCB* const tcb = pcb.inp_pPpcb; tcb && tcb->window_held) TCPOutput(*tcb);
  });
}

}  // namespace yrn
