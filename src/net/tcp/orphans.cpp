// Connections that no program holds any more: the count of them, what they hold, and the order in
// which they give way. Runs in whichever task holds the global section.

#include "net/tcp/orphans.h"

#include "net/socket/errors.h"
#include "net/socket/socket.h"
#include "packet/low_memory.h"

namespace yrn {
namespace {

uint32_t ticks_waited(const TCPCB& tcb) { return g_tcp->now - tcb.waiting_since; }

// Letting one go loses nothing of what its program sent once its FIN has been acknowledged.
bool has_delivered_all(const TCPCB& tcb) {
  return tcb.sState == TcpState::kFinWait2 || tcb.sState == TcpState::kTimeWait;
}

// The order of let_orphans_go.
bool gives_way_before(const TCPCB& one, const TCPCB& other) {
  if (has_delivered_all(one) != has_delivered_all(other)) return has_delivered_all(one);
  if (!has_delivered_all(one) && ticks_waited(one) != ticks_waited(other)) {
    return ticks_waited(one) > ticks_waited(other);
  }
  return one.orphan_turn < other.orphan_turn;
}

// The orphans as they stand, and the first of them to give way.
struct Census {
  TCPCB* first = nullptr;
  size_t count = 0;

  bool within_bounds() const { return count <= kOrphanCap; }
};

Census take_census(const TCPCB* spared) {
  Census census;
  for_each_pcb(g_tcp->pcbs, [&census, spared](INPCB& pcb) {
    TCPCB* tcb = pcb.inp_pPpcb;
    if (!tcb || !is_orphan(*tcb)) return;
    ++census.count;
    if (tcb != spared && (!census.first || gives_way_before(*tcb, *census.first))) {
      census.first = tcb;
    }
  });
  return census;
}

// A peer that still waits for something hears that nothing more will come; in kTimeWait it does
// not, and the connection just ends early.
void let_go(TCPCB& tcb) {
  if (tcb.sState == TcpState::kTimeWait) return TCP_Close(tcb);
  TCP_Drop(tcb, kEConnAborted);
}

// Spares the one given, which its caller goes on using.
void let_orphans_go_but(const TCPCB* spared) {
  for (Census census = take_census(spared);
       census.first && (!census.within_bounds() || is_memory_tight());
       census = take_census(spared)) {
    let_go(*census.first);
  }
}

void shorten_fin_wait(TCPCB& tcb) {
  int16_t& timer = tcb.asTimer[k2MslTimer];
  if (timer == 0 || timer > kOrphanFinWait2Ticks) timer = kOrphanFinWait2Ticks;
}

}  // namespace

bool is_orphan(const TCPCB& tcb) {
  return tcb.orphan_turn != 0 && tcb.sState > TcpState::kCloseWait;
}

bool has_outwaited_its_patience(const TCPCB& tcb) {
  return ticks_waited(tcb) >= kOrphanPatienceTicks;
}

void adopt_orphan(TCPCB& tcb) {
  if (tcb.orphan_turn == 0) {
    tcb.orphan_turn = ++g_tcp->orphans_adopted;
    if (tcb.queued() == 0) tcb.waiting_since = g_tcp->now;  // only its FIN waits, from now on
  }
  if (tcb.sState == TcpState::kFinWait2) shorten_fin_wait(tcb);
  let_orphans_go_but(&tcb);
}

void let_orphans_go() { let_orphans_go_but(nullptr); }

bool make_room_for_new_connection() {
  if (!is_memory_tight()) return true;
  let_orphans_go();
  return !is_memory_short_for_new_connections();
}

}  // namespace yrn
