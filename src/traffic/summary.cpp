/*
 * Logs one line of traffic figures each time the summary timer fires, as long as counting is on. A
 * single snapshot of the counters feeds the first two of the four text pieces, the growth since
 * the previous summary and the running totals; the other two read g_counters and g_traffic_sources
 * directly. The snapshot then becomes the base for the next growth. That state between calls has
 * no lock and relies on the callback staying in one task.
 */
#include "traffic/summary.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/format.h"
#include "log/log.h"
#include "os/host_socket.h"
#include "os/kernel/product.h"
#include "os/kernel/sdk_state.h"
#include "os/platform.h"
#include "traffic/counters.h"
#include "traffic/sources.h"
#include "traffic/statistics.h"

namespace yrn {
namespace {

// As of the previous summary. Only the SOCK task touches it.
StatisticInfo g_previous;

// 0 when the counters were zeroed in between.
int32_t growth(uint32_t now, uint32_t before) {
  // The difference wraps as unsigned and is then read as signed, so growth across the 32-bit limit
  // comes out right: 5 after 4294967290 gives 11. After a reset, 3 after 500 gives -497, which is
  // shown as 0.
  return std::max(static_cast<int32_t>(now - before), 0);
}

const char* tunnel_status_name() {
  // The order is that of the login states: 0 is offline, 1 online, 2 connecting. A state from 3 up
  // has no entry and must not reach the array.
  constexpr std::array kNames = {"offline", "online", "connecting"};
  const uint32_t status = g_traffic_sources.login_state();
  return status < kNames.size() ? kNames[status] : "unknown";
}

uint32_t minutes_since_start() {
  uint32_t seconds = 0;
  uint32_t microseconds = 0;
  VOS_GetTimeOfDay(seconds, microseconds);
  // Whole minutes, rounded down: 119 seconds give 1. The start time must be in seconds of the same
  // clock.
  return (seconds - sdk_state().start_time) / 60;
}

std::string recent_traffic(const StatisticInfo& now, const StatisticInfo& before) {
  // Each pair is datagrams, then UDP packets, with sent before received. The period is the nominal
  // one, 20000 / 1000 = 20 seconds, not a measured time.
  return format_text(
      "s(%d, %d),r(%d, %d)in %us;", growth(now.datagrams_sent, before.datagrams_sent),
      growth(now.udp_packets_sent, before.udp_packets_sent),
      growth(now.datagrams_received, before.datagrams_received),
      growth(now.udp_packets_received, before.udp_packets_received), kSummaryPeriodMs / 1000);
}

std::string totals(const StatisticInfo& s) {
  // In the traffic pairs received comes before sent, the reverse of recent_traffic(), which
  // matters to whoever reads or parses the line.
  return format_text("vsock(%uB, %uB, %u, %u), ", s.bytes_received, s.bytes_sent,
                     s.datagrams_received, s.datagrams_sent) +
         format_text("sock(%u, %u, %u, %u), ", s.udp_packets_received, s.udp_packets_sent,
                     s.udp_receive_rate, s.udp_send_rate) +
         format_text("times(%u, %u, %u, %u), ", s.logins, s.failed_logins, s.reconnects,
                     s.resumes) +
         format_text("delay(%u, %u)ms, ", s.rtp_receive_delay_ms, s.rtp_send_delay_ms) +
         format_text("m(%u, %u)KB, ", s.free_memory_kb, s.used_memory_kb);
}

// The zeros here and below hold the places of figures that nothing counts on this platform.
std::string link_activity(const TrafficCounters& c) {
  // These figures are read one after another, not from a snapshot, so they need not agree exactly
  // with each other or with totals().
  return format_text("p:%u, s:%u, ", c.poll_passes.get(), c.selects.get()) +
         format_text("t(%u, %u, %uB, %uB), ", c.tls_read_errors.get(), c.tls_write_errors.get(),
                     c.tls_bytes_read.get(), c.tls_bytes_written.get()) +
         format_text("u(%u, %u, %uB, %uB), ", c.udp_receive_failures.get(), c.udp_send_errors.get(),
                     c.udp_bytes_received.get(), c.udp_bytes_sent.get()) +
         format_text("c(%u, %u, 0, 0), ", c.tcp_connect_attempts.get(), c.tls_connect_calls.get()) +
         format_text("e(%u, %u)/(%u, %u), ", c.read_set_entries.get(), c.write_set_entries.get(),
                     c.readable.get(), c.writable.get());
}

// The SSL and UDP figures are buffers still waiting: 120 queued and 117 taken out give 3. Both
// counters only have to be compared as unsigned values, so wrapping does not disturb the
// difference.
std::string tunnel_health(const TrafficCounters& c) {
  return format_text("k:%u, d(%u, %u), de(%u), ", c.keep_alives_sent.get(),
                     c.udp_detect_responses.get(), c.udp_detects_sent.get(), c.vsock_drops.get()) +
         format_text("s(%s, %u, %u), ", tunnel_status_name(), c.connections.get(),
                     static_cast<uint32_t>(g_link_stage.load())) +
         format_text("SSL(%u), ", c.tls_buffers_queued.get() - c.tls_buffers_dequeued.get()) +
         format_text("UDP(%u), ", c.udp_buffers_queued.get() - c.udp_buffers_dequeued.get()) +
         format_text("r_d(%u), s_d(%u), c_d(%u), ", c.receive_drops.get(), c.send_drops.get(),
                     c.capture_drops.get()) +
         format_text("dur(%u m), ", minutes_since_start()) +
         format_text("vs(%u, %u, %u), ", c.selects_timed_out.get(), c.selects_failed.get(),
                     c.selects_ready.get()) +
         format_text("sysFM(%u KB), ls(0, 0),bypass[%d]", VOS_GetSysFreeMemKB(),
                     g_traffic_sources.is_bypass_enabled() ? 1 : 0);
}

}  // namespace

void Diagnose_ShowStatisticCallBack() {
  if (!statistics_on()) return;
  const StatisticInfo now = read_statistics();
  DIAG_NOTICE("%s%s%s%s", recent_traffic(now, g_previous).c_str(), totals(now).c_str(),
              link_activity(g_counters).c_str(), tunnel_health(g_counters).c_str());
  // Stored only after the line is built, or each growth would be 0. It must be the same snapshot
  // that was logged, since counts made after a second reading would fall between two summaries.
  g_previous = now;
  g_traffic_sources.log_udp_statistics();
  g_traffic_sources.show_bypass_sessions();
}

}  // namespace yrn
