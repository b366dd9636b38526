/*
 * Moves runs of pages between the free area and the size classes. A class that needs room gets a
 * new group on top of the current block or takes over an idle one, and finds it in
 * mc_apCarveGroup, as nothing is returned. A group whose slices are all free rejoins the free area
 * if it is topmost; otherwise it is parked, to be unparked for its own class or carved anew. Page
 * totals and class statistics have to follow each of these moves.
 */
#include "os/memory/page_groups.h"

#include <algorithm>

#include "os/memory/checks.h"

namespace yrn {
namespace {

// With a smaller free area, idle groups are used again before new pages are taken.
constexpr uint32_t kSwapMargin = 10'000'000;

// Forgets the group's former slices. For a group that was in use, forget_slices must run first,
// since it needs the old class and carve position. One page of class 5 gives (4256 - 112) / 80 =
// 51 slices.
void start_carving(BlkMemCtrl& control, PageGroupHead& group, uint8_t slice_class) {
  poison(group.first_slot(), group.size() - kGroupHeadSize);
  group.pg_pNextFree = nullptr;
  group.pg_pCarve = group.first_slot();
  group.pg_ucSliceType = slice_class;
  group.pg_ulSliceNum = (group.size() - kGroupHeadSize) / group.slot_size();
  group.pg_ulUsedNum = 0;
  group.pg_pFirstFree = group.pg_pLastFree = nullptr;
  control.mc_apCarveGroup[slice_class] = &group;
}

void add_group(BlkMemCtrl& control, PhyMemBlock& block, uint8_t slice_class, uint32_t pages) {
  auto& group = *head_at<PageGroupHead>(block.pb_ulPageTop);
  unpoison(&group, kGroupHeadSize);
  poison(&group, kGuardSpan);
  group.pg_ulMark = kGroupMark;
  group.pg_ulMagic = kGroupMagic;
  group.pg_usPages = static_cast<uint16_t>(pages);
  group.pg_pNext = std::exchange(control.mc_pGroupList, &group);
  start_carving(control, group, slice_class);

  block.pb_ulPageTop = group.end();
  control.mc_ulPageUsed += group.size();
  pool->slice_bytes.add(kGroupHeadSize);
}

// Takes off only the slots before pg_pCarve: in class 5, a carve position 800 bytes past the first
// slot means 800 / 80 = 10 slices. They must all be free, as both counts drop by the same number.
void forget_slices(BlkMemCtrl& control, PageGroupHead& group) {
  BlkClassStat& stat = control.mc_astStat[group.pg_ucSliceType];
  const auto carved =
      static_cast<uint32_t>(group.pg_pCarve - group.first_slot()) / group.slot_size();
  stat.free -= carved;
  stat.slices -= carved;
}

void remove_top_group(BlkMemCtrl& control, PageGroupHead& group) {
  forget_slices(control, group);
  group.pg_ulMark = 0;
  group.pg_ulMagic = 0;
  // The list runs from newest to oldest, so this unlinks the right group only while the topmost
  // one is also the newest.
  control.mc_pGroupList = group.pg_pNext;
  control.mc_ulPageUsed -= group.size();
  pool->slice_bytes.subtract(kGroupHeadSize);

  PhyMemBlock& block = *control.mc_pCurBlock;
  block.pb_ulPageTop = start_of(&group);
  if (block.pb_pPrev && block.pb_ulPageTop == block.pb_ulAlignStart) {
    control.mc_pCurBlock = block.pb_pPrev;
  }
}

// Page groups stop growing at four fifths of the pool, so that raw slices keep some room.
uint32_t pages_for_groups(BlkMemCtrl& control) {
  // 64 bits keep the products from wrapping. Of 100 pages, 80 in use still allow growth, as 400 >
  // 400 is false; 81 do not.
  const bool grown = uint64_t{control.mc_ulPageUsed} * 5 > uint64_t{control.mc_ulTotal} * 4;
  const uint32_t pages = grown ? 0 : control.mc_pCurBlock->free_area() / kPageSize;
  if (pages > 0 || control.mc_pCurBlock == control.mc_pLastBlock) return pages;
  control.mc_pCurBlock = control.mc_pCurBlock->pb_pNext;
  return control.mc_pCurBlock->free_area() / kPageSize;
}

}  // namespace

void VOS_PageGroupNew(BlkMemCtrl& control, uint8_t slice_class) {
  if (control.mc_pCurBlock == nullptr) return;
  if (control.untaken() < kSwapMargin) {
    VOS_PageGroupSwap(control, slice_class);
    // A group here means that the swap succeeded, provided the class had none to carve on entry.
    if (control.mc_apCarveGroup[slice_class]) return;
  }
  const uint32_t pages = std::min(pages_for_groups(control), control.mc_aulGroupPages[slice_class]);
  if (pages > 0) {
    add_group(control, *control.mc_pCurBlock, slice_class, pages);
  } else {
    VOS_PageGroupSwap(control, slice_class);
  }
}

void VOS_PageGroupSwap(BlkMemCtrl& control, uint8_t slice_class) {
  for (uint8_t donor = kFirstClass; donor <= kLastClass; ++donor) {
    PageGroupHead* const group = control.mc_apFreeGroup[donor];
    if (group == nullptr) continue;
    if (group->pg_ulMagic != kGroupMagic) return;
    // One page leaves 4144 bytes after its head, a single slot of the last class, which therefore
    // passes over groups of one page.
    if (group->pg_usPages == 1 && slice_class == kLastClass) continue;

    control.mc_apFreeGroup[donor] = group->pg_pNextFree;
    forget_slices(control, *group);
    ++control.mc_astStat[donor].OutPSwap;
    ++control.mc_astStat[slice_class].InPSwap;
    start_carving(control, *group, slice_class);
    return;
  }
}

void VOS_Mem_GenBlockPageGroups(PhyMemBlock& block, const PerClass<uint32_t>& pages) {
  for (uint8_t slice_class = kFirstClass; slice_class <= kLastClass; ++slice_class) {
    const uint32_t fitting = std::min(pages[slice_class], block.free_area() / kPageSize);
    if (fitting > 0) add_group(pool->control(block.pb_usType), block, slice_class, fitting);
  }
}

void retire_group(BlkMemCtrl& control, PageGroupHead& group) {
  if (group.end() == control.mc_pCurBlock->pb_ulPageTop) {
    remove_top_group(control, group);
  } else {
    group.pg_pNextFree = std::exchange(control.mc_apFreeGroup[group.pg_ucSliceType], &group);
    ++control.mc_astStat[group.pg_ucSliceType].OutFPage;
  }
}

bool remove_if_parked(BlkMemCtrl& control, const PageGroupHead& group) {
  PageGroupHead** link = &control.mc_apFreeGroup[group.pg_ucSliceType];
  // Walks the links rather than the groups, so that the first group needs no special case. A link
  // that holds() rejects ends the search before it is followed.
  while (*link != &group) {
    if (!control.holds(*link)) return false;
    link = &(*link)->pg_pNextFree;
  }
  *link = group.pg_pNextFree;
  return true;
}

void unpark_group(BlkMemCtrl& control, uint8_t slice_class) {
  PageGroupHead& group = *control.mc_apFreeGroup[slice_class];
  VOS_PageGroupHeadCheck(group);
  if (group.pg_ulMagic != kGroupMagic) {
    // The overrun may have reached the links too. The parked groups of the class are given up.
    control.mc_apFreeGroup[slice_class] = nullptr;
    return;
  }
  FreeAnchor& anchor = control.mc_apFreeHead[slice_class];
  // Only the two ends of the run are set, so the links between the group's slices must have
  // survived the parking.
  anchor.words.sh_pNextFree = group.pg_pFirstFree;
  group.pg_pFirstFree->free_words().sh_pPreFree = &anchor.head;
  group.pg_pLastFree->free_words().sh_pNextFree = nullptr;
  control.mc_apFreeGroup[slice_class] = group.pg_pNextFree;
  ++control.mc_astStat[slice_class].InFPage;
}

}  // namespace yrn
