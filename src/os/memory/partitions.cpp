/*
 * Keeps a table of up to five memory partitions, each a row of operations supplied by its manager,
 * and routes allocation, freeing, growth and queries to them by number. A word in front of each
 * block holds that number, and VOS_MemFree reads it to find the way back. Partitions that bring no
 * memory are cut from system memory, from its start upward. A reset comes before any creation, and
 * set_memory_ready closes the table to all but late partitions. Calls that use the table hold a
 * GlobalSection and also call each other, so the section must nest.
 */
#include "os/memory/partitions.h"

#include <algorithm>
#include <array>
#include <span>

#include "base/bytes.h"
#include "host/immortal.h"
#include "os/environment.h"
#include "os/global_section.h"
#include "os/memory/errors.h"
#include "os/memory/layout.h"
#include "os/memory/setup.h"
#include "os/print.h"

namespace yrn {
namespace {

// Leaves room for the words in front of a block and for rounding.
constexpr size_t kLargestRequest = 0xFFFF0000;

// A row's index is the number stored in front of the partition's blocks. Rows are therefore only
// appended, until a reset clears them all.
struct PartitionTable {
  std::array<MemPtInfo, 5> rows;
  uint8_t count = 0;
  bool memory_ready = false;
  MemArea system_memory;
  uint32_t system_memory_taken = 0;

