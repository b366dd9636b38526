// The DOS partition: blocks of any size in up to ten areas, split when taken and joined when freed.

#pragma once

#include "os/memory/partitions.h"

namespace yrn {

enum class DosFit : uint8_t { kNext = 0, kBest = 1, kWorst = 2 };

// These take effect when a partition is created. The smallest block includes its head word.
void VOS_SetDosMemSize(uint32_t size);
void VOS_SetDosMemMinBlock(uint32_t size);
void VOS_SetDosMemMaxBlocks(uint16_t count);
// 0, or 1 for an unknown mode.
uint32_t VOS_SetDosMemMode(DosFit mode);

// The manager, as configured. With a non-zero flag, the argument of CreatePt points to a DosFit.
MemPtInfo dos_partition();
uint32_t VOS_DosMemPtInit();

// Prints the blocks that an owner holds in the partition registered by VOS_DosMemPtInit.
void DosMemShowPidAlloc(uint32_t owner);

}  // namespace yrn
