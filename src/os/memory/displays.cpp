/*
 * Formats the pool's counters, slices and totals for the debug log. The displays that select used
 * blocks each hand a predicate to show_used, which prints the matching slices, SRAM before RAM,
 * and then applies the same predicate to the raw slices for their totals. Free slices appear only
 * in VOS_ShowMemAll and VOS_ShowMemBlock, where their list links are tested as well.
 */
#include "os/memory/displays.h"

#include "os/debug_log.h"
#include "os/memory/raw_slices.h"
#include "os/memory/walk.h"

namespace yrn {
namespace {

uint32_t percent(uint64_t part, uint64_t whole) {
  // The product is made in 64 bits: 50000000 * 100 would not fit in 32. The result is rounded
  // down, so 1 of 3 gives 33.
  return whole == 0 ? 0 : static_cast<uint32_t>(part * 100 / whole);
}

void show_requests(uint32_t requests, uint32_t failed, uint32_t from_free_list) {
  // One more than the requests, so it is never 0, and widened first so that a full counter does
  // not wrap. The shares come out slightly low: 99 failures in 99 requests show as 99.
  const uint64_t whole = uint64_t{requests} + 1;
  VOS_DebugLog_X("Malloc: %u,\tFail: %u[%u],\tInFree: %u[%u]", requests, failed,
                 percent(failed, whole), from_free_list, percent(from_free_list, whole));
}

bool is_linked_well(SliceHead& slice) {
  BlkMemCtrl& control = pool->control(slice.sh_ucType);
  const PageGroupHead& group = *slice.sh_pPageGroupHead;
  // A slice with a successor in its own group is judged by that successor's back link alone. The
  // group's last free slice, whose link may lead out of the group, and a slice without a successor
  // are judged from the other side, by what precedes them.
  if (SliceHead* next = slice.free_words().sh_pNextFree; next && &slice != group.pg_pLastFree) {
    return control.holds(next) && next->free_words().sh_pPreFree == &slice;
  }
  // The links that lead out of a parked group are not kept up.
  if (group.pg_ulUsedNum == 0 && &slice == group.pg_pFirstFree) return true;
  // The first slice of a class list is preceded by the list head in the control, which is no
  // slice, hence the separate comparison. Any other address must lie among the slices before it is
  // followed.
  SliceHead* const previous = slice.free_words().sh_pPreFree;
  return (previous == &control.mc_apFreeHead[slice.sh_ucSliceType].head ||
          control.holds(previous)) &&
         previous->free_words().sh_pNextFree == &slice;
}

void show_slice(SliceHead& slice) {
  VOS_DebugLog_X("\r\nType: %s\tSlice: %u\tRef: %u\tLen: %u\tInfo: %X",
                 slice.sh_ucType == BlockType::kRamSlice ? "RAM" : "SRAM",
                 class_size(slice.sh_ucSliceType), slice.sh_usRefCount, slice.sh_usUsedLen,
                 slice.sh_ulInfo);
  // Only free slices are in a list, so a used one has no links to judge.
  if (slice.sh_usRefCount == 0 && !is_linked_well(slice)) VOS_DebugLog_X("\tBad free slice!");
}

void for_each_slice_of_both(const std::function<void(SliceHead&)>& visit) {
  for_each_slice(pool->sram, visit);
  for_each_slice(pool->ram, visit);
}

void show_totals(const char* title, BlockTotals totals) {
  VOS_DebugLog_X("\r\n%-9s { Size: %u \tNum: %u \tAverage: %u }", title, totals.size, totals.count,
                 totals.size == 0 ? 0 : totals.size / totals.count);
}

// What the displays can select by, in a block of either kind.
struct UsedBlock {
  uint32_t size;
  uint32_t used_length;
  uint32_t info;
};

void show_used(const std::function<bool(UsedBlock)>& selected) {
  BlockTotals slices;
  for_each_slice_of_both([&](SliceHead& slice) {
    if (slice.sh_usRefCount == 0) return;
    if (!selected({class_size(slice.sh_ucSliceType), slice.sh_usUsedLen, slice.sh_ulInfo})) return;
    show_slice(slice);
    // Sums the used lengths, not the class sizes: slices using 20 and 40 bytes add 60 whatever
    // slots they occupy.
    slices = {slices.size + slice.sh_usUsedLen, slices.count + 1};
  });
  const BlockTotals raw = total_used_raw_slices([&selected](const RawSliceHead& slice) {
    return selected({slice.rs_ulLen, slice.rs_ulUsedLen, slice.rs_ulInfo});
  });
  show_totals("Slice", slices);
  show_totals("Raw-Slice", raw);
  show_totals("All", {slices.size + raw.size, slices.count + raw.count});
}

}  // namespace

void VOS_ShowBlkMemCounters() {
  const PoolLock lock;
  const BlkMemCtrl& ram = pool->ram;
  VOS_DebugLog_X("\r\nPageSwap: %s", ram.mc_usLow() ? "BOOL_TRUE" : "BOOL_FALSE");
  VOS_DebugLog_X("\r\nPageSize: %u[%u],\tRawSize: %u[%u],\tFreeSize: %u[%u]", ram.mc_ulPageUsed,
                 percent(ram.mc_ulPageUsed, ram.mc_ulTotal), ram.mc_ulRawUsed,
                 percent(ram.mc_ulRawUsed, ram.mc_ulTotal), ram.untaken(),
                 percent(ram.untaken(), ram.mc_ulTotal));
  for (uint8_t slice_class = kFirstClass; slice_class <= kLastClass; ++slice_class) {
    const BlkClassStat& stat = ram.mc_astStat[slice_class];
    // The added 1 lowers the share here too: 3 free of 4 slices show as 60.
    VOS_DebugLog_X("\r\nS%d[%u]:  ", slice_class, percent(stat.free, stat.slices + 1));
    show_requests(stat.Malloc, stat.Fail, stat.InFree);
    VOS_DebugLog_X("\r\nOutFPage: %u,\tInFPage: %u,\tOutPSwap: %u,\tInPSwap: %u", stat.OutFPage,
                   stat.InFPage, stat.OutPSwap, stat.InPSwap);
  }
  const RawArea& raw = pool->raw;
  VOS_DebugLog_X("\r\nRAW:");
  show_requests(raw.Malloc, raw.Fail, raw.InFree);
  VOS_DebugLog_X("OutSliceTimes: %u,\tInSliceTimes: %u", raw.OutSliceTimes, raw.InSliceTimes);
}

void VOS_BlkMemShowArea() {
  const PoolLock lock;
  // Null when no RAM block is current, and then the free area is shown as 0.
  const PhyMemBlock* block = pool->ram.mc_pCurBlock;
  VOS_DebugLog_X("\r\n raw slice is 0x%x , slice is 0x%x ,free area is 0x%x total is 0x%x \r\n",
                 pool->raw_bytes.get(), pool->slice_bytes.get(), block ? block->free_area() : 0,
                 pool->ram.mc_ulTotal);
}

void VOS_ShowMemBlock(void* block) {
  if (block == nullptr) return VOS_DebugLog_X("\nNULL Buff Ptr!");
  const PoolLock lock;
  const BlockType type = type_of(block);
  if (type == BlockType::kRamSlice || type == BlockType::kSramSlice) {
    SliceHead& slice = *head_before<SliceHead>(block);
    // The size class and group are read from the head, so the slice is shown only once
    // vouch_for_slice accepts it.
    if (vouch_for_slice(slice, slice.sh_pPageGroupHead)) show_slice(slice);
  } else if (type != BlockType::kRaw && type != BlockType::kAlignedRaw) {
    VOS_DebugLog_X("\nError Buffer type.");
  }
}

void VOS_ShowMemAll() {
  for_each_slice_of_both(show_slice);
  VOS_DebugLog_X("\r\n---------------------------------");
}

void VOS_ShowMemUsed() {
  show_used([](UsedBlock) { return true; });
}

void VOS_ShowMemBySize(uint32_t size) {
  // Compares the class size of a slice or the full length of a raw slice, not the length in use.
  show_used([size](UsedBlock block) { return block.size == size; });
}

void VOS_ShowMemByUsedLen(uint32_t length) {
  show_used([length](UsedBlock block) { return block.used_length == length; });
}

void VOS_ShowMemByInfo(uint32_t module, uint32_t sub) {
  // `module` is expected in the upper half already, as in the kMem constants: 0xDDC70000 with sub
  // 3 looks for 0xDDC70003.
  show_used([=](UsedBlock block) { return info_matches(module | sub, block.info); });
}

BlockTotals VOS_ShowRawMemByName(std::string_view owner) {
  // The name is packed once, before the walk, into the form the heads store.
  return total_used_raw_slices([name = packed_owner(owner)](const RawSliceHead& slice) {
    return slice.rs_chTaskName == name;
  });
}

}  // namespace yrn
