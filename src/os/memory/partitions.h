// Memory partitions: numbered regions, each run by a manager, that hold the OS layer's own tables.
// Every call runs in the global critical section. Failures are error numbers of errors.h.

#pragma once

#include <cstddef>
#include <cstdint>

#include "base/slot.h"

namespace yrn {

inline constexpr uint8_t kStaticPartition = 0;  // during start-up only; never freed
inline constexpr uint8_t kDosPartition = 1;
inline constexpr uint8_t kBlockPartition = 2;  // the pool; takes a module id for `info`

// A block aligned to 16, or null.
[[nodiscard]] void* VOS_MemAlloc(uint32_t info, uint8_t partition, size_t size);
uint32_t VOS_MemFree(uint32_t info, void* block);
// Also refuses a block of another partition.
uint32_t VOS_MemPtFree(uint32_t info, uint8_t partition, void* block);

struct MemArea {
  uint8_t* start = nullptr;
  uint32_t size = 0;

  uint8_t* end() const { return start + size; }
};

enum class PartitionType : uint32_t {
  kStatic = 0,
  kDos = 1,
  kBlock = 3,     // brings its own memory
  kExternal = 4,  // likewise
  kLate = 5,      // the only kind that can be registered after start-up
};

// A block has two words in front of it: the manager's own, then the partition number. So a manager
// hands out addresses that lie one word past a multiple of the alignment.
inline constexpr uint32_t kPartitionAlignment = 16;
inline constexpr uint32_t kPartitionWord = sizeof(uintptr_t);

// A partition and its manager's operations, any of which may be missing. `start` is their handle.
struct MemPtInfo {
  const char* name = "";
  uint8_t* start = nullptr;
  uint32_t size = 0;
  PartitionType type = PartitionType::kStatic;
  uint32_t (*CreatePt)(uint8_t* start, uint32_t size, const void* argument, uint32_t flag) = {};
  uint32_t (*Alloc)(uint8_t* handle, uint32_t size, uint32_t info, uint8_t*& block) = {};
  uint32_t (*Free)(uint8_t* handle, uint8_t* block, uint32_t info) = {};
  uint32_t (*AppendBlock)(uint8_t* handle, MemArea area) = {};
  uint32_t (*Check)(uint8_t* handle) = {};
  uint32_t (*GetPriBlock)(uint8_t* handle, uint8_t*& start) = {};
  uint32_t (*GetBlockSum)(uint8_t* handle, uint32_t& count) = {};
  uint32_t (*GetBlockInfo)(uint8_t* handle, uint8_t index, MemArea& area) = {};
  uint32_t (*GetTotalSize)(uint8_t* handle, uint32_t& size) = {};
  uint32_t (*GetFreeSize)(uint8_t* handle, uint32_t& size) = {};
};

// Empties the table. Partitions that bring no memory of their own will be cut from `system_memory`.
void reset_partitions(MemArea system_memory);

// Registers a partition; one without a start gets system memory. `argument` and `flag` go to
// CreatePt. Gives 0 and the new number, or an error number.
uint32_t VOS_MemPtCreate(MemPtInfo info, const void* argument, uint32_t flag,
                         uint8_t* number = nullptr);
// Stands in for the pool's partition when there is no block-memory init hook.
uint32_t VOS_BlankBlkMemPtInit();

// Null when there is no such partition.
uint8_t* partition_handle(uint8_t partition);

// Grow a partition by system memory, or by an area that overlaps no other.
uint32_t VOS_MemPtAppend(uint8_t partition, uint32_t size);
uint32_t VOS_MemPtAppendSpecial(uint8_t partition, MemArea area);

// Free bytes, those of static partitions left out; or kUnknownFreeSize.
inline constexpr uint32_t kUnknownFreeSize = 0xFFFFFFFF;
uint32_t VOS_MemGetFreeSize();
uint32_t VOS_MemPtGetFreeSize(uint8_t partition);

// The managers' check results, ORed.
uint32_t VOS_MemCheck();

// Print to the console.
void VOS_MemShowInfo();
void VOS_MemReportError(uint8_t code);

// The largest part of the area whose start and size are multiples of kPartitionAlignment.
MemArea VOS_MemAlignBlock(MemArea area);

inline constinit Slot<uint32_t()> dos_mem_init_hook;
inline constinit Slot<uint32_t()> blk_mem_init_hook;
// Run by the task-switch accounting when the task switched out is `mem_check_task`, or that is 0.
inline constinit Slot<uint32_t()> mem_check_hook;
inline constinit std::atomic<uint32_t> mem_check_task{0};

inline void VOS_SetDosMemInitHook(uint32_t (*hook)()) { dos_mem_init_hook.set(hook); }
inline void VOS_SetBlkMemInitHook(uint32_t (*hook)()) { blk_mem_init_hook.set(hook); }
inline void VOS_SetMemCheckHook(uint32_t (*hook)()) { mem_check_hook.set(hook); }

}  // namespace yrn
