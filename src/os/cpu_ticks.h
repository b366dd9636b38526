// CPU ticks, in which the run time of tasks and message functions is booked. One tick is a
// nanosecond of the monotonic clock.

#pragma once

#include <cstdint>
#include <optional>

#include "os/task.h"

namespace yrn {

uint64_t OSAL_GetCpuTick();

// Notes the tick of start-up.
void VOS_CpuTickInit();
uint64_t VOS_GetCpuTickSinceStart();

// `ticks` in per cent of `elapsed`, or of the time since start; 0 while that is under 100 ticks.
uint32_t cpu_tick_share(uint64_t ticks, uint64_t elapsed);
uint32_t VOS_CpuTickShare(uint64_t ticks);

// The same in ten-thousandths of the time since start.
uint32_t fine_cpu_tick_share(uint64_t ticks);

// CPU ticks per VOS tick. Start-up leaves it at 0, and then it and the conversions give nothing.
void set_cpu_tick_rate(uint32_t rate);
std::optional<uint32_t> VOS_GetCpuTickRate();

struct VosTicks {
  uint32_t ticks = 0;
  uint32_t remainder = 0;
};
std::optional<VosTicks> VOS_CpuTickToVosTick(uint64_t ticks);
std::optional<uint64_t> VOS_CpuTickToMs(uint64_t ticks);
std::optional<uint64_t> VOS_CpuTickToUs(uint64_t ticks);

// What the switch accounting has booked for a task. 0 or a task error.
uint32_t VOS_GetTaskTotalCpuTick(TaskId id, uint64_t& ticks);

}  // namespace yrn
