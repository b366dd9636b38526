// The counters of StatisticInfo. Any thread may count. Each counting call tests the switch itself
// and gives 0 when it counted, else 1.

#pragma once

#include <yrn/statistics.h>

#include <atomic>
#include <cstdint>

namespace yrn {

inline std::atomic<bool> g_ulStatisticSwitch{false};

inline bool statistics_on() { return g_ulStatisticSwitch.load(std::memory_order_relaxed); }

enum class Flow { kReceived, kSent };

// `result` is that of the socket call; a failed one is not counted.
uint32_t Diagnose_API_AddSocketBytes(int32_t result, Flow flow);
uint32_t Diagnose_API_CountDatagram(Flow flow, int32_t result);
uint32_t Diagnose_API_CountUdpPacket(int32_t result, Flow flow);

uint32_t Diagnose_API_AddLoginTimes();
uint32_t Diagnose_API_AddLoginFailTimes();
uint32_t Diagnose_API_AddReconnectTimes();
// Counts a resume that the gateway accepted.
uint32_t Diagnose_API_AddReconnectSuccTimes();

// Keeps the delay of the RTP packet that was timed last.
void record_rtp_delay(Flow flow, uint32_t milliseconds);

// The counters as they are now, with fresh memory figures.
StatisticInfo read_statistics();

// The DIAG task's start-up switches counting on; its exit deletes the rate timer, if there is one.
void Diagnose_InitStatistic();
void stop_rate_timer();

// The rate timer's callback, once a second in the SOCK task.
void Diagnose_CalcUdpRate();

}  // namespace yrn
