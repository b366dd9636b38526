/*
 * Steps through the memory blocks of the pool from head to head, each head telling where the next
 * one starts, and calls `visit` for those that look sound. Damage that leaves the way forward
 * known is skipped; damage to a length ends the walk of that memory block, and the next block is
 * still tried. The lock is taken by the walks over a whole control block and over the raw slices,
 * so visitors run with it held.
 */
#include "os/memory/walk.h"

#include "os/debug_log.h"

namespace yrn {
namespace {

bool can_be_walked(PageGroupHead& group) {
  return is_slice_class(group.pg_ucSliceType) && group.pg_pCarve <= group.end();
}

void walk_groups(const PhyMemBlock& block, const std::function<void(PageGroupHead&)>& visit) {
  for (uint8_t* at = block.pb_ulAlignStart; at < block.pb_ulPageTop;) {
    auto& group = *head_at<PageGroupHead>(at);
    // A group of 0 pages would keep the loop in place, and one that ends past the page top would
    // lead into foreign memory.
    if (group.pg_usPages == 0 || group.end() > block.pb_ulPageTop) {
      return VOS_DebugLog_X("\n!!!Physical memory block RAW-Overflow");
    }
    if (can_be_walked(group)) {
      visit(group);
    } else {
      VOS_DebugLog_X("\r\nBad page-group found.");
    }
    // Also reached after a bad group, whose page count has passed the test above.
    at = group.end();
  }
}

void walk_raw_slices(const PhyMemBlock& block, const std::function<void(RawSliceHead&)>& visit) {
  for (uint8_t* at = block.pb_ulRawBottom; at < block.pages_end();) {
    auto& slice = *head_at<RawSliceHead>(at);
    if (slice.rs_ucType != BlockType::kRaw ||
        (slice.rs_usRefCount == kBadRefCount && slice.rs_pNext == nullptr)) {
      return VOS_DebugLog_X("\r\nMeet bad slice, dump stop.");
    }
    if (slice.end() > block.pages_end() || slice.rs_ulLen % kPoolAlignment != 0) {
      return VOS_DebugLog_X("\n!!!Physical memory block RAW-Overflow.");
    }
    visit(slice);
    at = slice.end();
  }
}

}  // namespace

void for_each_group(const BlkMemCtrl& control, const std::function<void(PageGroupHead&)>& visit) {
  const PoolLock lock;
  for (const PhyMemBlock* at = control.mc_pCurBlock; at; at = at->pb_pPrev) walk_groups(*at, visit);
}

// Takes no lock itself; callers run it from within a for_each_group visit.
void for_each_slice(PageGroupHead& group, const std::function<void(SliceHead&)>& visit) {
  uint8_t* at = group.first_slot();
  for (; at + group.slot_size() <= group.pg_pCarve; at += group.slot_size()) {
    auto& slice = *head_at<SliceHead>(at);
    if (vouch_for_slice(slice, &group)) visit(slice);
  }
  // A sound carve mark lies a whole number of slots from the first. At two and a half slots, two
  // are visited and the rest is reported.
  if (at != group.pg_pCarve) VOS_DebugLog_X("\r\nBad page-group found.");
}

void for_each_slice(const BlkMemCtrl& control, const std::function<void(SliceHead&)>& visit) {
  for_each_group(control, [&visit](PageGroupHead& group) { for_each_slice(group, visit); });
}

void for_each_raw_slice(const std::function<void(RawSliceHead&)>& visit) {
  const PoolLock lock;
  for (const PhyMemBlock* at = pool->ram.mc_pLastBlock; at; at = at->pb_pNext) {
    walk_raw_slices(*at, visit);
  }
}

// The order matters: the control block is looked up only once class and group agree. Visitors rely
// on the class test when they index tables by sh_ucSliceType.
bool vouch_for_slice(const SliceHead& slice, const PageGroupHead* group) {
  const bool sound = is_slice_class(slice.sh_ucSliceType) && slice.sh_pPageGroupHead == group &&
                     pool->control(slice.sh_ucType).holds(group);
  if (!sound) VOS_DebugLog_X("\r\nFound bad slice when dump.");
  return sound;
}

}  // namespace yrn
