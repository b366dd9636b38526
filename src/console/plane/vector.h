// The configuration plane's growable vector of pointers, also used by the configuration file. It
// takes no lock: its owner guards it.

#pragma once

#include <cstdint>

namespace yrn {

inline constexpr uint32_t kCfgOk = 0;
inline constexpr uint32_t kCfgBadArgument = 1;
inline constexpr uint32_t kCfgNoMemory = 21;

inline constexpr uint32_t kMemCfgSlots = 0x1700006;
inline constexpr uint32_t kMemCfgVector = 0x1700291;

struct CfgVector {
  uint32_t used;       // one past the last occupied slot
  uint32_t allocated;  // at least 1
  void** slots;        // null when empty; always null from `used` on
};

// A vector with `slots` empty slots (at least 1), its array under `slot_info`. 0 or 21.
uint32_t CFG_VectCreate(CfgVector*& vector, uint32_t slots, uint32_t slot_info = kMemCfgSlots);
// Frees the array and the head, not what the slots point to; clears `vector`.
void CFG_VectFree(CfgVector*& vector);
// Doubles the array until the index lies in it. 0 or 21, which leaves it as it was.
uint32_t CFG_VectEnsure(CfgVector& vector, uint32_t index);
// The first empty slot below `used`, else `used`.
uint32_t CFG_VectFirstFree(const CfgVector& vector);
uint32_t CFG_VectAdd(CfgVector& vector, void* item, uint32_t& index);
uint32_t CFG_VectSet(CfgVector& vector, uint32_t index, void* item);
// Both empty the slot and bring `used` back to one past the last occupied slot.
void CFG_VectClear(CfgVector& vector, uint32_t index);
void* CFG_VectTake(CfgVector& vector, uint32_t index);
// The item of a slot, or null beyond the array.
void* CFG_VectGet(const CfgVector& vector, uint32_t index);

void CFG_VectZero(void* address, uint32_t length);
void CFG_VectCopy(void* destination, const void* source, uint32_t length);

}  // namespace yrn
