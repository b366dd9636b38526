// The list of free raw slices, and the merging of a released slice with its free neighbours. No
// call follows a link that leaves the raw area. All expect the pool lock.

#pragma once

#include "os/memory/pool.h"

namespace yrn {

// The slice whose rs_pNext is this one, perhaps in the next physical block; null for the topmost.
RawSliceHead* raw_slice_above(RawSliceHead& slice);

// Makes `slice` the lower neighbour of `above`, or the topmost slice when that is null.
void chain_below(RawSliceHead* above, RawSliceHead* slice);

// The entry behind this one; null at the end of the list and at a damaged link.
RawSliceHead* next_free_raw(const RawSliceHead& entry);

bool VOS_RawNotInFreeList(const RawSliceHead& slice);

// Null for the first entry and for a slice that is not on the list.
RawSliceHead* VOS_RawFreePred(const RawSliceHead& slice);

void VOS_RawFreeUnlink(RawSliceHead& slice);
void VOS_RawFreeReplace(RawSliceHead& old_entry, RawSliceHead& new_entry);

struct RawNeighbours {
  RawSliceHead* lower;
  RawSliceHead* upper;
};
// Those that are free and touch the slice.
RawNeighbours VOS_RawFreeNeighbours(RawSliceHead& slice);

// Enters a released slice in the list, and gives the free slice that now holds it.
RawSliceHead& VOS_RawSliceMerge(RawSliceHead& slice);

// One step of a bubble sort that moves the small slices to the front.
void sort_raw_free_list_a_step();

}  // namespace yrn
