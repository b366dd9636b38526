// Slices: blocks of up to 4096 bytes in eight size classes, taken and given back in constant time.

#pragma once

#include "os/memory/pool.h"

namespace yrn {

// A slice of the class from the RAM or the SRAM control block; a raw slice of that size when no
// page group can be had; or null. Expects the pool lock.
void* VOS_MallocType_X(BlockType type, uint8_t slice_class, const BlockRequest& request);

// Drops a reference and clears `block` with the last one. Gives kMemOk, or after a line on the
// console kErrBlkBadGroup or kErrBlkNotAllocated. Expects the pool lock.
uint32_t VOS_FreeType(void*& block, BlkMemCtrl& control, const CallSite& where);

// Gives the topmost page group of RAM back to the free area, if no slice of it is in use. Without
// this, one burst of small blocks would leave the raw slices a fifth of the pool for good. Expects
// the pool lock.
bool reclaim_top_group();

// From SRAM if the host offers any, else from RAM. Slices pass no gate here.
[[nodiscard]] void* VOS_SramMalloc_X(uint32_t info, size_t size, CallSite where = CallSite::here());
[[nodiscard]] void* malloc_slice(BlockType preferred, uint32_t info, size_t size,
                                 CallSite where = CallSite::here());

// The fixed-class allocators: VOS_RamMalloc<32> to VOS_SramMalloc<4096>.
template <uint32_t Size>
concept ClassSize = Size <= kLargestSlice&& Size == class_size(class_for(Size));

template <uint32_t Size>
requires ClassSize<Size>
void* VOS_RamMalloc(uint32_t info) { return malloc_slice(BlockType::kRamSlice, info, Size); }

template <uint32_t Size>
requires ClassSize<Size>
void* VOS_SramMalloc(uint32_t info) { return malloc_slice(BlockType::kSramSlice, info, Size); }

}  // namespace yrn
