// The memory steps of the environment's start-up and exit, in the order in which they run. All
// run while no task does, except VOS_AdjustMem.

#pragma once

#include <cstdint>

namespace yrn {

// Empties the block-memory init hook and the memory-check hook.
void reset_memory_config();

// Sizes the partitions, installs their init hooks and takes their system memory. 0, or 1.
uint32_t VOS_MemConfig();

// Registers the static and the DOS partition. 0, kErrMemStaticInit or kErrMemDosInit.
uint32_t MEM_MemoryInit();

// Builds the pool from the host's offer and registers it as a partition. Gives 0; 10 without a
// usable physical block; 1 when the init hook failed. The pool alone needs no other step.
uint32_t VOS_BlkMemInit();

// From now on only late partitions can be registered.
void set_memory_ready();

// Gives the unused tail of the static partition to the DOS partition. 0 or an error number.
uint32_t VOS_AdjustMem();

// Return the partitions' and the pool's memory to the system. Later allocations give null.
uint32_t VOS_MemFreePhyBlocks();
uint32_t VOS_Mem_FreePhyBlocks();

}  // namespace yrn
