// What the allocators do as the pool runs low. All but the last expect the pool lock.

#pragma once

#include <string_view>

#include "os/memory/pool.h"

namespace yrn {

inline constexpr uint32_t kPlentyOfMemory = 0x100000;

// Computes both gates from the size of the pool.
void set_gates();

// Below gate 1: raises the alert, and refuses at gate 2.
bool pass_gates_when_short(uint32_t info);

inline bool pass_gates(uint32_t info) {
  return pool->available() >= pool->gate1.get() || pass_gates_when_short(info);
}

// After every release.
inline void rearm_gates() {
  if (pool->available() >= kPlentyOfMemory) pool->gate1_reported = pool->gate2_reported = false;
}

void VOS_MallocFailWarning(uint32_t info);

// Reports that gate 2 is reached. Despite the name nothing restarts: the allocation fails.
void VOS_RebootSystem(uint32_t info);

// Writes the alert to the debug log, with the slices that each module holds.
void VOS_MemUsageReport(std::string_view alert);

// Holds the pool for test allocations whose failures are not to raise alerts.
class Probe {
 public:
  [[nodiscard]] Probe() { pool->probing = true; }
  ~Probe() { pool->probing = false; }

 private:
  PoolLock lock_;
};

}  // namespace yrn
