#include "os/word_stack.h"

#include <new>

#include "os/error.h"
#include "os/memory/partitions.h"

namespace yrn {
namespace {

constexpr uint32_t kStackMagic = 374;

bool is_stack(const VOS_STACK_S* stack) { return stack && stack->magic == kStackMagic; }

}  // namespace

VOS_STACK_S* VOS_StackCreate(uint32_t capacity) {
  if (capacity == 0) return nullptr;
  void* block = VOS_MemAlloc(0, kDosPartition, sizeof(VOS_STACK_S) + capacity * sizeof(uintptr_t));
  if (!block) return nullptr;
  auto* words = reinterpret_cast<uintptr_t*>(static_cast<VOS_STACK_S*>(block) + 1);
  return new (block) VOS_STACK_S{kStackMagic, words, words, capacity};
}

int32_t VOS_StackDelete(VOS_STACK_S* stack) {
  if (!is_stack(stack)) return -1;
  stack->magic = 0;
  if (VOS_MemFree(0, stack) == VOS_OK) return 0;
  stack->magic = kStackMagic;
  return -1;
}

int32_t VOS_StackPush(uintptr_t word, VOS_STACK_S* stack) {
  if (!is_stack(stack) || stack->top == stack->base + stack->capacity) return -1;
  *stack->top++ = word;
  return 0;
}

int32_t VOS_StackPop(uintptr_t& word, VOS_STACK_S* stack) {
  if (VOS_StackTop(word, stack) != 0) return -1;
  --stack->top;
  return 0;
}

int32_t VOS_StackTop(uintptr_t& word, const VOS_STACK_S* stack) {
  if (VOS_StackCount(stack) <= 0) return -1;
  word = stack->top[-1];
  return 0;
}

int32_t VOS_StackCount(const VOS_STACK_S* stack) {
  return is_stack(stack) ? static_cast<int32_t>(stack->top - stack->base) : -1;
}

}  // namespace yrn
