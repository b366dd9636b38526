// The pool as a memory partition.

#pragma once

#include "os/memory/partitions.h"

namespace yrn {

// The block-memory init hook: registers a partition for each physical block and sets the gates.
uint32_t VOS_BlkMemGateInit();

MemPtInfo block_partition(MemArea area);
uint32_t VOS_ZepBlkMemPtInit(MemArea area, uint8_t* number = nullptr);

}  // namespace yrn
