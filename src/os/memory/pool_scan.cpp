/*
 * Walks the page groups and raw slices of the pool, compares every head it reaches with what its
 * neighbours and controls say, and files what is wrong in a small table of records.
 * VOS_MemCheckOnSwitch runs the checks that are switched on and folds their results into one word
 * of bits. A pointer found in the pool is tested before it is followed, since it may itself be
 * damaged. Everything relies on the pool lock.
 */
#include "os/memory/pool_scan.h"

#include <algorithm>

namespace yrn {
namespace {

using State = MemErrBuf::State;

void file_damage(MemErrBuf record) {
  record.task = VOS_GetCurrentTaskID();
  VOS_MemErrRecStore(record);
}

uint32_t group_damage(const PageGroupHead* group, uint32_t bit) {
  file_damage({DamagedPart::kGroupHead, group});
  return bit;
}

// The walk over the slices relies on these bounds. With 3 slices in use, the carve pointer must
// lie at least 3 slots past the first one, and not beyond the end of the group.
bool head_is_intact(PageGroupHead& group) {
  return group.pg_ulMark == kGroupMark && group.pg_ulMagic == kGroupMagic &&
         group.pg_ulUsedNum <= group.pg_ulSliceNum && is_slice_class(group.pg_ucSliceType) &&
         group.pg_pCarve <= group.end() &&
         group.pg_pCarve >= group.first_slot() + size_t{group.pg_ulUsedNum} * group.slot_size();
}

bool head_is_intact(const SliceHead& slice, const PageGroupHead& group, BlockType type) {
  return slice.sh_ulSafe == kSliceGuard && slice.sh_ucSliceType == group.pg_ucSliceType &&
         slice.sh_ucType == type && slice.sh_pPageGroupHead == &group;
}

void repair(SliceHead& slice, PageGroupHead& group, BlockType type) {
  // An intact head means that the guard in the free words was what failed, so only that is
  // renewed.
  if (head_is_intact(slice, group, type)) return slice.free_words().guard();
  // An overrun that got this far may have reached the name too, which the guard would vouch for.
  if (slice.sh_pPageGroupHead != &group) slice.sh_szFileName = "";
  slice.sh_ulSafe = kSliceGuard;
  slice.sh_pPageGroupHead = &group;
  slice.sh_ucSliceType = group.pg_ucSliceType;
  slice.sh_ucType = type;
}

uint32_t slice_damage(SliceHead& slice, PageGroupHead& group, BlockType type) {
  const uint32_t size = class_size(group.pg_ucSliceType);
  MemErrBuf record{type == BlockType::kRamSlice ? DamagedPart::kRamSlice : DamagedPart::kSramSlice,
                   &slice, size};
  // The walk has just found the slice before intact.
  if (start_of(&slice) != group.first_slot()) {
    const auto& before = *head_at<SliceHead>(start_of(&slice) - group.slot_size());
    record.before = {
        before.sh_ulInfo,   before.sh_szFileName, before.sh_ulLineNo, before.sh_ulSecond, size,
        before.sh_usUsedLen};
  }
  // Filed before the repair, and reported as damage even when the repair follows.
  file_damage(record);
  if (pool_scan->repair) repair(slice, group, type);
  return kSliceDamage;
}

uint32_t VOS_CheckPageGroup(PageGroupHead& group, BlockType type) {
  if (!head_is_intact(group)) return group_damage(&group, kHeadDamage);
  const SliceChecks& checks = type == BlockType::kRamSlice ? pool_scan->ram : pool_scan->sram;
  if (!checks.slices || !checks.classes[group.pg_ucSliceType]) return 0;

  bool any_free = false;
  bool met_first = false;
  bool met_last = false;
  uint8_t* at = group.first_slot();
  for (; at + group.slot_size() <= group.pg_pCarve; at += group.slot_size()) {
    auto& slice = *head_at<SliceHead>(at);
    if (!head_is_intact(slice, group, type)) return slice_damage(slice, group, type);
    // Only a free slice has free words to check; in a used one those bytes may belong to the
    // caller.
    if (slice.sh_usRefCount != 0) continue;
    if (!slice.free_words().guarded()) return slice_damage(slice, group, type);
    any_free = true;
    met_first |= &slice == group.pg_pFirstFree;
    met_last |= &slice == group.pg_pLastFree;
  }
  // The walk must end exactly at the carve pointer: with slots of 64 bytes and a pointer 200 bytes
  // in, it stops at 192 and the group is unsound. If any slice is free, both ends of the free list
  // must have been met on the way.
  const bool sound = at == group.pg_pCarve && (!any_free || (met_first && met_last));
  return sound ? 0 : group_damage(&group, kSliceDamage);
}

// The list must descend to the group at the start of the area.
uint32_t VOS_CheckPageGroupList(BlockType type) {
  const PoolLock lock;
  const BlkMemCtrl& control = pool->control(type);
  uint32_t damage = 0;
  for (PageGroupHead* group = control.mc_pGroupList; group; group = group->pg_pNext) {
    damage |= VOS_CheckPageGroup(*group, type);
    // After head damage pg_pNext cannot be relied on, so the walk ends. Slice damage does not stop
    // it.
    if ((damage & kHeadDamage) != 0 || start_of(group) == control.mc_ulAreaStart) break;
    const uintptr_t next = address_of(group->pg_pNext);
    // Strictly falling addresses rule out a loop. A null link also fails here, because no physical
    // block contains it, so a list that ends before the start of the area counts as damaged.
    if (next >= address_of(group) || next % kPoolAlignment != 0 ||
        physical_block_of(group->pg_pNext) == nullptr) {
      return damage | group_damage(group, kHeadDamage);
    }
  }
  return damage;
}

bool raw_damage(const RawSliceHead* slice, const RawSliceHead* before = nullptr) {
  MemErrBuf record{DamagedPart::kRawSlice, slice};
  // The neighbour is read only if it lies in the raw area, and quoted only if its guard is whole.
  // A null slice stands for damage to the chain's ends.
  if (pool->raw.holds(before) && before->rs_ulReserve == kRawGuard) {
    record.before = {before->rs_ulInfo,   before->rs_szFileName, before->rs_ulLineNo,
                     before->rs_ulSecond, before->rs_ulLen,      before->rs_ulUsedLen};
  }
  file_damage(record);
  return true;
}

bool head_is_intact(const RawSliceHead& slice) {
  const bool used = slice.rs_usRefCount != 0 && slice.rs_usRefCount < kBadRefCount;
  return slice.rs_ulReserve == kRawGuard && slice.rs_ucType == BlockType::kRaw &&
         !(used && slice.rs_ulLen < slice.rs_ulUsedLen);
}

uint32_t switch_bits(uint32_t damage, uint32_t heads_only, uint32_t slices) {
  if (damage == 0) return 0;
  // Slice damage outranks head damage: 0x1 alone gives the heads bit, while 0x4 or 0x5 gives the
  // slices bit.
  return damage == kHeadDamage ? heads_only : slices;
}

}  // namespace

void VOS_MemErrRecStore(const MemErrBuf& record) {
  auto& records = pool_scan->records;
  for (MemErrBuf& filed : records) {
    if (filed.state == State::kEmpty || filed.part != record.part) continue;
    if (filed.address != record.address) continue;
    // A record not yet reported stays new, so repeated finds of one fault take a single place.
    if (filed.state == State::kReported) filed.state = State::kFoundAgain;
    return;
  }
  auto place = records.end();
  // Tried in this order, so a new record is overwritten only when all the places hold new ones;
  // then the first is lost.
  for (const State dispensable : {State::kEmpty, State::kReported, State::kFoundAgain}) {
    if (place == records.end()) place = std::ranges::find(records, dispensable, &MemErrBuf::state);
  }
  if (place == records.end()) place = records.begin();
  *place = record;
  place->state = State::kNew;
}

uint32_t VOS_CheckRamSlices() { return VOS_CheckPageGroupList(BlockType::kRamSlice); }
uint32_t VOS_CheckSramSlices() { return VOS_CheckPageGroupList(BlockType::kSramSlice); }

bool VOS_CheckRawSlices() {
  const PoolLock lock;
  const RawArea& raw = pool->raw;
  if (raw.top == nullptr) return raw.tail != nullptr && raw_damage(nullptr);
  if (start_of(raw.tail) != pool->ram.mc_pLastBlock->pb_ulRawBottom) return raw_damage(nullptr);

  RawSliceHead* above = nullptr;
  // Ends once the tail itself has been checked. Each slice must end at or below the start of the
  // one above it.
  for (RawSliceHead* at = raw.top; above != raw.tail; above = std::exchange(at, at->rs_pNext)) {
    if (!raw.holds(at) || (above && at->end() > start_of(above))) return raw_damage(at);
    // The chain runs downwards, so the next slice is the one below the damage.
    if (!head_is_intact(*at)) return raw_damage(at, at->rs_pNext);
  }
  return false;
}

uint32_t VOS_MemCheckOnSwitch() {
  // Held across all the checks, which take it again themselves, so that they see the pool in one
  // state.
  const PoolLock lock;
  uint32_t bits = 0;
  if (pool_scan->raw && VOS_CheckRawSlices()) bits |= kRawSlicesDamaged;
  if (pool_scan->ram.on) {
    bits |= switch_bits(VOS_CheckRamSlices(), kRamHeadsDamaged, kRamSlicesDamaged);
  }
  if (pool_scan->sram.on) {
    bits |= switch_bits(VOS_CheckSramSlices(), kSramHeadsDamaged, kSramSlicesDamaged);
  }
  return bits;
}

}  // namespace yrn
