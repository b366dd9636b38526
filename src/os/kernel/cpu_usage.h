// The share of the last five minutes in which the idle task did not run, second by second. It would
// be fed at each task switch; the host reports none, so the library itself never feeds it.

#pragma once

#include <array>
#include <cstdint>

#include "os/task.h"

namespace yrn {

struct SecondAndMs {
  uint32_t second = 0;
  uint32_t millisecond = 0;

  constexpr uint64_t total_ms() const { return uint64_t{second} * 1000 + millisecond; }
};

constexpr SecondAndMs VOS_MsToSecMs(uint64_t milliseconds) {
  return {static_cast<uint32_t>(milliseconds / 1000), static_cast<uint32_t>(milliseconds % 1000)};
}

// Times count from start-up. Takes no lock.
class CpuUsageHistory {
 public:
  static constexpr uint32_t kSeconds = 300;

  constexpr explicit CpuUsageHistory(TaskId idle_task = kNoTask) : idle_task_(idle_task) {}

  void VOS_CpuUsageReset();
  // The seconds up to `now` that nothing has accounted for were busy.
  void VOS_CpuUsageAdvance(SecondAndMs now);
  void VOS_CpuUsageSwitchHook(TaskId switched_out, TaskId switched_in, uint64_t now_ms);

  // Over the whole seconds of the window before `now`; 0 until there is one.
  uint32_t busy_percent(uint32_t window_seconds, SecondAndMs now);

 private:
  uint32_t& slot(uint32_t second) { return idle_ms_[second % kSeconds]; }
  void fill_between(uint32_t after, uint32_t last, uint32_t idle_ms);
  void idle_begins(SecondAndMs now);
  void idle_ends(SecondAndMs now);

  TaskId idle_task_;
  std::array<uint32_t, kSeconds> idle_ms_{};
  SecondAndMs now_;  // the slots are current up to here
  SecondAndMs idle_since_;
};

CpuUsageHistory& cpu_usage_history();

// That history's busy percentage up to now.
uint32_t VOS_GetCpuUsage5Sec();
uint32_t VOS_GetCpuUsage1Min();
uint32_t VOS_GetCpuUsage5Min();

}  // namespace yrn
