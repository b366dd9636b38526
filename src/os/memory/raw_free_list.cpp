/*
 * Keeps the free raw slices on a singly linked list and joins a released slice with the free
 * slices that touch it. Two chains run through the heads: rs_pNextFree links the free list, and
 * rs_pNext leads to the slice below. A merge finds its neighbours through the second chain, then
 * enters, replaces or drops entries in the first. A slice that leaves the list must also give up
 * the rover, where the next sorting step starts.
 */
#include "os/memory/raw_free_list.h"

#include <utility>

namespace yrn {
namespace {

// The link that names the slice, or null when it is not on the list.
RawSliceHead** link_to(const RawSliceHead& slice) {
  if (pool->raw.free_list == &slice) return &pool->raw.free_list;
  RawSliceHead* const before = VOS_RawFreePred(slice);
  return before ? &before->rs_pNextFree : nullptr;
}

void move_rover_off(const RawSliceHead& slice) {
  RawArea& raw = pool->raw;
  if (raw.rover != &slice) return;
  // Works after the slice has been unlinked too, because its own link still names the entry behind
  // it.
  raw.rover = next_free_raw(slice);
  if (raw.rover == nullptr && raw.free_list != &slice) raw.rover = raw.free_list;
}

// The count spares most neighbours the walk along the list.
bool is_free(const RawSliceHead* slice) {
  return pool->raw.holds(slice) && slice->rs_ulReserve == kRawGuard && slice->rs_usRefCount == 0 &&
         !VOS_RawNotInFreeList(*slice);
}

void absorb(RawSliceHead& lower, RawSliceHead& upper) {
  // The slice above must be found while `upper` still has its length.
  chain_below(raw_slice_above(upper), &lower);
  lower.rs_ulLen += upper.size();
  upper.rs_ulReserve = 0;
}

}  // namespace

RawSliceHead* raw_slice_above(RawSliceHead& slice) {
  if (&slice == pool->raw.top) return nullptr;
  const PhyMemBlock* block = physical_block_of(&slice);
  if (slice.end() < block->pages_end()) return head_at<RawSliceHead>(slice.end());
  // At the end of its block the slice above lies in a later one; blocks without raw slices are
  // passed over.
  while ((block = block->pb_pNext) != nullptr) {
    if (block->pb_ulRawBottom < block->pages_end()) {
      return head_at<RawSliceHead>(block->pb_ulRawBottom);
    }
  }
  return nullptr;
}

void chain_below(RawSliceHead* above, RawSliceHead* slice) {
  (above ? above->rs_pNext : pool->raw.top) = slice;
}

RawSliceHead* next_free_raw(const RawSliceHead& entry) {
  return pool->raw.holds(entry.rs_pNextFree) ? entry.rs_pNextFree : nullptr;
}

bool VOS_RawNotInFreeList(const RawSliceHead& slice) { return link_to(slice) == nullptr; }

RawSliceHead* VOS_RawFreePred(const RawSliceHead& slice) {
  for (RawSliceHead* at = pool->raw.free_list; at && at != &slice; at = next_free_raw(*at)) {
    if (at->rs_pNextFree == &slice) return at;
  }
  return nullptr;
}

void VOS_RawFreeUnlink(RawSliceHead& slice) {
  if (RawSliceHead** link = link_to(slice)) *link = next_free_raw(slice);
  move_rover_off(slice);
}

void VOS_RawFreeReplace(RawSliceHead& old_entry, RawSliceHead& new_entry) {
  if (RawSliceHead** link = link_to(old_entry)) {
    new_entry.rs_pNextFree = next_free_raw(old_entry);
    *link = &new_entry;
  }
  move_rover_off(old_entry);
}

RawNeighbours VOS_RawFreeNeighbours(RawSliceHead& slice) {
  RawSliceHead* const lower = slice.rs_pNext;
  RawSliceHead* const upper = raw_slice_above(slice);
  // Neighbours in the chain may lie in different physical blocks, so they need not touch.
  return {is_free(lower) && lower->end() == start_of(&slice) ? lower : nullptr,
          is_free(upper) && start_of(upper) == slice.end() ? upper : nullptr};
}

RawSliceHead& VOS_RawSliceMerge(RawSliceHead& slice) {
  const auto [lower, upper] = VOS_RawFreeNeighbours(slice);
  if (!lower && !upper) slice.rs_pNextFree = std::exchange(pool->raw.free_list, &slice);
  // `upper` goes first, so that `lower` then takes in both at once: 64, 96 and 128 bytes become 64
  // and 224, then 288.
  if (upper) {
    if (lower) {
      VOS_RawFreeUnlink(*upper);
    } else {
      VOS_RawFreeReplace(*upper, slice);
    }
    absorb(slice, *upper);
  }
  if (!lower) return slice;
  absorb(*lower, slice);
  return *lower;
}

void sort_raw_free_list_a_step() {
  RawArea& raw = pool->raw;
  RawSliceHead* const first = raw.rover ? next_free_raw(*raw.rover) : nullptr;
  RawSliceHead* const second = first ? next_free_raw(*first) : nullptr;
  if (second == nullptr) {
    raw.rover = raw.free_list;
    return;
  }
  // From rover, 300, 100 the order becomes rover, 100, 300. The rover then moves to the 100, so
  // the next step compares the 300 with what follows.
  if (first->rs_ulLen > second->rs_ulLen) {
    first->rs_pNextFree = std::exchange(second->rs_pNextFree, first);
    raw.rover->rs_pNextFree = second;
  }
  raw.rover = raw.rover->rs_pNextFree;
}

}  // namespace yrn
