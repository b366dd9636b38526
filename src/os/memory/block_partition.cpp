/*
 * Presents the one global pool through the partition interface, as a table of callbacks that
 * block_partition fills in. The callbacks ignore the partition start they get first, so every
 * partition made here allocates from, frees to and measures the same pool. Allocations carry a
 * kPartitionWord in front, which the free callback steps back over.
 */
#include "os/memory/block_partition.h"

#include <vector>

#include "os/memory/errors.h"
#include "os/memory/gates.h"

namespace yrn {
namespace {

// Those of RAM, then those of SRAM, from the current ones on.
std::vector<MemArea> open_blocks() {
  const PoolLock lock;
  std::vector<MemArea> areas;
  for (const BlkMemCtrl* control : {&pool->ram, &pool->sram}) {
    for (const PhyMemBlock* at = control->mc_pCurBlock; at; at = at->pb_pNext) {
      areas.push_back({at->pb_ulStart, at->pb_ulSize});
    }
  }
  return areas;
}

// The pool is built before it is registered, and checks itself as it is used.
uint32_t BlkMemCreatePt(uint8_t*, uint32_t, const void*, uint32_t) { return VOS_OK; }
uint32_t BlkMemCheck(uint8_t*) { return VOS_OK; }

uint32_t BlkMemAlloc(uint8_t*, uint32_t size, uint32_t info, uint8_t*& block) {
  // Size 0 is passed on as 0, so that it gives null and fails instead of yielding a block that
  // holds only the partition word.
  block = start_of(VOS_Malloc_X(info, size > 0 ? size_t{size} + kPartitionWord : 0));
  if (block == nullptr) return raise_error(kErrBlkAllocFailed);
  block += kPartitionWord;
  return VOS_OK;
}

uint32_t BlkMemFree(uint8_t*, uint8_t* block, uint32_t) {
  // `block` must come from BlkMemAlloc, as the step back assumes its extra word. Only this local
  // copy is cleared by the free, not the caller's pointer.
  block -= kPartitionWord;
  return VOS_Free_X(block) == kMemOk ? VOS_OK : raise_error(kErrBlkFreeFailed);
}

uint32_t BlkMemAppendBlock(uint8_t*, MemArea) { return raise_error(kErrBlkNoAppend); }

uint32_t BlkMemGetPriBlock(uint8_t*, uint8_t*& start) {
  const PoolLock lock;
  if (pool->ram.mc_pCurBlock == nullptr) return raise_error(kErrBlkNoBlock);
  start = pool->ram.mc_pCurBlock->pb_ulStart;
  return VOS_OK;
}

uint32_t BlkMemGetBlockSum(uint8_t*, uint32_t& count) {
  count = static_cast<uint32_t>(open_blocks().size());
  return VOS_OK;
}

uint32_t BlkMemGetBlockInfo(uint8_t*, uint8_t index, MemArea& area) {
  const std::vector<MemArea> areas = open_blocks();
  // With two RAM blocks and one SRAM block, index 2 is the SRAM block and 3 is refused.
  if (index >= areas.size()) return raise_error(kErrBlkBadIndex);
  area = areas[index];
  return VOS_OK;
}

uint32_t BlkMemGetTotalSize(uint8_t*, uint32_t& size) {
  const PoolLock lock;
  size = pool->ram.mc_ulTotal + pool->sram.mc_ulTotal;
  return VOS_OK;
}

uint32_t BlkMemGetFreeSize(uint8_t*, uint32_t& size) {
  const PoolLock lock;
  // RAM alone, while BlkMemGetTotalSize adds SRAM, so the difference of the two is not the used
  // size.
  size = pool->ram.untaken();
  return VOS_OK;
}

}  // namespace

MemPtInfo block_partition(MemArea area) {
  return {"ZepBlock memory region",
          area.start,
          area.size,
          PartitionType::kBlock,
          BlkMemCreatePt,
          BlkMemAlloc,
          BlkMemFree,
          BlkMemAppendBlock,
          BlkMemCheck,
          BlkMemGetPriBlock,
          BlkMemGetBlockSum,
          BlkMemGetBlockInfo,
          BlkMemGetTotalSize,
          BlkMemGetFreeSize};
}

uint32_t VOS_ZepBlkMemPtInit(MemArea area, uint8_t* number) {
  return VOS_MemPtCreate(block_partition(area), nullptr, 0, number);
}

// open_blocks returns a copy, so its pool lock is released before the partitions are registered.
uint32_t VOS_BlkMemGateInit() {
  // Any of the partitions serves the whole pool, so it does not matter if the table fills up.
  for (const MemArea area : open_blocks()) VOS_ZepBlkMemPtInit(area);
  const PoolLock lock;
  set_gates();
  return VOS_OK;
}

}  // namespace yrn
