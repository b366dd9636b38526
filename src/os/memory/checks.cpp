/*
 * Tests the guard words at a block's head and at its upper neighbour, and dumps the block that
 * most likely wrote past its end. A missing guard in the block's own head points to an overrun
 * from below, so the search goes down to the nearest intact head; a missing guard above makes the
 * block itself the suspect. Free slices are tested by their guard words and list links instead.
 */
#include "os/memory/checks.h"

#include <algorithm>

#include "os/memory/dump.h"
#include "os/memory/errors.h"
#include "os/print.h"

namespace yrn {
namespace {

// The nearest head at or below `from` that begins with `guard`; null when `floor` comes first.
uint8_t* find_guard_below(uint8_t* from, const uint8_t* floor, uint32_t guard, size_t step) {
  // `from` must lie a whole number of steps from the heads looked for, or the walk passes between
  // them. A `from` below `floor` gives null at once.
  for (uint8_t* at = from; at >= floor; at -= step) {
    if (peek<uint32_t>(at) == guard) return at;
  }
  return nullptr;
}

// The intact slice nearest below the damage: the likely culprit.
SliceHead* slice_before(uint8_t* damage) {
  const PhyMemBlock* block = physical_block_of(damage);
  if (block == nullptr) return nullptr;
  uint8_t* const floor = block->pb_ulAlignStart;
  // Rounds down to a page start counted from `floor`: with pages of 4096 bytes, damage at offset
  // 10000 gives offset 8192.
  uint8_t* const page = damage - (damage - floor) % kPageSize;
  auto* group = head_at<PageGroupHead>(find_guard_below(page, floor, kGroupMark, kPageSize));
  if (group == nullptr || group->pg_ulMagic != kGroupMagic) return nullptr;
  // Starts a whole slot below the damage, or below the end of the carved slots if that is lower.
  // For damage in the first slot this lies under first_slot, and the search gives null.
  uint8_t* const last = std::min(group->pg_pCarve, damage) - group->slot_size();
  return head_at<SliceHead>(
      find_guard_below(last, group->first_slot(), kSliceGuard, group->slot_size()));
}

[[gnu::cold]] bool VOS_SliceBorderSearch(uint8_t* damage) {
  if (SliceHead* culprit = slice_before(damage)) {
    VOS_SliceBorderDump(culprit, damage);
  } else {
    vos_printf("\r\nSlice Memory cross the border but can't get more information!\r\n");
  }
  // True even without a culprit, as the damage itself is certain.
  return true;
}

// False where the page groups of a physical block end.
bool VOS_IsNotPhyBlockEnd(const uint8_t* address) {
  return std::ranges::none_of(pool->blocks(), [address](const PhyMemBlock& block) {
    return address == block.pb_ulPageTop;
  });
}

}  // namespace

bool VOS_SliceBorderCheck(const BlkMemCtrl& control, SliceHead& slice) {
  if (slice.sh_ulSafe != kSliceGuard) return VOS_SliceBorderSearch(start_of(&slice));
  if (!control.holds(slice.sh_pPageGroupHead)) return false;  // the caller refuses such a slice

  PageGroupHead& group = *slice.sh_pPageGroupHead;
  uint8_t* neighbour = start_of(&slice) + group.slot_size();
  uint32_t guard = kSliceGuard;
  // pg_pCarve is where the carved slots end. With three slots carved, the third has no slice above
  // it, so the mark of the next group is read instead, unless the page groups end there.
  if (neighbour >= group.pg_pCarve) {
    neighbour = group.end();
    guard = kGroupMark;
    if (!VOS_IsNotPhyBlockEnd(neighbour)) return false;
  }
  if (peek<uint32_t>(neighbour) == guard) return false;
  VOS_SliceBorderDump(&slice, neighbour);
  return true;
}

bool VOS_PageGroupHeadCheck(PageGroupHead& group) {
  return group.pg_ulMark != kGroupMark && VOS_SliceBorderSearch(start_of(&group));
}

bool VOS_RawBorderCheck(RawSliceHead& slice) {
  const PhyMemBlock* block = physical_block_of(&slice);
  if (block == nullptr) return false;
  if (slice.rs_ulReserve != kRawGuard) {
    // Raw slices differ in length, so the search tries every aligned address rather than stepping
    // by a slot size.
    uint8_t* const culprit =
        find_guard_below(start_of(&slice), block->pb_ulRawBottom, kRawGuard, kPoolAlignment);
    if (culprit) VOS_RawBorderDump(head_at<RawSliceHead>(culprit), start_of(&slice));
    return culprit != nullptr;
  }
  // The end is compared first, so that no guard is read beyond the block's pages.
  if (slice.end() >= block->pages_end() || peek<uint32_t>(slice.end()) == kRawGuard) return false;
  VOS_RawBorderDump(&slice, slice.end());
  return true;
}

uint32_t VOS_SliceRewriteCheck(const BlkMemCtrl& control, const SliceHead* expected_previous,
                               SliceHead* slice) {
  if (slice == nullptr) return VOS_ERR;
  if (!control.holds(slice)) {
    VOS_MemDumpPrintf("\r\n\r\nSliceRewriteCheck the slice address is wrong:%lx\r\n\r\n",
                      address_of(slice));
    return VOS_ERR;
  }
  const FreeWords& words = slice->free_words();
  // The link test comes last because it follows sh_pNextFree, which is worth reading only if the
  // slice's own words are intact.
  const bool intact = words.guarded() && words.sh_pPreFree == expected_previous &&
                      next_link_is_sound(control, *slice);
  return intact ? kMemOk : report_rewritten(*slice);
}

uint32_t report_rewritten(SliceHead& slice) {
  dump_rewritten_slice(slice);
  return raise_error(kErrBlkRewritten);
}

}  // namespace yrn
