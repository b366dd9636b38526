// How full the pool is, and the two low-memory gates. Reading the level takes no lock.

#pragma once

#include <cstdint>

namespace yrn {

// The numbers are not in order of need.
enum class MemLevel : uint32_t {
  kPlenty = 3,      // 1 MB or more is free
  kEnough = 0,      // less, but at least gate 1
  kBelowGate1 = 1,  // an alert is raised once
  kAtGate2 = 2,     // every allocation fails
};

MemLevel VOS_MemLevel();

// The bytes that no block and no head takes. Back-pressure reads this.
uint32_t VOS_MemAvailable();
uint32_t VOS_MemTotalSize();
uint32_t VOS_MemUsedPercent();
bool VOS_MemIsExhausted();
// Whether page groups are given up as soon as they are empty.
bool VOS_MemIsLow();

// The gates as the per cent of the pool in use.
uint32_t VOS_GetMemGate1Usage();
uint32_t VOS_GetMemGate2Usage();
// Sets the figure from which the next VOS_BlkMemGateInit computes gate 1. Gives 0, or 1 for a
// figure above the present usage of either gate.
uint32_t VOS_SetMemGate1Usage(uint32_t usage_percent);

// The largest slice that can be had now, found by trying; 0 when there is none.
uint32_t VOS_MemLargestSlice();
// Whether such a probe is running. Its failures raise no alert.
bool VOS_MemIsProbing();

// The number of blocks that are allocated. Unlike VOS_MemAvailable, which also counts the heads of
// idle page groups, it comes back to exactly where it was when nothing leaked.
uint32_t pool_blocks_in_use();

}  // namespace yrn
