#include "os/kernel/cpu_usage.h"

#include <algorithm>

#include "os/kernel/time.h"

namespace yrn {
namespace {

constexpr uint32_t kMsPerSecond = 1000;

uint32_t usage_until_now(uint32_t window_seconds) {
  return cpu_usage_history().busy_percent(window_seconds, VOS_MsToSecMs(VOS_Tm_MsecSinceStart()));
}

}  // namespace

void CpuUsageHistory::VOS_CpuUsageReset() {
  idle_ms_.fill(0);
  idle_since_ = now_;
}

void CpuUsageHistory::VOS_CpuUsageAdvance(SecondAndMs now) {
  fill_between(now_.second, now.second, 0);
  now_ = now;
}

void CpuUsageHistory::VOS_CpuUsageSwitchHook(TaskId switched_out, TaskId switched_in,
                                             uint64_t now_ms) {
  if (switched_in == idle_task_) {
    idle_begins(VOS_MsToSecMs(now_ms));
  } else if (switched_out == idle_task_) {
    idle_ends(VOS_MsToSecMs(now_ms));
  }
}

uint32_t CpuUsageHistory::busy_percent(uint32_t window_seconds, SecondAndMs now) {
  VOS_CpuUsageAdvance(now);
  const uint32_t seconds = std::min({now.second, window_seconds, kSeconds});
  if (seconds == 0) return 0;
  uint32_t idle_ms = 0;
  for (uint32_t back = 1; back <= seconds; ++back) idle_ms += slot(now.second - back);
  return 100 - idle_ms / seconds / 10;
}

void CpuUsageHistory::fill_between(uint32_t after, uint32_t last, uint32_t idle_ms) {
  const uint32_t count = last > after ? std::min(last - after, kSeconds) : 0;
  for (uint32_t back = 0; back < count; ++back) slot(last - back) = idle_ms;
}

// A clock that has gone back makes the history meaningless.
void CpuUsageHistory::idle_begins(SecondAndMs now) {
  if (now.total_ms() < now_.total_ms()) idle_ms_.fill(0);
  VOS_CpuUsageAdvance(now);
  idle_since_ = now;
}

void CpuUsageHistory::idle_ends(SecondAndMs now) {
  if (now.total_ms() < idle_since_.total_ms()) {
    idle_ms_.fill(0);
  } else if (now.second == idle_since_.second) {
    slot(now.second) += now.millisecond - idle_since_.millisecond;
  } else {
    slot(idle_since_.second) += kMsPerSecond - idle_since_.millisecond;
    fill_between(idle_since_.second, now.second, kMsPerSecond);
    slot(now.second) = now.millisecond;
  }
  now_ = now;
}

CpuUsageHistory& cpu_usage_history() {
  static constinit CpuUsageHistory history;
  return history;
}

uint32_t VOS_GetCpuUsage5Sec() { return usage_until_now(5); }
uint32_t VOS_GetCpuUsage1Min() { return usage_until_now(60); }
uint32_t VOS_GetCpuUsage5Min() { return usage_until_now(CpuUsageHistory::kSeconds); }

}  // namespace yrn
