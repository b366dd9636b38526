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

template <BlockType Preferred, uint32_t Size>
void* malloc_fixed(uint32_t info) {
  return malloc_slice(Preferred, info, Size);
}

// The fixed-class allocators. Each takes a module information word.
inline constexpr auto VOS_RamMalloc32 = malloc_fixed<BlockType::kRamSlice, 32>;
inline constexpr auto VOS_RamMalloc64 = malloc_fixed<BlockType::kRamSlice, 64>;
inline constexpr auto VOS_RamMalloc128 = malloc_fixed<BlockType::kRamSlice, 128>;
inline constexpr auto VOS_RamMalloc256 = malloc_fixed<BlockType::kRamSlice, 256>;
inline constexpr auto VOS_RamMalloc512 = malloc_fixed<BlockType::kRamSlice, 512>;
inline constexpr auto VOS_RamMalloc1024 = malloc_fixed<BlockType::kRamSlice, 1024>;
inline constexpr auto VOS_RamMalloc2048 = malloc_fixed<BlockType::kRamSlice, 2048>;
inline constexpr auto VOS_RamMalloc4096 = malloc_fixed<BlockType::kRamSlice, 4096>;

inline constexpr auto VOS_SramMalloc32 = malloc_fixed<BlockType::kSramSlice, 32>;
inline constexpr auto VOS_SramMalloc64 = malloc_fixed<BlockType::kSramSlice, 64>;
inline constexpr auto VOS_SramMalloc128 = malloc_fixed<BlockType::kSramSlice, 128>;
inline constexpr auto VOS_SramMalloc256 = malloc_fixed<BlockType::kSramSlice, 256>;
inline constexpr auto VOS_SramMalloc512 = malloc_fixed<BlockType::kSramSlice, 512>;
inline constexpr auto VOS_SramMalloc1024 = malloc_fixed<BlockType::kSramSlice, 1024>;
inline constexpr auto VOS_SramMalloc2048 = malloc_fixed<BlockType::kSramSlice, 2048>;
inline constexpr auto VOS_SramMalloc4096 = malloc_fixed<BlockType::kSramSlice, 4096>;

}  // namespace yrn
