/*
 * Thin wrappers over the C library that add null checks and a fixed result range, plus two word
 * loops.
 */
#include "os/memory/plain_memory.h"

#include <algorithm>
#include <cstring>

#include "os/memory/allocate.h"

namespace yrn {

uint32_t VOS_Mem_Set_X(void* to, uint8_t value, size_t length) {
  if (to == nullptr) return kMemNullPointer;
  std::memset(to, value, length);
  return kMemOk;
}

uint32_t VOS_MemZero(void* to, size_t length) { return VOS_Mem_Set_X(to, 0, length); }

uint32_t VOS_Mem_Move_X(void* to, const void* from, size_t length) {
  if (length == 0) return kMemOk;
  if (to == nullptr || from == nullptr) return kMemNullPointer;
  std::memmove(to, from, length);
  return kMemOk;
}

uint32_t VOS_Mem_Cmp_X(const void* first, const void* second, size_t length, int32_t& order) {
  // memcmp promises only a sign, so -37 becomes -1. Empty areas never reach it and may be null.
  order = length == 0 ? 0 : std::clamp(std::memcmp(first, second, length), -1, 1);
  return kMemOk;
}

void VOS_MemFillWords(uint32_t* to, uint32_t value, size_t count) { std::fill_n(to, count, value); }

// Lets the target overlap the source from above: moving words 0 to 2 up by one writes word 3
// first, before anything unread is overwritten.
void VOS_MemCopyWordsDown(uint32_t* to, const uint32_t* from, size_t count) {
  while (count-- > 0) to[count] = from[count];
}

}  // namespace yrn