  std::span<MemPtInfo> in_use() { return std::span(rows).first(count); }
};
constinit Immortal<PartitionTable> table;

// For the block partition this prints a message instead of raising an error, but the caller gets
// the same code.
uint32_t missing_operation(uintptr_t partition, CallSite where = CallSite::here()) {
  if (partition != kBlockPartition) return raise_error(kErrMemNoOperation, where);
  vos_printf("\r\nBLOCK_MEM_PT not configured!\r\n");
  return kErrMemNoOperation;
}

// The ends are exclusive: 0x1000 to 0x2000 and 0x2000 to 0x3000 only touch, as 0x2000 < 0x2000 is
// false.
bool overlap(MemArea a, MemArea b) {
  return address_of(a.start) < address_of(b.end()) && address_of(b.start) < address_of(a.end());
}

bool overlaps_partition(const MemPtInfo& row, MemArea area) {
  uint32_t count = 0;
  if (!row.GetBlockSum || !row.GetBlockInfo || row.GetBlockSum(row.start, count) != VOS_OK) {
    return false;
  }
  for (uint32_t index = 0; index < count; ++index) {
    MemArea own;
    const uint32_t result = row.GetBlockInfo(row.start, static_cast<uint8_t>(index), own);
    if (result == VOS_OK && overlap(own, area)) return true;
  }
  return false;
}

// An area without a start gets one in system memory; any other must overlap nothing known.
bool VOS_MemPtTakeArea(MemArea& area) {
  if (area.start != nullptr) {
    const auto overlaps = [area](const MemPtInfo& row) { return overlaps_partition(row, area); };
    return !overlap(table->system_memory, area) && std::ranges::none_of(table->in_use(), overlaps);
  }
  // The subtraction avoids a sum that could wrap. With 0x1000 of 0x8000 taken, 0x7000 still fits
  // and 0x7001 does not. Sizes arrive rounded up, which keeps the next start aligned.
  if (area.size > table->system_memory.size - table->system_memory_taken) return false;
  area.start = table->system_memory.start + table->system_memory_taken;
  table->system_memory_taken += area.size;
  return true;
}

// An area with a start shrinks to the alignment, one without grows.
MemArea aligned(MemArea area) {
  if (area.start != nullptr) return VOS_MemAlignBlock(area);
  return {nullptr, round_up(area.size, kPartitionAlignment)};
}

uint32_t append(uint8_t partition, MemArea area) {
  const GlobalSection section;
  if (partition >= table->count) return raise_error(kErrMemBadArgument);
  const MemPtInfo& row = table->rows[partition];
  // Tested before an area is taken, so that a partition that cannot grow uses up no system memory.
  if (!row.AppendBlock) return missing_operation(partition);
  area = aligned(area);
  if (area.size == 0) return raise_error(kErrMemBadArgument);
  if (!VOS_MemPtTakeArea(area)) return raise_error(kErrMemNoArea);
  return row.AppendBlock(row.start, area);
}

// A second free reads this word from a block that may be poisoned.
uintptr_t partition_of(void* block) { return peek<uintptr_t>(start_of(block) - kPartitionWord); }
// Refuses null and addresses too low to have a partition word in front of them, before that word
// is read.
bool cannot_be_a_block(void* block) { return address_of(block) < 2 * kPartitionWord; }

// Takes the free bytes to be one run at the end of the block that GetPriBlock gives. With a start
// of 0x10000, a total of 0x4000 and 0x1000 free, the tail begins at 0x13000 before alignment.
uint32_t find_unused_tail(const MemPtInfo& row, MemArea& tail) {
  if (!row.GetFreeSize || !row.GetPriBlock || !row.GetTotalSize) {
    return raise_error(kErrMemNoOperation);
  }
  uint32_t total = 0;
  uint32_t result = row.GetFreeSize(row.start, tail.size);
  if (result == VOS_OK) result = row.GetPriBlock(row.start, tail.start);
  if (result == VOS_OK) result = row.GetTotalSize(row.start, total);
  if (result == VOS_OK) tail = VOS_MemAlignBlock({tail.start + total - tail.size, tail.size});
  return result;
}

}  // namespace

void reset_partitions(MemArea system_memory) {
  const GlobalSection section;
  *table = {.system_memory = VOS_MemAlignBlock(system_memory)};
}

void set_memory_ready() {
  const GlobalSection section;
  table->memory_ready = true;
}

// A row enters the table only after CreatePt has succeeded; on failure the bytes just cut from
// system memory are given back. Block and external partitions skip VOS_MemPtTakeArea, so their
// areas are not compared with others, and a block partition may be empty.
uint32_t VOS_MemPtCreate(MemPtInfo info, const void* argument, uint32_t flag, uint8_t* number) {
  const GlobalSection section;
  const bool too_late = table->memory_ready && info.type != PartitionType::kLate;
  if (info.type > PartitionType::kLate || too_late || !info.CreatePt) {
    return raise_error(kErrMemBadArgument);
  }
  if (table->count == table->rows.size()) return raise_error(kErrMemTableFull);

  MemArea area = aligned({info.start, info.size});
  if (area.size == 0 && info.type != PartitionType::kBlock) return raise_error(kErrMemBadArgument);
  const bool has_memory =
      info.type == PartitionType::kBlock || info.type == PartitionType::kExternal;
  const uint32_t taken_before = table->system_memory_taken;
  if (!has_memory && !VOS_MemPtTakeArea(area)) return raise_error(kErrMemNoArea);

  if (const uint32_t result = info.CreatePt(area.start, area.size, argument, flag)) {
    table->system_memory_taken = taken_before;
    return result;
  }
  info.start = area.start;
  info.size = area.size;
  if (number) *number = table->count;
  table->rows[table->count++] = info;
  return VOS_OK;
}

// The row has no operations but takes up the next number, and an allocation from it ends in
// missing_operation. With a full table nothing is added, yet the result is still VOS_OK.
uint32_t VOS_BlankBlkMemPtInit() {
  const GlobalSection section;
  if (table->count < table->rows.size()) {
    table->rows[table->count++] = {.name = "Blank block memory region",
                                   .type = PartitionType::kBlock};
  }
  return VOS_OK;
}

uint8_t* partition_handle(uint8_t partition) {
  const GlobalSection section;
  return partition < table->count ? table->rows[partition].start : nullptr;
}

void* VOS_MemAlloc(uint32_t info, uint8_t partition, size_t size) {
  const GlobalSection section;
  // The size limit has to come before the cast to 32 bits, which would turn 0x100000010 into 0x10.
  // A static partition serves requests only until VOS_IsStarted says yes.
  if (partition >= table->count || size == 0 || size > kLargestRequest ||
      (table->rows[partition].type == PartitionType::kStatic && VOS_IsStarted())) {
    raise_error(kErrMemBadArgument);
    return nullptr;
  }
  const MemPtInfo& row = table->rows[partition];
  if (!row.Alloc) {
    missing_operation(partition);
    return nullptr;
  }
  if (partition == kBlockPartition) info <<= 16;
  uint8_t* block = nullptr;
  if (row.Alloc(row.start, static_cast<uint32_t>(size) + kPartitionWord, info, block) != VOS_OK) {
    return nullptr;
  }
  store<uintptr_t>(block, partition);
  return block + kPartitionWord;
}

uint32_t VOS_MemFree(uint32_t info, void* block) {
  const GlobalSection section;
  if (cannot_be_a_block(block) || table->count == 0) return raise_error(kErrMemBadArgument);
  const uintptr_t partition = partition_of(block);
  // Compared at full width, before the cast: 0x101 narrowed to uint8_t first would pass as
  // partition 1.
  if (partition >= table->count) return missing_operation(partition);
  return VOS_MemPtFree(info, static_cast<uint8_t>(partition), block);
}

uint32_t VOS_MemPtFree(uint32_t info, uint8_t partition, void* block) {
  const GlobalSection section;
  if (partition >= table->count) return raise_error(kErrMemBadArgument);
  const MemPtInfo& row = table->rows[partition];
  if (!row.Free) return missing_operation(partition);
  if (cannot_be_a_block(block) || partition_of(block) != partition) {
    return raise_error(kErrMemBadArgument);
  }
  return row.Free(row.start, start_of(block) - kPartitionWord, info);
}

uint32_t VOS_MemPtAppend(uint8_t partition, uint32_t size) {
  return append(partition, {nullptr, size});
}

// An area without a start is emptied, so that append refuses it instead of cutting one from system
// memory.
uint32_t VOS_MemPtAppendSpecial(uint8_t partition, MemArea area) {
  return append(partition, area.start ? area : MemArea{});
}

uint32_t VOS_MemGetFreeSize() {
  const GlobalSection section;
  uint32_t sum = 0;
  for (uint8_t partition = 0; partition < table->count; ++partition) {
    if (partition == kBlockPartition && !table->rows[partition].GetFreeSize) continue;
    const uint32_t size = VOS_MemPtGetFreeSize(partition);
    // The marker must be caught before the addition. One partition of unknown size makes the whole
    // sum unknown.
    if (size == kUnknownFreeSize) return size;
    sum += size;
  }
  return sum;
}

uint32_t VOS_MemPtGetFreeSize(uint8_t partition) {
  const GlobalSection section;
  if (partition >= table->count) {
    raise_error(kErrMemBadArgument);
    return kUnknownFreeSize;
  }
  const MemPtInfo& row = table->rows[partition];
  if (row.type == PartitionType::kStatic) return 0;
  uint32_t size = 0;
  const uint32_t result =
      row.GetFreeSize ? row.GetFreeSize(row.start, size) : missing_operation(partition);
  return result == VOS_OK ? size : kUnknownFreeSize;
}

// Hands the unused tails of static partitions to kDosPartition. It calls AppendBlock directly,
// because append would refuse a tail that lies in system memory. Tails already handed over stay
// there when a later one fails. The static manager is not told here, so its allocations must be
// over by then.
uint32_t VOS_AdjustMem() {
  const GlobalSection section;
  if (table->count <= kDosPartition) return raise_error(kErrMemNoDosPartition);
  const MemPtInfo& dos = table->rows[kDosPartition];
  if (!dos.AppendBlock) return raise_error(kErrMemNoOperation);
  for (const MemPtInfo& row : table->in_use()) {
    if (row.type != PartitionType::kStatic) continue;
    MemArea tail;
    if (const uint32_t result = find_unused_tail(row, tail)) return result;
    if (tail.size == 0) break;
    if (const uint32_t result = dos.AppendBlock(dos.start, tail)) return result;
  }
  return VOS_OK;
}

uint32_t VOS_MemCheck() {
  const GlobalSection section;
  uint32_t results = VOS_OK;
  for (uint8_t partition = 0; partition < table->count; ++partition) {
    const MemPtInfo& row = table->rows[partition];
    if (row.Check) {
      // Collecting the results lets the remaining checks run after a failure. Several failures mix
      // their codes, so only VOS_OK or not can be read from the sum.
      results |= row.Check(row.start);
    } else if (partition != kBlockPartition) {
      return raise_error(kErrMemNoOperation);
    }
  }
  return results;
}

void VOS_MemShowInfo() {
  const GlobalSection section;
  vos_printf("\r\n**************** memory info ****************\r\n");
  for (const MemPtInfo& row : table->in_use()) {
    if (!row.GetTotalSize || !row.GetFreeSize) continue;
    uint32_t total = 0;
    uint32_t free = 0;
    if (row.GetTotalSize(row.start, total) != VOS_OK ||
        row.GetFreeSize(row.start, free) != VOS_OK) {
      vos_printf("\r\nerror in getting %s info!", row.name);
    } else {
      vos_printf("\r\n%s total size:0x%x\r\n%s free  size:0x%x", row.name, total, row.name, free);
    }
    vos_printf("\r\n");
  }
  vos_printf("\r\n********************************************\r\n");
}

void VOS_MemReportError(uint8_t code) { vos_printf("\r\nreport mem error:%d.", code); }

// Moves the start up and cuts the size to whole units. If the alignment were 16, start 0x1004 and
// size 0x100 would become 0x1010 and 0xF0: 12 bytes skipped in front, 4 dropped at the end. An
// area no larger than the skip gets size 0.
MemArea VOS_MemAlignBlock(MemArea area) {
  const uintptr_t start = round_up(address_of(area.start), kPartitionAlignment);
  const auto skipped = static_cast<uint32_t>(start - address_of(area.start));
  const uint32_t size = area.size > skipped ? area.size - skipped : 0;
  return {reinterpret_cast<uint8_t*>(start), size - size % kPartitionAlignment};
}

}  // namespace yrn
