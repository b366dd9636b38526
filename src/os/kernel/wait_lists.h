// Wait lists: cursors that survive the deletion of the item they stand on. A module that is about
// to delete an item announces it, and every cursor of that type on the item moves to the next.
// All calls take the global section.

#pragma once

#include <cstdint>

namespace yrn {

// Gives the item after the one that `aux` locates, and that item's own auxiliary word. It runs
// inside the global section and must not block.
using WaitListNext = uintptr_t (*)(uintptr_t aux, uintptr_t& next_aux);

inline constexpr uint32_t kWaitListUnknownType = 1;
inline constexpr uint32_t kWaitListBadHandle = 2;
inline constexpr uint32_t kWaitListNoMemory = 3;
inline constexpr uint32_t kWaitListNullHandle = 4;

// Gives 0, or kWaitListNoMemory and the handle 0.
uint32_t VOS_WaitListReg(uint32_t type, uint32_t& handle, WaitListNext next);
// Gives 0, kWaitListNullHandle or kWaitListBadHandle.
uint32_t VOS_WaitListUnReg(uint32_t handle);

// Each gives 0 or kWaitListBadHandle.
uint32_t VOS_WaitListSet(uint32_t handle, uintptr_t item, uintptr_t aux);
uint32_t VOS_WaitListGet(uint32_t handle, uintptr_t& item);
uint32_t VOS_WaitListGetAux(uint32_t handle, uintptr_t& aux);

// Announces the deletion of an item. Gives 0, or kWaitListUnknownType when the type has no cursor.
uint32_t VOS_WaitListDelFromList(uint32_t type, uintptr_t item);

}  // namespace yrn
