// The memory under the pool: where it comes from, and how the pool is laid over it.

#pragma once

#include <span>

#include "os/host_services.h"
#include "os/memory/pool.h"

namespace yrn {

inline constexpr uint32_t kMemNoSystemMemory = 5;
inline constexpr uint32_t kMemNoPhysicalBlock = 10;

// The flag of an offer of SRAM. Any other offer is RAM.
inline constexpr uint32_t kOfferSram = 2;

// Zeroed memory from the C library: kMemOk or kMemNoSystemMemory. Size 0 gives null and kMemOk.
uint32_t VOS_SYS_Malloc(size_t size, uint8_t*& memory);
void VOS_SYS_Free(void* memory);

// Builds an empty pool over the offers, which must ascend in address. Gives kMemOk,
// kMemNoPhysicalBlock or kErrBlkBadOffer.
uint32_t VOS_Mem_GenPhyBlocks(std::span<const PhysicalBlockOffer> offers);

}  // namespace yrn
