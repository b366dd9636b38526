// The remaining small calls of the router-style kernel. Code of this library takes the lock with
// GlobalSection, which also releases it when a task is deleted.

#pragma once

#include <cstdint>

#include "os/global_section.h"
#include "os/system_time.h"

namespace yrn {

// Enter and leave the global section, with and without a level to hand back.
inline void VOS_SplImp_X(uint32_t& level) { level = VOS_SplIMP(); }
inline void VOS_SplX_X(uint32_t /*level*/) { VOS_SplX(); }
inline void VOS_Ker_Lock() { VOS_SplIMP(); }
inline void VOS_Ker_Unlock() { VOS_SplX(); }

// 100 less the idle percentage. That is kVosInvalid until something measures it, which gives 101.
inline uint32_t VOS_GetCpuUsage() {
  uint32_t idle_percent = 0;
  VOS_GetCpuIdle(idle_percent);
  return 100 - idle_percent;
}

}  // namespace yrn
