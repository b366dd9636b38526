// The operator's views of the pool that are written to the debug log. Nothing in the library calls
// them. Any thread may.

#pragma once

#include <cstdint>
#include <string_view>

#include "os/memory/statistics.h"

namespace yrn {

void VOS_ShowBlkMemCounters();
void VOS_BlkMemShowArea();

// The line of one slice. A raw slice has none.
void VOS_ShowMemBlock(void* block);

// A line for every carved slice.
void VOS_ShowMemAll();

// A line for each used slice that matches, then the totals of those and of the raw slices.
void VOS_ShowMemUsed();
void VOS_ShowMemBySize(uint32_t size);
void VOS_ShowMemByUsedLen(uint32_t length);
void VOS_ShowMemByInfo(uint32_t module, uint32_t sub);

// Shows nothing, and gives the totals of the owner's raw slices.
BlockTotals VOS_ShowRawMemByName(std::string_view owner);

}  // namespace yrn
