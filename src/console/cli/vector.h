// The command line's one container: a growable array of pointer slots with holes. Every table of
// the command line is one, and so are the element vectors that modules fill before they install a
// command. A vector owns its head and its slot array, never the items. No lock: callers serialise.

#pragma once

#include <cstddef>
#include <cstdint>

namespace yrn {

inline constexpr uint32_t kCliMemVectorHead = 0x01500240;
inline constexpr uint32_t kCliMemVectorSlots = 0x01500006;

// What a store answers when the slot array could not grow; the vector is then unchanged.
inline constexpr uint32_t kCliNoSlot = 0xFFFFFFFF;

inline constexpr uint32_t kCliMemOk = 0;
inline constexpr uint32_t kCliMemNullPointer = 20;

struct CliVector {
  size_t used;       // one past the highest slot in use; every slot from here on is null
  size_t allocated;  // at least 1
  void** slots;
};

// A vector of n slots (0 counts as 1), none in use. Null when memory is short.
[[nodiscard]] CliVector* CLI_VectorInit(uint32_t n);
void CLI_VectorFree(CliVector* vector);
// Shares the items, holes kept where they are. Null when memory is short.
[[nodiscard]] CliVector* CLI_VectorCopy(const CliVector& vector);

// Grows the slot array by doubling until `index` is below its size. False, and no change, when
// memory is short.
bool CLI_VectorEnsure(CliVector& vector, size_t index);
// The lowest hole below the used count, or the used count.
size_t CLI_VectorFirstEmpty(const CliVector& vector);

// Stores in the lowest hole, or after the last slot in use. The slot, or kCliNoSlot.
uint32_t CLI_VectorSet(CliVector& vector, void* item);
// Overwrites what the slot held. The index, or kCliNoSlot.
uint32_t CLI_VectorSetIndex(CliVector& vector, size_t index, void* item);
// Clears a slot; clearing the top one lowers the used count past every hole below it.
void CLI_VectorUnset(CliVector& vector, size_t index);
// As CLI_VectorUnset, giving what the slot held. Null beyond the slot array.
void* CLI_VectorTake(CliVector& vector, size_t index);
// Clears every slot and sets the used count to 0; the items are not freed and the array keeps its
// size.
void CLI_VectorClear(CliVector& vector);
uint32_t CLI_VectorCount(const CliVector& vector);

// The item of a slot, or null for a hole or a slot beyond the array.
template <typename T>
T* CLI_VectorSlot(const CliVector& vector, size_t index) {
  return index < vector.allocated ? static_cast<T*>(vector.slots[index]) : nullptr;
}

// Calls `visit` with each item, in slot order, skipping the holes.
template <typename T, typename Visit>
void CLI_VectorForEach(const CliVector& vector, Visit&& visit) {
  for (size_t i = 0; i < vector.used; ++i) {
    if (vector.slots[i] != nullptr) visit(static_cast<T*>(vector.slots[i]));
  }
}

// 0, or kCliMemNullPointer for a null buffer.
uint32_t CLI_MemZero(void* buffer, size_t length);
// Overlapping areas are allowed. 0, or kCliMemNullPointer for a null pointer.
uint32_t CLI_MemCopy(void* destination, const void* source, size_t length);

}  // namespace yrn
