// The router-style calls that fill, move and compare any memory.

#pragma once

#include <cstddef>
#include <cstdint>

namespace yrn {

// These give kMemOk or kMemNullPointer. The areas of a move may overlap, and be null when empty.
uint32_t VOS_Mem_Set_X(void* to, uint8_t value, size_t length);
uint32_t VOS_MemZero(void* to, size_t length);
uint32_t VOS_Mem_Move_X(void* to, const void* from, size_t length);

// Sets `order` to 1, -1 or 0, comparing unsigned bytes. Gives kMemOk.
uint32_t VOS_Mem_Cmp_X(const void* first, const void* second, size_t length, int32_t& order);

void VOS_MemFillWords(uint32_t* to, uint32_t value, size_t count);
// From the last word down.
void VOS_MemCopyWordsDown(uint32_t* to, const uint32_t* from, size_t count);

}  // namespace yrn
