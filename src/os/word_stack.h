// A bounded stack of words in the DOS partition. The calls take no lock. Each refuses what is not a
// stack, and gives 0 or -1 unless said otherwise.

#pragma once

#include <cstdint>

namespace yrn {

// The words follow in the same block.
struct VOS_STACK_S {
  uint32_t magic;
  uintptr_t* top;  // the next free word
  uintptr_t* base;
  uint32_t capacity;
};

// Null for a capacity of 0, and without memory.
VOS_STACK_S* VOS_StackCreate(uint32_t capacity);
int32_t VOS_StackDelete(VOS_STACK_S* stack);

int32_t VOS_StackPush(uintptr_t word, VOS_STACK_S* stack);
int32_t VOS_StackPop(uintptr_t& word, VOS_STACK_S* stack);
int32_t VOS_StackTop(uintptr_t& word, const VOS_STACK_S* stack);

// The number of words held, or -1.
int32_t VOS_StackCount(const VOS_STACK_S* stack);

}  // namespace yrn
