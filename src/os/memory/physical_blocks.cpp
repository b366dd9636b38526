/*
 * Turns a list of memory offers into an empty pool and takes it down again, under the pool lock.
 * Each usable offer fills an entry of the block table, is cut into whole pages and joins the RAM
 * or SRAM control. A build starts with a teardown, which is also its way out when the offers are
 * out of order.
 */
#include "os/memory/physical_blocks.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "os/debug_log.h"
#include "os/memory/errors.h"
#include "os/memory/setup.h"
#include "os/system_time.h"

namespace yrn {
namespace {

// The top of the last RAM block is never used.
constexpr uint32_t kWithheldPages = 3;

// Pages per page group, indexed by slice class: entry 6 is 1 for RAM and 4 for SRAM. They are set
// after the controls may have been swapped, so SRAM that serves as RAM gets the RAM numbers.
constexpr PerClass<uint32_t> kRamGroupPages{0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 4, 4};
constexpr PerClass<uint32_t> kSramGroupPages{0, 0, 0, 0, 0, 1, 4, 1, 4, 4, 4, 4, 4};

bool VOS_SYS_Mem_GetPhyBlock(const PhysicalBlockOffer& offer, PhyMemBlock& block) {
  block = {.pb_ulStart = start_of(offer.start),
           .pb_ulSize = offer.size,
           .pb_usType = offer.flag == kOfferSram ? BlockType::kSramSlice : BlockType::kRamSlice,
           .from_system = offer.start == nullptr};
  if (!block.from_system) {
    // Memory of the host is cleared here because system memory arrives zeroed, and both must look
    // alike.
    std::memset(offer.start, 0, offer.size);
  } else if (VOS_SYS_Malloc(offer.size, block.pb_ulStart) != kMemOk) {
    raise_error(kErrBlkBadOffer);
    return false;
  }
  return true;
}

void append_block(BlkMemCtrl& control, PhyMemBlock& block) {
  const uintptr_t start = address_of(block.pb_ulStart);
  const auto skipped = static_cast<uint32_t>(round_up(start, kPoolAlignment) - start);
  // Page groups start at the aligned bottom, raw slices at the end of the last whole page. What
  // remains between pb_ulPageTop and pb_ulRawBottom is free, and a rest smaller than a page stays
  // unused.
  block.pb_ulAlignStart = block.pb_ulPageTop = block.pb_ulStart + skipped;
  block.pb_ulPages = (block.pb_ulSize - skipped) / kPageSize;
  block.pb_ulRawBottom = block.pages_end();
  poison(block.pb_ulStart, block.pb_ulSize);

  block.pb_pPrev = control.mc_pLastBlock;
  if (block.pb_pPrev) {
    block.pb_pPrev->pb_pNext = &block;
  } else {
    control.mc_pCurBlock = &block;
    control.mc_ulAreaStart = block.pb_ulAlignStart;
  }
  control.mc_pLastBlock = &block;
  control.mc_ulTotal += block.pb_ulPages * kPageSize;
}

void let_sram_serve_as_ram() {
  std::swap(pool->ram.mc_ulAreaStart, pool->sram.mc_ulAreaStart);
  std::swap(pool->ram.mc_pCurBlock, pool->sram.mc_pCurBlock);
  std::swap(pool->ram.mc_pLastBlock, pool->sram.mc_pLastBlock);
  std::swap(pool->ram.mc_ulTotal, pool->sram.mc_ulTotal);
}

void withhold_pages(BlkMemCtrl& control) {
  PhyMemBlock& block = *control.mc_pLastBlock;
  // Cannot wrap: the smallest offer accepted still has three whole pages after alignment, and then
  // ends up with 0.
  block.pb_ulPages -= kWithheldPages;
  block.pb_ulRawBottom = block.pages_end();
  control.mc_ulTotal -= kWithheldPages * kPageSize;
}

}  // namespace

uint32_t VOS_SYS_Malloc(size_t size, uint8_t*& memory) {
  memory = nullptr;
  if (size == 0) return kMemOk;
  // Unlike malloc and memset, this makes only the pages resident that are ever used.
  memory = start_of(std::calloc(size, 1));
  VOS_DebugLog_X("in VOS_SYS_Malloc, %s, malloc size is:%zu\r\n", memory ? "success" : "failed",
                 size);
  return memory ? kMemOk : kMemNoSystemMemory;
}

void VOS_SYS_Free(void* memory) { std::free(memory); }

uint32_t VOS_Mem_GenPhyBlocks(std::span<const PhysicalBlockOffer> offers) {
  const PoolLock lock;
  VOS_Mem_FreePhyBlocks();
  uintptr_t previous_start = 0;
  for (const PhysicalBlockOffer& offer :
       offers.first(std::min(offers.size(), kMaxPhysicalBlocks))) {
    if (offer.size < kWithheldPages * kPageSize + kPoolAlignment) continue;
    PhyMemBlock& block = pool->block_table[pool->block_count];
    if (!VOS_SYS_Mem_GetPhyBlock(offer, block)) continue;
    // Counted before the order is checked, so that the teardown below gives back this block too.
    ++pool->block_count;
    if (address_of(block.pb_ulStart) <= previous_start) {
      VOS_Mem_FreePhyBlocks();
      return raise_error(kErrBlkBadOffer);
    }
    previous_start = address_of(block.pb_ulStart);
    append_block(pool->control(block.pb_usType), block);
  }
  if (pool->block_count == 0) return kMemNoPhysicalBlock;

  if (pool->ram.mc_pCurBlock == nullptr) let_sram_serve_as_ram();
  withhold_pages(pool->ram);
  pool->ram.mc_aulGroupPages = kRamGroupPages;
  pool->sram.mc_aulGroupPages = kSramGroupPages;
  pool->total.set(pool->ram.mc_ulTotal);
  return kMemOk;
}

uint32_t VOS_Mem_FreePhyBlocks() {
  const PoolLock lock;
  for (const PhyMemBlock& block : pool->blocks()) {
    // Must come before the memory goes back, or its next owner would trip over our poison.
    unpoison(block.pb_ulStart, block.pb_ulSize);
    if (block.from_system) VOS_SYS_Free(block.pb_ulStart);
  }
  pool->block_count = 0;
  for (Gauge* gauge : {&pool->total, &pool->slice_bytes, &pool->raw_bytes, &pool->blocks_in_use,
                       &pool->failures, &pool->gate1, &pool->gate2}) {
    gauge->set(0);
  }
  pool->gate1_reported = pool->gate2_reported = pool->raw_fallback = false;
  std::construct_at(&pool->ram);
  std::construct_at(&pool->sram);
  pool->raw = {};
  pool->mini = {};
  return kMemOk;
}

PhyMemBlock* physical_block_of(const void* address) {
  for (PhyMemBlock& block : pool->blocks()) {
    // One unsigned comparison tests both ends. With a start of 0x1000 and a size of 0x200, 0x11FF
    // gives 0x1FF and is inside, while 0xFFF wraps to a huge number and is not.
    if (address_of(address) - address_of(block.pb_ulStart) < block.pb_ulSize) return &block;
  }
  return nullptr;
}

// Counts in steps of 100, rounded down: 250 gives 2.
uint32_t block_time() { return VOS_GetUpSeconds() / 100; }

}  // namespace yrn
