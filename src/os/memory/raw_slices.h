// Raw slices: blocks of any size, cut from the top of the free area or from a free raw slice. All
// calls expect the pool lock.

#pragma once

#include <string_view>

#include "os/memory/pool.h"

namespace yrn {

inline constexpr std::string_view kSystemOwner = "!VOS";

// Four characters as rs_chTaskName holds them.
uint32_t packed_owner(std::string_view owner);

// The data of a new raw slice, or null.
void* take_raw_slice(const BlockRequest& request, std::string_view owner);

// The slice that holds a raw or an aligned block. It may be anywhere if the block is damaged.
RawSliceHead* raw_head_of(void* block);

// Whether the slice lies in the raw area, head and data, and says that it is one.
bool is_sound_raw_slice(RawSliceHead* slice);

// Drops a reference and clears `block` with the last one. kMemOk or kErrBlkBadRawSlice.
uint32_t release_raw_slice(void*& block, const CallSite& where);

// Notes a second free of a raw slice or a mini block in the debug log.
void trace_second_free(const CallSite& where);

}  // namespace yrn
