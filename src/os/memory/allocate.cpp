// The doors of the pool: each call takes the pool lock once and picks the road by the size asked
// for, or by the type byte in front of the block.

#include "os/memory/allocate.h"

#include <algorithm>
#include <cstring>

#include "os/debug_log.h"
#include "os/host_services.h"
#include "os/memory/checks.h"
#include "os/memory/dump.h"
#include "os/memory/errors.h"
#include "os/memory/gates.h"
#include "os/memory/mini_blocks.h"
#include "os/memory/raw_slices.h"
#include "os/memory/slices.h"

namespace yrn {
namespace {

// `small_is_raw` sends a request of slice size to the raw area too.
void* allocate(const BlockRequest& request, std::string_view owner, bool small_is_raw) {
  // A size of 0 skips the gates, so that it is reported as a bad argument below.
  if (request.size > 0 && !pass_gates(request.info)) return nullptr;
  void* block = nullptr;
  if (request.size == 0) {
    raise_error(kErrBlkBadArgument);
  } else if (request.size > kLargestSlice || small_is_raw) {
    block = take_raw_slice(request, owner);
  } else {
    block = VOS_MallocType_X(BlockType::kRamSlice, class_for(request.size), request);
  }
  // While the pool is probing, a failure brings no warning.
  if (block == nullptr && !pool->probing) VOS_MallocFailWarning(request.info);
  return block;
}

// Goes by the address, as an overrun may have taken the type byte.
void check_borders(void* block, const CallSite& where) {
  auto* const slice = head_before<SliceHead>(block);
  if (pool->raw.holds(raw_head_of(block))) {
    VOS_RawBorderCheck(*raw_head_of(block));
  } else if (BlkMemCtrl& control = pool->control(type_of(block)); control.holds(slice)) {
    VOS_SliceBorderCheck(control, *slice);
  } else {
    VOS_DebugLog_X("\r\nFree a wrong memory block in file '%s' at line: %u.", where.file,
                   where.line);
  }
}

// Once the pool's memory has gone back to the system, no block is left and no head can be read.
BlockType live_type_of(void* block) { return pool->block_count > 0 ? type_of(block) : BlockType{}; }

uint32_t release(void*& block, const CallSite& where) {
  const PoolLock lock;
  const BlockType type = live_type_of(block);
  // The borders are checked before the switch gives the block back. Mini blocks have no such check
  // here.
  if (type != BlockType::kMini && pool->block_count > 0) check_borders(block, where);
  switch (type) {
    case BlockType::kRamSlice:
    case BlockType::kSramSlice:
      return VOS_FreeType(block, pool->control(type), where);
    case BlockType::kRaw:
    case BlockType::kAlignedRaw:
      return release_raw_slice(block, where);
    case BlockType::kMini:
      if (VOS_MiniFree(*head_before<MiniBlockHead>(block), where) == kMemOk) return kMemOk;
      return raise_error(kErrBlkFreeFailed);
  }
  // Reached when the type byte matches no case.
  raise_error(kErrBlkBadArgument);
  return kMemBadBlock;
}

// Adds to the block's reference count and gives the sum.
uint32_t add_references(void* block, uint8_t more, uint32_t& count) {
  if (block == nullptr) return kMemNullPointer;
  const PoolLock lock;
  switch (live_type_of(block)) {
    case BlockType::kRamSlice:
    case BlockType::kSramSlice:
      count = head_before<SliceHead>(block)->sh_usRefCount += more;
      return kMemOk;
    case BlockType::kRaw:
    case BlockType::kAlignedRaw:
      count = raw_head_of(block)->rs_usRefCount += more;
      return kMemOk;
    case BlockType::kMini:
      count = head_before<MiniBlockHead>(block)->references + more;
      head_before<MiniBlockHead>(block)->references = static_cast<uint8_t>(count);
      return kMemOk;
  }
  return kMemBadType;
}

// For a slice this is the size of its class, which can exceed what was asked for; an aligned block
// gives the size that was requested, without the padding.
size_t capacity_of(void* block) {
  const PoolLock lock;
  switch (live_type_of(block)) {
    case BlockType::kRamSlice:
    case BlockType::kSramSlice:
      return class_size(head_before<SliceHead>(block)->sh_ucSliceType);
    case BlockType::kRaw:
      return raw_head_of(block)->rs_ulLen;
    case BlockType::kAlignedRaw:
      return head_before<RawAlignHead>(block)->size;
    case BlockType::kMini:
      return mini_block_size(*head_before<MiniBlockHead>(block));
  }
  return 0;
}

// Naming the task takes another lock, so this waits until the pool's is released.
uint32_t report_bad_free(uint32_t result) {
  // Only these two results bring a stack dump. A block that was not allocated then ends as kMemOk,
  // so the caller sees success; a bad group ends as kErrBlkFreeFailed.
  if (result != kErrBlkBadGroup && result != kErrBlkNotAllocated) return result;
  VOS_DumpTaskStack(OSAL_GetFramePointer());
  return result == kErrBlkBadGroup ? raise_error(kErrBlkFreeFailed) : kMemOk;
}

}  // namespace

void* VOS_Malloc_X(uint32_t info, size_t size, CallSite where) {
  // The hook is asked before the pool lock is taken.
  if (memory_hooks.refuse(info, size)) return nullptr;
  const PoolLock lock;
  return allocate({info, size, where.file, where.line}, kSystemOwner, false);
}

void* VOS_RawMalloc_X(uint32_t info, std::string_view owner, size_t size, CallSite where) {
  if (memory_hooks.refuse(info, size)) return nullptr;
  const PoolLock lock;
  // Small requests go to the raw area only while raw_fallback is set. Otherwise they become
  // slices, and `owner` is not used.
  return allocate({info, size, where.file, where.line}, owner, pool->raw_fallback);
}

void* VOS_RawMalloc_X1(uint32_t info, std::string_view owner, size_t size, CallSite where) {
  if (memory_hooks.refuse(info, size)) return nullptr;
  const PoolLock lock;
  // Skips allocate(), and with it the gates, the check for size 0 and the failure warning made
  // there.
  return take_raw_slice({info, size, where.file, where.line}, owner);
}

void* VOS_RawMallocAlign_X(uint32_t info, std::string_view owner, size_t size, size_t alignment,
                           CallSite where) {
  if (!std::has_single_bit(alignment) || alignment < 4 || alignment > 64) return nullptr;
  // The align head keeps the size in 32 bits.
  if (size > UINT32_MAX) return nullptr;
  // VOS_RawMalloc_X1 takes the lock again, so it has to nest. Holding it throughout keeps others
  // from seeing the slice before its align head is written.
  const PoolLock lock;
  // Room for the worst case: if the head would end 1 byte past a 64-byte boundary, 63 more bytes
  // are skipped, hence alignment - 1.
  const size_t padded = size + sizeof(RawAlignHead) + alignment - 1;
  uint8_t* const raw = start_of(VOS_RawMalloc_X1(info, owner, padded, where));
  if (raw == nullptr) return nullptr;

  const size_t skipped =
      round_up(address_of(raw) + sizeof(RawAlignHead), alignment) - address_of(raw);
  uint8_t* const block = raw + skipped;
  RawSliceHead* const slice = raw_head_of(raw);
  // The head must lie directly in front of the aligned address, where its type byte is looked for
  // when the block is freed or asked about. The link from the slice head leads to it from the
  // other side.
  slice->rs_pAlignHead = new (head_before<RawAlignHead>(block))
      RawAlignHead{slice, static_cast<uint32_t>(size), 0, static_cast<uint8_t>(alignment),
                   BlockType::kAlignedRaw};
  // What the alignment did not use up, 0 to alignment - 1 bytes, is poisoned to catch overruns.
  poison(block + size, padded - skipped - size);
  return block;
}

void* VOS_RawMallocZero_X(uint32_t info, std::string_view owner, size_t size, CallSite where) {
  void* const block = VOS_RawMalloc_X(info, owner, size, where);
  return block ? std::memset(block, 0, size) : nullptr;
}

uint32_t VOS_Free_X(void*& block, CallSite where) {
  if (block == nullptr) {
    raise_error(kErrBlkNullPointer);
    return kMemNullPointer;
  }
  // A hook that gives 0 has dealt with the block; with any other result the pool goes on to free
  // it.
  if (const auto hook = memory_hooks.free.get(); hook && hook(block) == 0) return kMemOk;

  // release() has let go of the pool lock by the time its result is reported.
  return report_bad_free(release(block, where));
}

void free_blocks(std::span<void*> blocks, CallSite where) {
  // With a free hook set, each block goes through VOS_Free_X, so that the hook is asked about
  // every one. Without it, one lock serves the whole group.
  if (memory_hooks.free.get()) {
    for (void*& block : blocks) {
      if (block != nullptr) VOS_Free_X(block, where);
    }
    return;
  }
  // Failures are only noted under the lock and reported after it, at most once for each kind
  // however many blocks failed.
  bool bad_group = false;
  bool not_allocated = false;
  {
    const PoolLock lock;
    for (void*& block : blocks) {
      if (block == nullptr) continue;
      const uint32_t result = release(block, where);
      bad_group |= result == kErrBlkBadGroup;
      not_allocated |= result == kErrBlkNotAllocated;
    }
  }
  if (bad_group) report_bad_free(kErrBlkBadGroup);
  if (not_allocated) report_bad_free(kErrBlkNotAllocated);
}

void* VOS_Mem_Realloc_X(void* block, size_t size, CallSite where) {
  // Unlike the standard realloc, null is not a request for a new block.
  if (block == nullptr) return nullptr;
  void* const moved = VOS_Malloc_X(VOS_Mem_GetInfo(block), size, where);
  // On failure the old block stays valid and the caller's.
  if (moved == nullptr) return nullptr;
  // A capacity of 64 and a new size of 200 copy 64 bytes; a new size of 20 copies 20.
  const size_t kept = std::min(size, capacity_of(block));
  // A slice's capacity can reach past the size asked for, into bytes that may be poisoned, and the
  // copy reads them too.
  unpoison(block, kept);
  std::memcpy(moved, block, kept);
  VOS_Free_X(block, where);
  return moved;
}

uint32_t VOS_Mem_IncRef_X(void* block) {
  if (const auto hook = memory_hooks.inc_ref.get(); hook && hook(block) == 0) return kMemOk;
  uint32_t count = 0;
  return add_references(block, 1, count);
}

uint32_t VOS_Mem_GetRef_X(void* block, uint32_t& count) {
  if (const auto hook = memory_hooks.get_ref.get(); hook && hook(block, count) == 0) return kMemOk;
  return add_references(block, 0, count);
}

uint32_t VOS_Mem_GetInfo(void* block) {
  if (block == nullptr) return 0;
  const PoolLock lock;
  switch (live_type_of(block)) {
    case BlockType::kRamSlice:
    case BlockType::kSramSlice:
      return head_before<SliceHead>(block)->sh_ulInfo;
    case BlockType::kRaw:
    case BlockType::kAlignedRaw:
      return raw_head_of(block)->rs_ulInfo;
    // No info word is read for a mini block, so it gives 0, as null does, and VOS_Mem_Realloc_X
    // then allocates with info 0.
    case BlockType::kMini:
      break;
  }
  return 0;
}

}  // namespace yrn
