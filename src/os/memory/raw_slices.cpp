/*
 * Hands out raw slices and takes them back. A request is met from the free list, where a large
 * slice is split, or else cut from the free area below the lowest slice, raw.tail; idle page
 * groups give up their pages when that area is too small. The last release merges the slice with
 * its free neighbours, and a free tail goes back to the free area. Lengths, the rs_pNext chain,
 * the free list and mc_ulRawUsed describe the same memory and have to change together.
 */
#include "os/memory/raw_slices.h"

#include <memory>

#include "os/debug_log.h"
#include "os/memory/checks.h"
#include "os/memory/errors.h"
#include "os/memory/gates.h"
#include "os/memory/raw_free_list.h"
#include "os/memory/slices.h"

namespace yrn {
namespace {

constexpr uint32_t kHeadSize = sizeof(RawSliceHead);
constexpr uint32_t kSmallestSlice = kHeadSize + kPoolAlignment;
// More than any pool holds, and safe to round up.
constexpr size_t kLargestRequest = 0xFFFF0000;
// How much of the free list is searched while the free area is still large.
constexpr uint32_t kSearchLimit = 36864;

RawSliceHead& make_head(uint8_t* place, uint32_t size) {
  unpoison(place, kHeadSize);
  RawSliceHead& slice = *std::construct_at(head_at<RawSliceHead>(place));
  poison(place, kGuardSpan);
  slice.rs_ulReserve = kRawGuard;
  slice.rs_ulLen = size - kHeadSize;
  slice.rs_ucType = BlockType::kRaw;
  return slice;
}

// The first slice that fits too closely to be split, else the largest that fits.
RawSliceHead* find_free_slice(uint32_t size) {
  const bool limited = !pool->ram.mc_usLow();
  RawSliceHead* largest = nullptr;
  uint32_t examined = 0;
  for (RawSliceHead* at = pool->raw.free_list; at; at = next_free_raw(*at)) {
    if (limited && ++examined > kSearchLimit) break;
    VOS_RawBorderCheck(*at);
    if (at->size() < size) continue;
    // The remainder would be too small for a slice, so this one is given away whole and the search
    // can end.
    if (at->size() < size + kSmallestSlice) return at;
    if (largest == nullptr || at->rs_ulLen > largest->rs_ulLen) largest = at;
  }
  return largest;
}

void take_from_free_list(RawSliceHead& slice, uint32_t size) {
  ++pool->raw.InFree;
  if (slice.size() < size + kSmallestSlice) {
    VOS_RawFreeUnlink(slice);
    return;
  }
  // The lower part is handed out and the upper part takes its place on the free list: 1024 bytes
  // split for 256 leave a rest of 768.
  RawSliceHead& rest = make_head(start_of(&slice) + size, slice.size() - size);
  rest.rs_pNext = &slice;
  // Needs the old length, since raw_slice_above() goes by the end of the slice; rs_ulLen is
  // therefore cut afterwards.
  chain_below(raw_slice_above(slice), &rest);
  slice.rs_ulLen = size - kHeadSize;
  VOS_RawFreeReplace(slice, rest);
}

RawSliceHead& cut_from_free_area(PhyMemBlock& block, uint32_t size) {
  block.pb_ulRawBottom -= size;
  pool->ram.mc_ulRawUsed += size;
  ++pool->raw.InSliceTimes;
  RawSliceHead& slice = make_head(block.pb_ulRawBottom, size);
  // The new slice is the lowest, so it goes below the former tail; without a tail it becomes the
  // topmost as well.
  chain_below(std::exchange(pool->raw.tail, &slice), &slice);
  return slice;
}

// The block whose free area holds `size`, or null. When the raw area moves on to the previous
// block, what is left of the last one becomes a free slice.
PhyMemBlock* block_with_room(uint32_t size) {
  BlkMemCtrl& ram = pool->ram;
  PhyMemBlock* const last = ram.mc_pLastBlock;
  if (last == nullptr || last->free_area() >= size) return last;
  // In the current block the raw area meets the pages, so there is no block to move on to.
  if (last == ram.mc_pCurBlock || last->pb_pPrev->free_area() < size) return nullptr;
  if (last->free_area() >= kSmallestSlice) {
    RawSliceHead& rest = cut_from_free_area(*last, last->free_area());
    rest.rs_pNextFree = std::exchange(pool->raw.free_list, &rest);
  }
  return ram.mc_pLastBlock = last->pb_pPrev;
}

void* hand_out(RawSliceHead& slice, const BlockRequest& request, std::string_view owner) {
  slice.rs_chTaskName = packed_owner(owner);
  slice.rs_ulUsedLen = static_cast<uint32_t>(request.size);
  slice.rs_ulInfo = request.info;
  slice.rs_szFileName = request.file;
  slice.rs_ulLineNo = request.line;
  slice.rs_ulSecond = block_time();
  slice.rs_pAlignHead = nullptr;
  slice.rs_usRefCount = 1;
  pool->raw_bytes.add(slice.size());
  pool->blocks_in_use.add(1);
  // For 100 bytes in a slice with room for 112, the last 12 stay poisoned.
  poison(slice.data(), slice.rs_ulLen);
  unpoison(slice.data(), request.size);
  return slice.data();
}

void* refuse(MemoryError error) {
  pool->failures.add(1);
  raise_error(error);
  return nullptr;
}

void* refuse_exhausted() {
  // A probe expects refusals, so they are neither counted nor reported.
  if (pool->probing) return nullptr;
  ++pool->raw.Fail;
  return refuse(kErrBlkExhausted);
}

void return_tail_to_free_area() {
  RawArea& raw = pool->raw;
  RawSliceHead& slice = *raw.tail;
  VOS_RawFreeUnlink(slice);
  // Null when the slice was the topmost too; chain_below() then clears raw.top and the raw area is
  // empty.
  raw.tail = raw_slice_above(slice);
  chain_below(raw.tail, nullptr);
  slice.rs_ulReserve = 0;
  ++raw.OutSliceTimes;

  BlkMemCtrl& ram = pool->ram;
  ram.mc_ulRawUsed -= slice.size();
  // An emptied block is left for the next one, until one holds raw slices or the chain ends.
  PhyMemBlock* block = ram.mc_pLastBlock;
  block->pb_ulRawBottom += slice.size();
  while (block->pb_ulRawBottom == block->pages_end() && block->pb_pNext) block = block->pb_pNext;
  ram.mc_pLastBlock = block;
}

void release(RawSliceHead& slice) {
  poison(slice.data(), slice.rs_ulLen);
  // Merging can change the length, so the counters are lowered first.
  pool->raw_bytes.subtract(slice.size());
  pool->blocks_in_use.subtract(1);
  rearm_gates();

  RawArea& raw = pool->raw;
  if (&VOS_RawSliceMerge(slice) == raw.tail) {
    // Only the rest of a following physical block can be free above a merged slice.
    do {
      return_tail_to_free_area();
    } while (is_sound_raw_slice(raw.tail) && !VOS_RawNotInFreeList(*raw.tail));
  }
  sort_raw_free_list_a_step();
}

}  // namespace

uint32_t packed_owner(std::string_view owner) {
  // Shorter names are filled up with zeros, longer ones cut after four characters.
  std::array<char, 4> name{};
  owner.copy(name.data(), name.size());
  return std::bit_cast<uint32_t>(name);
}

void* take_raw_slice(const BlockRequest& request, std::string_view owner) {
  ++pool->raw.Malloc;
  // Tested before the cast to 32 bits and the rounding, which could both wrap.
  if (request.size > kLargestRequest) return refuse_exhausted();
  const auto length = static_cast<uint32_t>(round_up(request.size, kPoolAlignment));
  const uint32_t size = std::max(kHeadSize + length, kSmallestSlice);

  if (RawSliceHead* slice = find_free_slice(size)) {
    if (!is_sound_raw_slice(slice)) return refuse(kErrBlkBadRawSlice);
    take_from_free_list(*slice, size);
    return hand_out(*slice, request, owner);
  }
  PhyMemBlock* block = block_with_room(size);
  while (block == nullptr && reclaim_top_group()) block = block_with_room(size);
  if (block == nullptr) return refuse_exhausted();
  return hand_out(cut_from_free_area(*block, size), request, owner);
}

RawSliceHead* raw_head_of(void* block) {
  if (type_of(block) == BlockType::kAlignedRaw) return head_before<RawAlignHead>(block)->slice;
  return head_before<RawSliceHead>(block);
}

bool is_sound_raw_slice(RawSliceHead* slice) {
  // A pointer outside the raw area is rejected before its head is read.
  const PhyMemBlock* block = pool->raw.holds(slice) ? physical_block_of(slice) : nullptr;
  return block != nullptr && slice->rs_ucType == BlockType::kRaw &&
         slice->rs_ulLen % kPoolAlignment == 0 &&
         address_of(slice->data()) + slice->rs_ulLen <= address_of(block->pages_end());
}

uint32_t release_raw_slice(void*& block, const CallSite& where) {
  RawSliceHead* const slice = raw_head_of(block);
  if (!is_sound_raw_slice(slice)) return raise_error(kErrBlkBadRawSlice);
  // A slice that is already free is left alone and noted; the result is still kMemOk. With a count
  // of 2 the first release keeps the slice and `block`, and the second ends both.
  if (!is_allocated(slice->rs_usRefCount)) {
    trace_second_free(where);
    block = nullptr;
  } else if (--slice->rs_usRefCount == 0) {
    release(*slice);
    block = nullptr;
  }
  return kMemOk;
}

void trace_second_free(const CallSite& where) {
  VOS_DebugLog_X("\r\nRe-free or free a bad memory block in file '%s' at line: %u.", where.file,
                 where.line);
}

}  // namespace yrn
