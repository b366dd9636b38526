// The CSWM task's loop. It sleeps until a socket is ready, a time limit of a connection runs out or
// another thread wakes it.

#include "host/immortal.h"
#include "host/spin.h"
#include "log/log.h"
#include "os/environment.h"
#include "os/kernel/sdk_state.h"
#include "os/local_wake.h"
#include "tunnel/link/task.h"
#include "tunnel/link/tls_channel.h"
#include "tunnel/link/udp_channel.h"
#include "tunnel/link/wake.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;

constexpr auto kIdleWait = 1s;
constexpr auto kUdpWait = 100ms;  // detection and bypass sessions keep time by the passes
constexpr auto kWaitWithoutWakeUps = 1ms;
constexpr auto kPauseAfterSelectError = 1s;

struct Channel {
  void (*watch)(const CswmConn&, PollWait&);
  void (*serve)(CswmConn&, SocketEvents);
  void (*watch_resume)(const CswmConn&, PollWait&);
  void (*resume)(CswmConn&);
};

const Channel& channel_of(const CswmConn& conn) {
  static constexpr Channel kTls{watch_tls, CSWM_SSLServe, watch_tls_resume, CSWM_SSLResume};
  static constexpr Channel kUdp{watch_udp, CSWM_UDPServe, watch_udp_resume, CSWM_UDPResume};
  return conn.type == ConnType::kTls ? kTls : kUdp;
}

bool may_resume(const CswmConn& conn) { return !conn.is_ending() && !network_suspended(); }

bool is_draining(const CswmConn& conn) {
  return conn.has_any(kConnUsable) &&
         (has_queued_output(conn) || (conn.type == ConnType::kTls && conn.sslCtx.has_output()));
}

void watch(const CswmConn& conn, PollWait& wait) {
  if (conn.has_any(kConnUsable)) channel_of(conn).watch(conn, wait);
  if (may_resume(conn)) channel_of(conn).watch_resume(conn, wait);
  if (conn.has_any(kConnDelete)) {
    wait.at_most_until(is_draining(conn) ? conn.deleteTime.load() : Deadline{});
  }
  if (conn.has_any(kConnBroken) && conn.socket() != kNoHostSocket) wait.not_at_all();
  if (conn.type == ConnType::kUdp) wait.at_most_until(MonotonicClock::now() + kUdpWait);
}

std::chrono::microseconds CSWM_GetPollTimeout(const PollWait& wait, bool can_be_woken) {
  const MonotonicClock::duration longest = can_be_woken ? kIdleWait : kWaitWithoutWakeUps;
  const auto left = std::clamp(wait.until - MonotonicClock::now(), {}, longest);
  return std::chrono::ceil<std::chrono::microseconds>(left);
}

// Looks at the sockets without waiting while the spin lasts. True when one of them is ready or a
// pass has been asked for.
bool spin_for_work(Spin& spin, const PollWait& wait) {
  if (!announce_spin()) return true;
  while (spin.go_on()) {
    PollWait look = wait;
    if (is_pass_wanted() || VOS_Select(look.readable, look.writable, 0us) != 0) return true;
  }
  return !announce_sleep_after_spin();
}

// Leaves the ready sockets in `wait`. False when the host cannot wait on them.
bool wait_for_work(const std::vector<CswmConn*>& connections, PollWait& wait) {
  if (!announce_sleep()) wait.not_at_all();
  for (const CswmConn* const conn : connections) watch(*conn, wait);

  const int wake_socket = VOS_GetLocalWakeSocket();
  const bool can_be_woken = wake_socket != kNoHostSocket;
  Spin spin(wait.until);  // only a wait that a wake-up can end may spin instead
  if (can_be_woken && CSWM_GetPollTimeout(wait, true) != 0us && spin_for_work(spin, wait)) {
    wait.not_at_all();
  }
  const auto timeout = CSWM_GetPollTimeout(wait, can_be_woken);
  if (timeout == 0us) {
    announce_awake();
  } else if (wake_socket != kNoHostSocket) {
    wait.readable.add(wake_socket);
  }

  ++g_counters.selects;
  mark_stage(LinkStage::kBeforeSelect);
  const int32_t ready = VOS_Select(wait.readable, wait.writable, timeout);
  mark_stage(LinkStage::kAfterSelect);
  announce_awake();
  if (ready > 0 && wait.readable.contains(wake_socket)) VOS_LocalWakeRecv();
  return ready >= 0;
}

void delete_when_drained(CswmConn& conn) {
  const auto type = static_cast<uint32_t>(conn.type);
  if (!is_draining(conn)) {
    CSWM_NOTICE("Delete conn in poll,conn type is [%u]!", type);
    CSWM_DelConn(conn);
  } else if (MonotonicClock::now() >= conn.deleteTime.load()) {
    CSWM_NOTICE("Delete conn in poll,conn type is [%u] when timeout!", type);
    CSWM_DelConn(conn);
  }
}

void tend(CswmConn& conn, const PollWait& wait) {
  if (conn.has_any(kConnUsable)) {
    const SocketEvents events{wait.readable.contains(conn.socket()),
                              wait.writable.contains(conn.socket())};
    if (events.readable) ++g_counters.readable;
    if (events.writable) ++g_counters.writable;
    channel_of(conn).serve(conn, events);
  }
  if (conn.has_any(kConnDelete)) {
    delete_when_drained(conn);
    return;
  }
  if (conn.has_any(kConnBroken)) {
    conn.change_flags(kConnUsable, 0);
    CSWM_FreeResource(conn);
  }
  if (may_resume(conn)) channel_of(conn).resume(conn);
}

}  // namespace

void CSWM_Poll() {
  static Immortal<std::vector<CswmConn*>> connections;  // kept, so that a pass allocates nothing
  ++g_counters.poll_passes;
  list_connections(*connections);

  PollWait wait;
  if (!wait_for_work(*connections, wait)) {
    CSWM_ERR("Select error! err:%d[%s]", VOS_GetSocketError(),
             host_error_text(VOS_GetSocketError()));
    for (CswmConn* const conn : *connections) conn->mark_broken();
    sleep_unless_exiting(kPauseAfterSelectError);
  }
  for (CswmConn* const conn : *connections) tend(*conn, wait);
  if (!connections->empty() && !network_suspended()) link_owner().poll_pass_done();
}

}  // namespace yrn
