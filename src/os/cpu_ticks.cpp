#include "os/cpu_ticks.h"

#include <atomic>

#include "host/monotonic_clock.h"
#include "os/config.h"
#include "os/global_section.h"
#include "os/task_table.h"

namespace yrn {
namespace {

struct CpuTicks {
  std::atomic<uint64_t> at_start{0};
  std::atomic<uint32_t> rate{0};
};
constinit CpuTicks state;

std::optional<uint64_t> convert(uint64_t ticks, uint64_t units_per_vos_tick) {
  const uint64_t ticks_per_unit = units_per_vos_tick != 0 ? state.rate / units_per_vos_tick : 0;
  if (ticks_per_unit == 0) return std::nullopt;
  return ticks / ticks_per_unit;
}

}  // namespace

uint64_t OSAL_GetCpuTick() {
  return static_cast<uint64_t>(MonotonicClock::now().time_since_epoch().count());
}

void VOS_CpuTickInit() { state.at_start = OSAL_GetCpuTick(); }

uint64_t VOS_GetCpuTickSinceStart() { return OSAL_GetCpuTick() - state.at_start; }

uint32_t cpu_tick_share(uint64_t ticks, uint64_t elapsed) {
  const uint64_t one_per_cent = elapsed / 100;
  return one_per_cent != 0 ? static_cast<uint32_t>(ticks / one_per_cent) : 0;
}

uint32_t VOS_CpuTickShare(uint64_t ticks) {
  return cpu_tick_share(ticks, VOS_GetCpuTickSinceStart());
}

uint32_t fine_cpu_tick_share(uint64_t ticks) {
  return cpu_tick_share(ticks, VOS_GetCpuTickSinceStart() / 100);
}

void set_cpu_tick_rate(uint32_t rate) { state.rate = rate; }

std::optional<uint32_t> VOS_GetCpuTickRate() {
  const uint32_t rate = state.rate;
  return rate != 0 ? std::optional(rate) : std::nullopt;
}

std::optional<VosTicks> VOS_CpuTickToVosTick(uint64_t ticks) {
  const auto rate = VOS_GetCpuTickRate();
  if (!rate) return std::nullopt;
  return VosTicks{static_cast<uint32_t>(ticks / *rate), static_cast<uint32_t>(ticks % *rate)};
}

std::optional<uint64_t> VOS_CpuTickToMs(uint64_t ticks) {
  return convert(ticks, vos_config().ms_per_tick);
}

std::optional<uint64_t> VOS_CpuTickToUs(uint64_t ticks) {
  return convert(ticks, uint64_t{vos_config().ms_per_tick} * 1000);
}

uint32_t VOS_GetTaskTotalCpuTick(TaskId id, uint64_t& ticks) {
  const GlobalSection section;
  const auto [task, error] = look_up_task(id);
  if (task) ticks = task->cpu_used;
  return error;
}

}  // namespace yrn
