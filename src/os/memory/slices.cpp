/*
 * Serves small requests by size class from page groups and takes the slices back. A request tries
 * the free list of its class, then the next uncarved slot of a group, and at last a raw slice. The
 * free slices of one group stand side by side in the list, from pg_pFirstFree to pg_pLastFree, so
 * that an empty group can be cut out in one piece. Free slices carry the links of that list, so
 * guards and links are checked before the list is changed through them.
 */
#include "os/memory/slices.h"

#include "os/memory/checks.h"
#include "os/memory/dump.h"
#include "os/memory/errors.h"
#include "os/memory/gates.h"
#include "os/memory/page_groups.h"
#include "os/memory/raw_slices.h"

namespace yrn {
namespace {

SliceHead* next_free(SliceHead* slice) { return slice->free_words().sh_pNextFree; }
SliceHead* previous_free(SliceHead* slice) { return slice->free_words().sh_pPreFree; }

// `before` may be the anchor in mc_apFreeHead, which spares the first slice a special case.
void link(SliceHead* before, SliceHead* after) {
  before->free_words().sh_pNextFree = after;
  if (after) after->free_words().sh_pPreFree = before;
}

SliceHead* carve(BlkMemCtrl& control, PageGroupHead& group, BlockType type) {
  auto* slice = head_at<SliceHead>(group.pg_pCarve);
  unpoison(start_of(slice) + kGuardSpan, sizeof(SliceHead) - kGuardSpan);
  slice->sh_ulSafe = kSliceGuard;
  slice->sh_pPageGroupHead = &group;
  slice->sh_ucSliceType = group.pg_ucSliceType;
  slice->sh_ucType = type;

  group.pg_pCarve += group.slot_size();
  // Carving starts when the class has no free slice, so the slots carved before are all in use and
  // the used count is also the number carved. Of 8 slots, the eighth closes the group for carving.
  if (++group.pg_ulUsedNum == group.pg_ulSliceNum) {
    control.mc_apCarveGroup[group.pg_ucSliceType] = nullptr;
  }
  ++control.mc_astStat[group.pg_ucSliceType].slices;
  return slice;
}

SliceHead* refuse_damaged(MemoryError error) {
  pool->failures.add(1);
  raise_error(error);
  return nullptr;
}

// A damaged slice stays at the front, so its class fails from then on.
SliceHead* take_first_free(BlkMemCtrl& control, uint8_t slice_class) {
  SliceHead* const anchor = &control.mc_apFreeHead[slice_class].head;
  SliceHead* const slice = next_free(anchor);
  VOS_SliceBorderCheck(control, *slice);
  if (slice->sh_ulSafe != kSliceGuard || !control.holds(slice->sh_pPageGroupHead)) {
    return refuse_damaged(kErrBlkBadFreeSlice);
  }
  if (VOS_SliceRewriteCheck(control, anchor, slice) != kMemOk) {
    return refuse_damaged(kErrBlkRewritten);
  }

  link(anchor, next_free(slice));
  PageGroupHead& group = *slice->sh_pPageGroupHead;
  ++group.pg_ulUsedNum;
  if (slice == group.pg_pLastFree) {
    group.pg_pFirstFree = group.pg_pLastFree = nullptr;
  } else {
    // The free slices of a group stand side by side, so the next one in the list is still its own.
    group.pg_pFirstFree = next_free(slice);
  }
  --control.mc_astStat[slice_class].free;
  ++control.mc_astStat[slice_class].InFree;
  return slice;
}

void* hand_out(SliceHead& slice, uint8_t slice_class, const BlockRequest& request) {
  slice.sh_usRefCount = 1;
  slice.sh_usUsedLen = static_cast<uint16_t>(request.size);
  slice.sh_ulInfo = request.info;
  slice.sh_szFileName = request.file;
  slice.sh_ulLineNo = request.line;
  slice.sh_ulSecond = block_time();
  pool->slice_bytes.add(BlkSlotSize(slice_class));
  pool->blocks_in_use.add(1);
  pool->raw_fallback = false;
  unpoison(slice.data(), request.size);
  return slice.data();
}

// Puts the slice behind the other free slices of its group. False when the link there has been
// overwritten and must not be followed.
bool add_to_free_list(BlkMemCtrl& control, PageGroupHead& group, SliceHead* slice) {
  SliceHead* before = group.pg_pLastFree;
  if (before == nullptr) {
    before = &control.mc_apFreeHead[group.pg_ucSliceType].head;
    group.pg_pFirstFree = slice;
  } else if (!next_link_is_sound(control, *before)) {
    report_rewritten(*before);
    return false;
  }
  slice->free_words().guard();
  // The slice takes over the old link before the next line overwrites it: from A, C first comes B,
  // C and then A, B, C.
  link(slice, next_free(before));
  link(before, slice);
  group.pg_pLastFree = slice;
  ++control.mc_astStat[group.pg_ucSliceType].free;
  return true;
}

bool remove_from_free_list(BlkMemCtrl& control, PageGroupHead& group) {
  // The whole run goes out with one link: A, [B, C], D becomes A, D. Both ends are checked first;
  // the predecessor may be the anchor or a slice in this control's memory, and it must point back
  // at the run.
  SliceHead* const before = previous_free(group.pg_pFirstFree);
  const bool may_follow =
      before == &control.mc_apFreeHead[group.pg_ucSliceType].head || control.holds(before);
  if (!may_follow || next_free(before) != group.pg_pFirstFree) {
    report_rewritten(*group.pg_pFirstFree);
    return false;
  }
  if (!next_link_is_sound(control, *group.pg_pLastFree)) {
    report_rewritten(*group.pg_pLastFree);
    return false;
  }
  link(before, next_free(group.pg_pLastFree));
  return true;
}

void release(BlkMemCtrl& control, PageGroupHead& group, SliceHead& slice) {
  poison(slice.data(), class_size(group.pg_ucSliceType));
  pool->blocks_in_use.subtract(1);
  if (!add_to_free_list(control, group, &slice)) return;  // the slot is lost, and stays counted
  pool->slice_bytes.subtract(group.slot_size());

  // The count falls in any case. The carving group stays although empty, since it still has slots
  // to carve.
  const bool idle =
      --group.pg_ulUsedNum == 0 && &group != control.mc_apCarveGroup[group.pg_ucSliceType];
  // An empty group is given up when memory is low; otherwise its slices stay on the free list for
  // later requests.
  if (idle && control.mc_usLow() && remove_from_free_list(control, group)) {
    retire_group(control, group);
  }
  rearm_gates();
}

}  // namespace

void* VOS_MallocType_X(BlockType type, uint8_t slice_class, const BlockRequest& request) {
  BlkMemCtrl& control = pool->control(type);
  ++control.mc_astStat[slice_class].Malloc;

  SliceHead* const anchor = &control.mc_apFreeHead[slice_class].head;
  // A parked group is taken up when the free list has run out, and the list is then looked at
  // again.
  if (!next_free(anchor) && control.mc_apFreeGroup[slice_class]) unpark_group(control, slice_class);
  if (next_free(anchor)) {
    SliceHead* const slice = take_first_free(control, slice_class);
    return slice ? hand_out(*slice, slice_class, request) : nullptr;
  }

  if (!control.mc_apCarveGroup[slice_class]) VOS_PageGroupNew(control, slice_class);
  if (PageGroupHead* group = control.mc_apCarveGroup[slice_class]) {
    return hand_out(*carve(control, *group, type), slice_class, request);
  }

  // Set before the gates and the raw area are asked, so it holds even when they refuse.
  pool->raw_fallback = true;
  if (!pass_gates(request.info)) return nullptr;
  const size_t size = class_size(slice_class);
  void* const block =
      take_raw_slice({request.info, size, request.file, request.line}, kSystemOwner);
  // The slice is as long as the class, but only what was asked for is the caller's.
  if (block) poison(start_of(block) + request.size, size - request.size);
  return block;
}

uint32_t VOS_FreeType(void*& block, BlkMemCtrl& control, const CallSite& where) {
  SliceHead& slice = *head_before<SliceHead>(block);
  // The head's own address is tested before the group pointer is read from it.
  if (!control.holds(&slice) || !control.holds(slice.sh_pPageGroupHead)) {
    VOS_MemDumpPrintf("\r\nBad slice found when free in file %s at line %u!!!", where.file,
                      where.line);
    return raise_error(kErrBlkBadGroup);
  }
  if (!is_allocated(slice.sh_usRefCount)) {
    VOS_MemDumpPrintf("\r\nRe-Free or free a bad memory block in file %s at line %u !!!",
                      where.file, where.line);
    block = nullptr;
    return raise_error(kErrBlkNotAllocated);
  }
  if (--slice.sh_usRefCount == 0) {
    release(control, *slice.sh_pPageGroupHead, slice);
    block = nullptr;
  }
  return kMemOk;
}

bool reclaim_top_group() {
  BlkMemCtrl& ram = pool->ram;
  PageGroupHead* const group = ram.mc_pGroupList;
  if (!ram.holds(group) || group->pg_ulUsedNum != 0) return false;
  // A group that ends below the page top does not border the free area, so giving it back would
  // not enlarge that area.
  if (group->end() != ram.mc_pCurBlock->pb_ulPageTop) return false;
  // A parked group is not on the free list, and one without free slices has nothing to unlink.
  const bool on_free_list = !remove_if_parked(ram, *group) && group->pg_pFirstFree != nullptr;
  if (on_free_list && !remove_from_free_list(ram, *group)) return false;
  PageGroupHead*& carving = ram.mc_apCarveGroup[group->pg_ucSliceType];
  // Unlike release(), this gives up a carving group too, so carving must not go on in it.
  if (carving == group) carving = nullptr;
  retire_group(ram, *group);
  return true;
}

void* malloc_slice(BlockType preferred, uint32_t info, size_t size, CallSite where) {
  const PoolLock lock;
  // Without a block of the preferred kind the request goes to the RAM slices.
  const BlockType type = pool->control(preferred).mc_pCurBlock ? preferred : BlockType::kRamSlice;
  return VOS_MallocType_X(type, class_for(size), {info, size, where.file, where.line});
}

void* VOS_SramMalloc_X(uint32_t info, size_t size, CallSite where) {
  if (size > kLargestSlice) return VOS_RawMalloc_X(info, kSystemOwner, size, where);
  return malloc_slice(BlockType::kSramSlice, info, size, where);
}

}  // namespace yrn
