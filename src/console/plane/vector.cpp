/*
 * Keeps a growable array of pointers in which null marks an empty slot. Adding picks the first
 * hole and goes through CFG_VectSet, which grows the array when needed; clearing and taking end in
 * trim, which pulls `used` back. Reuse of holes and trimming both rest on fresh slots being
 * zeroed. The items stay the caller's: nothing here frees one.
 */
#include "console/plane/vector.h"

#include "os/kernel/assert.h"
#include "os/memory/allocate.h"
#include "os/memory/plain_memory.h"

namespace yrn {
namespace {

// CFG_VectEnsure tests this before it doubles, so a count stays below 2^29 and, at 8 bytes a
// pointer, the array's length still fits 32 bits.
constexpr uint32_t kMaxSlots = 1U << 28;

// Only emptying the last occupied slot moves `used`. With {A, null, B}, clearing slot 2 takes
// `used` from 3 to 1, past the older hole; clearing slot 0 leaves it at 3.
void trim(CfgVector& vector, uint32_t index) {
  if (index + 1 != vector.used) return;
  while (vector.used > 0 && vector.slots[vector.used - 1] == nullptr) --vector.used;
}

}  // namespace

uint32_t CFG_VectCreate(CfgVector*& vector, uint32_t slots, uint32_t slot_info) {
  vector = nullptr;
  if (!VOS_Assert_X(slots != 0 && slots <= kMaxSlots)) return kCfgBadArgument;
  auto* head = static_cast<CfgVector*>(VOS_Malloc_X(kMemCfgVector, sizeof(CfgVector)));
  if (head == nullptr) return kCfgNoMemory;
  auto* array = static_cast<void**>(VOS_Malloc_X(slot_info, sizeof(void*) * slots));
  if (array == nullptr) {
    VOS_Free_X(head);
    return kCfgNoMemory;
  }
  CFG_VectZero(array, static_cast<uint32_t>(sizeof(void*) * slots));
  *head = {0, slots, array};
  vector = head;
  return kCfgOk;
}

void CFG_VectFree(CfgVector*& vector) {
  if (vector == nullptr) return;
  VOS_Free_X(vector->slots);
  VOS_Free_X(vector);
}

uint32_t CFG_VectEnsure(CfgVector& vector, uint32_t index) {
  uint32_t allocated = vector.allocated;
  // From 1 slot, index 5 gives 2, 4, then 8. `allocated` must not be 0 here.
  while (allocated <= index) {
    if (allocated >= kMaxSlots) return kCfgNoMemory;
    allocated *= 2;
  }
  if (allocated == vector.allocated) return kCfgOk;
  void* grown = VOS_Mem_Realloc_X(vector.slots, sizeof(void*) * allocated);
  if (grown == nullptr) return kCfgNoMemory;
  vector.slots = static_cast<void**>(grown);
  // Zeroes just the added tail; the old items before it must survive.
  CFG_VectZero(vector.slots + vector.allocated,
               static_cast<uint32_t>(sizeof(void*) * (allocated - vector.allocated)));
  vector.allocated = allocated;
  return kCfgOk;
}

uint32_t CFG_VectFirstFree(const CfgVector& vector) {
  for (uint32_t index = 0; index < vector.used; ++index) {
    if (vector.slots[index] == nullptr) return index;
  }
  return vector.used;
}

uint32_t CFG_VectAdd(CfgVector& vector, void* item, uint32_t& index) {
  const uint32_t free_slot = CFG_VectFirstFree(vector);
  const uint32_t result = CFG_VectSet(vector, free_slot, item);
  if (result == kCfgOk) index = free_slot;
  return result;
}

uint32_t CFG_VectSet(CfgVector& vector, uint32_t index, void* item) {
  if (const uint32_t result = CFG_VectEnsure(vector, index); result != kCfgOk) return result;
  vector.slots[index] = item;
  if (index >= vector.used) vector.used = index + 1;
  // Storing null beyond the end raises `used` for a moment, and trim takes it back to the last
  // occupied slot.
  if (item == nullptr) trim(vector, index);
  return kCfgOk;
}

void CFG_VectClear(CfgVector& vector, uint32_t index) {
  if (!VOS_Assert_X(index < vector.allocated)) return;
  vector.slots[index] = nullptr;
  trim(vector, index);
}

void* CFG_VectTake(CfgVector& vector, uint32_t index) {
  // The bound is `allocated`, not `used`, so taking an unused slot of the array gives null without
  // a report.
  if (!VOS_Assert_X(index < vector.allocated)) return nullptr;
  void* item = vector.slots[index];
  CFG_VectClear(vector, index);
  return item;
}

void* CFG_VectGet(const CfgVector& vector, uint32_t index) {
  return index < vector.allocated ? vector.slots[index] : nullptr;
}

void CFG_VectZero(void* address, uint32_t length) {
  if (!VOS_Assert_X(address != nullptr || length == 0)) return;
  if (length != 0) VOS_Assert_X(VOS_Mem_Set_X(address, 0, length) == 0);
}

void CFG_VectCopy(void* destination, const void* source, uint32_t length) {
  if (!VOS_Assert_X((destination != nullptr && source != nullptr) || length == 0)) return;
  if (length != 0) VOS_Assert_X(VOS_Mem_Move_X(destination, source, length) == 0);
}

}  // namespace yrn
