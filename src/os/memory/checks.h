// The checks on the allocation and free roads. On intact memory each reads two or three words; on
// damage it prints a dump to the console and changes nothing. All expect the pool lock.

#pragma once

#include "os/memory/pool.h"

namespace yrn {

// These look at the guard of the head and of its upper neighbour. True when one is gone.
bool VOS_SliceBorderCheck(const BlkMemCtrl& control, SliceHead& slice);
bool VOS_RawBorderCheck(RawSliceHead& slice);

// True when the group's own mark is gone.
bool VOS_PageGroupHeadCheck(PageGroupHead& group);

// Whether a free slice was written to. Gives kMemOk, 1 for an address outside the slices, or
// kErrBlkRewritten.
uint32_t VOS_SliceRewriteCheck(const BlkMemCtrl& control, const SliceHead* expected_previous,
                               SliceHead* slice);

// Whether the free slice's sh_pNextFree is null or names a free slice.
inline bool next_link_is_sound(const BlkMemCtrl& control, SliceHead& slice) {
  SliceHead* const next = slice.free_words().sh_pNextFree;
  if (next == nullptr) return true;
  // Either sign will do, as the damage may be the other slice's.
  return control.holds(next) && (next->free_words().sh_pPreFree == &slice ||
                                 (next->sh_ulSafe == kSliceGuard && next->sh_usRefCount == 0));
}

// Dumps a free slice that was written to, and raises kErrBlkRewritten.
uint32_t report_rewritten(SliceHead& slice);

}  // namespace yrn
