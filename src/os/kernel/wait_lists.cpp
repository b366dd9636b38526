// There are a handful of cursors at a time, so one list in the order of registration holds them
// all.

#include "os/kernel/wait_lists.h"

#include <algorithm>
#include <list>
#include <new>

#include "host/immortal.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"
#include "os/kernel/time.h"
#include "os/memory/pool_ptr.h"

namespace yrn {
namespace {

constexpr uint32_t kMemWaitLists = 0x110000;

// A handle is a row number below the second of its registration, so that a stale handle is unlikely
// to match the row's next cursor.
constexpr uint32_t kRowBits = 16;
constexpr uint32_t kLastRow = (1U << kRowBits) - 1;

struct WAITLIST_S {
  uint32_t handle;
  uint32_t type;
  WaitListNext next;
  // `next` is given `aux`, not the item, so the two must be set together.
  uintptr_t item = 0;
  uintptr_t aux = 0;
};

Immortal<std::list<WAITLIST_S, PoolAllocator<WAITLIST_S, kMemWaitLists>>> cursors;

WAITLIST_S* find_cursor(uint32_t handle) {
  const auto found = std::ranges::find(*cursors, handle, &WAITLIST_S::handle);
  return found == cursors->end() ? nullptr : &*found;
}

// Rows 1, 2 and 4 in use give 3. Counting from 1 keeps every handle different from 0, the value of
// a failed registration.
uint32_t lowest_free_row() {
  uint32_t row = 1;
  const auto in_row = [&row](const WAITLIST_S& cursor) {
    return (cursor.handle & kLastRow) == row;
  };
  while (std::ranges::any_of(*cursors, in_row)) ++row;
  return row;
}

// `value` is left alone when the handle is unknown.
uint32_t read_cursor(uint32_t handle, uintptr_t WAITLIST_S::*field, uintptr_t& value) {
  const GlobalSection section;
  const WAITLIST_S* cursor = find_cursor(handle);
  if (!cursor) return kWaitListBadHandle;
  value = cursor->*field;
  return 0;
}

}  // namespace

uint32_t VOS_WaitListReg(uint32_t type, uint32_t& handle, WaitListNext next) {
  VOS_Assert_X(next != nullptr);
  // Set before anything can fail, so that both error returns leave 0.
  handle = 0;
  uint32_t now = 0;
  VOS_Tm_NowSecs(now);

  const GlobalSection section;
  const uint32_t row = lowest_free_row();
  // A higher row would run into the bits of the second.
  if (row > kLastRow) return kWaitListNoMemory;
  try {
    // Row 3 at second 5 gives 0x50003. Only the low 16 bits of the second survive the shift, so
    // they repeat after 65536 seconds.
    cursors->push_back({now << kRowBits | row, type, next});
  } catch (const std::bad_alloc&) {
    return kWaitListNoMemory;
  }
  handle = cursors->back().handle;
  return 0;
}

uint32_t VOS_WaitListUnReg(uint32_t handle) {
  if (handle == 0) return kWaitListNullHandle;
  const GlobalSection section;
  const auto has_handle = [handle](const WAITLIST_S& cursor) { return cursor.handle == handle; };
  return cursors->remove_if(has_handle) != 0 ? 0 : kWaitListBadHandle;
}

uint32_t VOS_WaitListSet(uint32_t handle, uintptr_t item, uintptr_t aux) {
  const GlobalSection section;
  WAITLIST_S* cursor = find_cursor(handle);
  if (!cursor) return kWaitListBadHandle;
  cursor->item = item;
  cursor->aux = aux;
  return 0;
}

uint32_t VOS_WaitListGet(uint32_t handle, uintptr_t& item) {
  return read_cursor(handle, &WAITLIST_S::item, item);
}

uint32_t VOS_WaitListGetAux(uint32_t handle, uintptr_t& aux) {
  return read_cursor(handle, &WAITLIST_S::aux, aux);
}

// Call this while the item still exists, since `next` may have to read it to find its successor.
uint32_t VOS_WaitListDelFromList(uint32_t type, uintptr_t item) {
  const GlobalSection section;
  bool type_known = false;
  for (WAITLIST_S& cursor : *cursors) {
    if (cursor.type != type) continue;
    type_known = true;
    if (cursor.item != item) continue;
    // Stays 0 if `next` leaves it unset, so the cursor does not keep the old item's word.
    uintptr_t next_aux = 0;
    cursor.item = cursor.next ? cursor.next(cursor.aux, next_aux) : 0;
    cursor.aux = next_aux;
  }
  // A cursor of the type is enough for 0, even if none stood on the item.
  return type_known ? 0 : kWaitListUnknownType;
}

}  // namespace yrn
