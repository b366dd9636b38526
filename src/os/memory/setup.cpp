/*
 * Brings up the memory partitions and gives their memory back. VOS_MemConfig() sets sizes and
 * hooks and takes one stretch of system memory, which MEM_MemoryInit() then hands to the static
 * and the DOS partition. Since the second reads system_memory and the DOS hook, the configuration
 * has to come first. VOS_BlkMemInit() builds the pool from blocks that the host offers and does
 * not touch that stretch.
 */
#include "os/memory/setup.h"

#include <vector>

#include "os/environment.h"
#include "os/memory/block_partition.h"
#include "os/memory/checker.h"
#include "os/memory/dos_partition.h"
#include "os/memory/errors.h"
#include "os/memory/physical_blocks.h"
#include "os/memory/poison.h"
#include "os/memory/static_partition.h"

namespace yrn {
namespace {

constexpr uint32_t kStaticSize = 0xE0000;
constexpr uint32_t kStaticRecords = 1000;
constexpr uint32_t kDosSize = 0xA0000;
constexpr uint32_t kDosMinBlock = 256;
constexpr uint16_t kDosMaxBlocks = 5000;

// Holds the static and the DOS partition.
constinit MemArea system_memory;

std::vector<PhysicalBlockOffer> host_offers() {
  std::vector<PhysicalBlockOffer> offers;
  for (uint32_t number = 1; number <= OSAL_GetPhyMemBlockNum(); ++number) {
    if (const auto offer = OSAL_GetPhyMemBlock(number)) {
      offers.push_back(*offer);
    } else {
      // A missing offer is reported and skipped, so the other blocks still count.
      raise_error(kErrBlkBadOffer);
    }
  }
  return offers;
}

}  // namespace

void reset_memory_config() {
  VOS_SetBlkMemInitHook(nullptr);
  VOS_SetMemCheckHook(nullptr);
}

uint32_t VOS_MemConfig() {
  VOS_SetStaticMemCfg(kStaticSize, kStaticRecords);
  VOS_SetDosMemSize(kDosSize);
  VOS_SetDosMemMinBlock(kDosMinBlock);
  VOS_SetDosMemMaxBlocks(kDosMaxBlocks);
  if (VOS_SetDosMemMode(DosFit::kNext) != VOS_OK) return VOS_ERR;
  VOS_SetDosMemInitHook(VOS_DosMemPtInit);
  VOS_SetBlkMemInitHook(VOS_BlkMemGateInit);

  // Gives back what an earlier configuration took.
  VOS_MemFreePhyBlocks();
  if (VOS_SYS_Malloc(kStaticSize + kDosSize, system_memory.start) != kMemOk) return VOS_ERR;
  system_memory.size = kStaticSize + kDosSize;
  return VOS_OK;
}

uint32_t MEM_MemoryInit() {
  reset_partitions(system_memory);
  if (VOS_StaticMemPtInit() != VOS_OK) return raise_error(kErrMemStaticInit);
  if (!dos_mem_init_hook || dos_mem_init_hook() != VOS_OK) return raise_error(kErrMemDosInit);
  return VOS_OK;
}

uint32_t VOS_BlkMemInit() {
  reset_memory_checker();
  if (VOS_Mem_GenPhyBlocks(host_offers()) != kMemOk) return kMemNoPhysicalBlock;
  if (!blk_mem_init_hook) return VOS_BlankBlkMemPtInit();
  if (blk_mem_init_hook() == VOS_OK) return VOS_OK;
  VOS_FatalExit();
  return VOS_ERR;
}

uint32_t VOS_MemFreePhyBlocks() {
  // The partitions are reset before their memory goes, so that none is left pointing into it.
  reset_partitions({});
  unpoison(system_memory.start, system_memory.size);
  // The exchange empties system_memory, so a second call does not free the same memory again.
  VOS_SYS_Free(std::exchange(system_memory, {}).start);
  return VOS_OK;
}

}  // namespace yrn
