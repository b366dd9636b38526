// The command line's pointer vectors. Runs in whichever task registers commands or runs a line.

#include "console/cli/vector.h"

#include "os/memory/allocate.h"
#include "os/memory/plain_memory.h"

namespace yrn {

CliVector* CLI_VectorInit(uint32_t n) {
  const size_t slots = n == 0 ? 1 : n;
  auto* vector = static_cast<CliVector*>(VOS_Malloc_X(kCliMemVectorHead, sizeof(CliVector)));
  if (vector == nullptr) return nullptr;
  vector->slots = static_cast<void**>(VOS_Malloc_X(kCliMemVectorSlots, slots * sizeof(void*)));
  if (vector->slots == nullptr) {
    VOS_Free_X(vector);
    return nullptr;
  }
  VOS_Mem_Set_X(vector->slots, 0, slots * sizeof(void*));
  vector->used = 0;
  vector->allocated = slots;
  return vector;
}

void CLI_VectorFree(CliVector* vector) {
  if (vector == nullptr) return;
  VOS_Free_X(vector->slots);
  VOS_Free_X(vector);
}

CliVector* CLI_VectorCopy(const CliVector& vector) {
  auto* copy = static_cast<CliVector*>(VOS_Malloc_X(kCliMemVectorHead, sizeof(CliVector)));
  if (copy == nullptr) return nullptr;
  const size_t bytes = vector.allocated * sizeof(void*);
  copy->slots = static_cast<void**>(VOS_Malloc_X(kCliMemVectorSlots, bytes));
  if (copy->slots == nullptr) {
    VOS_Free_X(copy);
    return nullptr;
  }
  VOS_Mem_Move_X(copy->slots, vector.slots, bytes);
  copy->used = vector.used;
  copy->allocated = vector.allocated;
  return copy;
}

bool CLI_VectorEnsure(CliVector& vector, size_t index) {
  size_t allocated = vector.allocated;
  while (allocated <= index) {
    if (allocated > SIZE_MAX / (2 * sizeof(void*))) return false;
    allocated *= 2;
  }
  if (allocated == vector.allocated) return true;
  void* grown = VOS_Mem_Realloc_X(vector.slots, allocated * sizeof(void*));
  if (grown == nullptr) return false;
  vector.slots = static_cast<void**>(grown);
  VOS_Mem_Set_X(vector.slots + vector.allocated, 0, (allocated - vector.allocated) * sizeof(void*));
  vector.allocated = allocated;
  return true;
}

size_t CLI_VectorFirstEmpty(const CliVector& vector) {
  for (size_t i = 0; i < vector.used; ++i) {
    if (vector.slots[i] == nullptr) return i;
  }
  return vector.used;
}

uint32_t CLI_VectorSet(CliVector& vector, void* item) {
  return CLI_VectorSetIndex(vector, CLI_VectorFirstEmpty(vector), item);
}

uint32_t CLI_VectorSetIndex(CliVector& vector, size_t index, void* item) {
  if (index >= kCliNoSlot || !CLI_VectorEnsure(vector, index)) return kCliNoSlot;
  vector.slots[index] = item;
  if (vector.used <= index) vector.used = index + 1;
  return static_cast<uint32_t>(index);
}

void CLI_VectorUnset(CliVector& vector, size_t index) {
  if (index >= vector.allocated) return;
  vector.slots[index] = nullptr;
  if (index + 1 != vector.used) return;
  vector.used = index;
  while (vector.used != 0 && vector.slots[vector.used - 1] == nullptr) --vector.used;
}

void* CLI_VectorTake(CliVector& vector, size_t index) {
  if (index >= vector.allocated) return nullptr;
  void* item = vector.slots[index];
  CLI_VectorUnset(vector, index);
  return item;
}

void CLI_VectorClear(CliVector& vector) {
  VOS_Mem_Set_X(vector.slots, 0, vector.allocated * sizeof(void*));
  vector.used = 0;
}

uint32_t CLI_VectorCount(const CliVector& vector) {
  uint32_t count = 0;
  for (size_t i = 0; i < vector.used; ++i) count += vector.slots[i] != nullptr ? 1 : 0;
  return count;
}

uint32_t CLI_MemZero(void* buffer, size_t length) {
  if (buffer == nullptr) return kCliMemNullPointer;
  VOS_Mem_Set_X(buffer, 0, length);
  return kCliMemOk;
}

uint32_t CLI_MemCopy(void* destination, const void* source, size_t length) {
  if (destination == nullptr || source == nullptr) return kCliMemNullPointer;
  VOS_Mem_Move_X(destination, source, length);
  return kCliMemOk;
}

}  // namespace yrn
