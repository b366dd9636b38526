// The static partition: a bump allocator for tables that are made at start-up and never freed.

#pragma once

#include "os/memory/partitions.h"

namespace yrn {

// The partition's size, and how many blocks it can hand out.
void VOS_SetStaticMemCfg(uint32_t size, uint32_t records);

// The manager, as configured.
MemPtInfo static_partition();
uint32_t VOS_StaticMemPtInit();

}  // namespace yrn
