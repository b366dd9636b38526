#include "traffic/statistics.h"

#include <mutex>

#include "host/immortal.h"
#include "log/log.h"
#include "os/error.h"
#include "os/host_services.h"
#include "os/kernel/sdk_state.h"
#include "os/kernel/timers.h"
#include "os/memory/level.h"
#include "traffic/counters.h"
#include "traffic/rtp_timing.h"

namespace yrn {
namespace {

constexpr uint32_t kRatePeriodMs = 1000;
constexpr uint32_t kKilobyte = 1024;

struct FlowCounters {
  Counter bytes;
  Counter datagrams;
  Counter udp_packets;
  Counter udp_rate;
  Counter rtp_delay_ms;
  uint32_t udp_packets_a_second_ago = 0;
};

struct Statistics {
  FlowCounters received;
  FlowCounters sent;
  Counter logins;
  Counter failed_logins;
  Counter reconnects;
  Counter resumes;

  SockTimer rate_timer;
  std::mutex rate_mutex;  // keeps a rate from being taken halfway through the zeroing
};
constinit Immortal<Statistics> g_statistics;

FlowCounters& counters_of(Flow flow) {
  return flow == Flow::kSent ? g_statistics->sent : g_statistics->received;
}

uint32_t count(Counter& counter, uint32_t amount = 1) {
  if (!statistics_on()) return VOS_ERR;
  counter += amount;
  return VOS_OK;
}

void zero_counters() {
  Statistics& all = *g_statistics;
  const std::lock_guard lock(all.rate_mutex);
  for (FlowCounters* flow : {&all.received, &all.sent}) {
    for (Counter* counter : {&flow->bytes, &flow->datagrams, &flow->udp_packets, &flow->udp_rate,
                             &flow->rtp_delay_ms}) {
      counter->set(0);
    }
    flow->udp_packets_a_second_ago = 0;
  }
  for (Counter* counter : {&all.logins, &all.failed_logins, &all.reconnects, &all.resumes}) {
    counter->set(0);
  }
}

void Diagnose_UpdateMemStatistic(StatisticInfo& info) {
  info.free_memory_kb = VOS_MemAvailable() / kKilobyte;
  info.used_memory_kb = memory_size_megabytes() * kKilobyte - info.free_memory_kb;
}

bool switch_on() {
  SockTimer& timer = g_statistics->rate_timer;
  if (!timer.started()) {
    if (!timer.start(kRatePeriodMs, kTimerPeriodic, [](uintptr_t) { Diagnose_CalcUdpRate(); })) {
      DIAG_ERR("Failed to create timer!");
      return false;
    }
    DIAG_NOTICE("Timer was created!");
  }
  zero_counters();
  g_ulStatisticSwitch = true;
  return true;
}

void switch_off() {
  if (g_statistics->rate_timer.started()) {
    stop_rate_timer();
    DIAG_NOTICE("Timer was deleted!");
  }
  g_ulStatisticSwitch = false;
  reset_rtp_timing();
}

}  // namespace

uint32_t Diagnose_API_AddSocketBytes(int32_t result, Flow flow) {
  return result > 0 ? count(counters_of(flow).bytes, result) : VOS_ERR;
}

uint32_t Diagnose_API_CountDatagram(Flow flow, int32_t result) {
  return result >= 0 ? count(counters_of(flow).datagrams) : VOS_ERR;
}

uint32_t Diagnose_API_CountUdpPacket(int32_t result, Flow flow) {
  return result >= 0 ? count(counters_of(flow).udp_packets) : VOS_ERR;
}

uint32_t Diagnose_API_AddLoginTimes() { return count(g_statistics->logins); }

uint32_t Diagnose_API_AddLoginFailTimes() { return count(g_statistics->failed_logins); }

uint32_t Diagnose_API_AddReconnectTimes() { return count(g_statistics->reconnects); }

uint32_t Diagnose_API_AddReconnectSuccTimes() { return count(g_statistics->resumes); }

void record_rtp_delay(Flow flow, uint32_t milliseconds) {
  counters_of(flow).rtp_delay_ms.set(milliseconds);
}

StatisticInfo read_statistics() {
  const Statistics& all = *g_statistics;
  StatisticInfo info{.bytes_received = all.received.bytes.get(),
                     .bytes_sent = all.sent.bytes.get(),
                     .datagrams_received = all.received.datagrams.get(),
                     .datagrams_sent = all.sent.datagrams.get(),
                     .udp_packets_received = all.received.udp_packets.get(),
                     .udp_packets_sent = all.sent.udp_packets.get(),
                     .udp_send_rate = all.sent.udp_rate.get(),
                     .udp_receive_rate = all.received.udp_rate.get(),
                     .logins = all.logins.get(),
                     .failed_logins = all.failed_logins.get(),
                     .reconnects = all.reconnects.get(),
                     .resumes = all.resumes.get(),
                     .rtp_receive_delay_ms = all.received.rtp_delay_ms.get(),
                     .rtp_send_delay_ms = all.sent.rtp_delay_ms.get()};
  Diagnose_UpdateMemStatistic(info);
  return info;
}

void Diagnose_InitStatistic() {
  reset_rtp_timing();
  g_ulStatisticSwitch = true;
}

void stop_rate_timer() { g_statistics->rate_timer.stop(); }

void Diagnose_CalcUdpRate() {
  const std::lock_guard lock(g_statistics->rate_mutex);
  for (FlowCounters* flow : {&g_statistics->received, &g_statistics->sent}) {
    const uint32_t packets = flow->udp_packets.get();
    flow->udp_rate.set(packets - std::exchange(flow->udp_packets_a_second_ago, packets));
  }
}

extern "C" uint32_t YRN_API_SetStatisticSwitch(uint32_t on) {
  if (!environment_ready() || on > 1) return VOS_ERR;
  if (on == 1) return switch_on() ? VOS_OK : VOS_ERR;
  switch_off();
  return VOS_OK;
}

extern "C" void YRN_API_GetStatisticResult(StatisticInfo* out) {
  if (!environment_ready()) return;
  if (!out) return DIAG_ERR("Statistic information struct is NULL!");
  *out = read_statistics();
}

}  // namespace yrn
