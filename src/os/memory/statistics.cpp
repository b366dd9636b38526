/*
 * Answers who holds the pool's memory, mostly by walking it afresh, while a few totals come from
 * running counters. The walkers hand over one head at a time, and callbacks here filter the heads
 * and add them up, in most tables through row_for. Questions about both kinds of block go through
 * for_each_used_block, which turns either head into a BlockUsage, RAM slices first. A walk takes
 * the pool lock for itself, so two calls in a row may see different states. The two setters near
 * the end rewrite the module half of the information word by which the tables are keyed.
 */
#include "os/memory/statistics.h"

#include <algorithm>
#include <cstring>

#include "os/error.h"
#include "os/memory/walk.h"

namespace yrn {
namespace {

// The most rows of each table.
constexpr size_t kSliceCountRows = 256;
constexpr size_t kRawModuleRows = 100;
constexpr size_t kModuleBytesRows = 255;
constexpr size_t kFileLineRows = 170;
constexpr size_t kAgeBytesRows = 255;
constexpr size_t kAgeListRows = 204;

// The row that `matches`, else a new one that begins as `fresh`; null when the table is full.
template <typename Row, typename Matches>
Row* row_for(std::vector<Row>& table, size_t limit, const Row& fresh, Matches matches) {
  // A linear search, so the row limits also bound the work for each block. The pointer holds only
  // until the table grows again; callers use it at once.
  const auto found = std::ranges::find_if(table, matches);
  if (found != table.end()) return &*found;
  return table.size() < limit ? &table.emplace_back(fresh) : nullptr;
}

void add_to_module(std::vector<ModuleAmount>& table, size_t limit, ModuleAmount more) {
  const auto same = [more](const ModuleAmount& row) { return row.module == more.module; };
  // A new row starts at 0 and gets its first amount by the same addition as later ones: 64 and
  // then 128 bytes of one module give one row of 192. With the table full, known modules still
  // grow and new ones are dropped.
  if (ModuleAmount* row = row_for(table, limit, {more.module}, same)) row->amount += more.amount;
}

void add_to_place(std::vector<BlockUsage>& table, size_t limit, const BlockUsage& block) {
  // File names are compared as text, not by address, so equal names stored in different places
  // share a row.
  const auto same = [&block](const BlockUsage& row) {
    return row.module == block.module && row.line == block.line && row.file == block.file;
  };
  const BlockUsage fresh{block.module, block.file, block.line, 0, block.data};
  if (BlockUsage* row = row_for(table, limit, fresh, same)) row->bytes += block.bytes;
}

void for_each_used_block(uint32_t min_age, uint32_t max_age,
                         const std::function<void(const BlockUsage&)>& visit) {
  // Read once, so that all blocks are measured against the same moment. The unsigned difference
  // survives a wrap of the clock: with now at 5 and a stamp of 0xFFFFFFFB the age is 10.
  const uint32_t now = block_time();
  const auto in_window = [&](uint32_t stamp) {
    return now - stamp >= min_age && now - stamp <= max_age;
  };
  for_each_slice(pool->ram, [&](SliceHead& slice) {
    if (slice.sh_usRefCount == 0 || !in_window(slice.sh_ulSecond)) return;
    visit({module_part(slice.sh_ulInfo), slice.sh_szFileName, slice.sh_ulLineNo,
           class_size(slice.sh_ucSliceType), slice.data()});
  });
  for_each_raw_slice([&](RawSliceHead& slice) {
    if (slice.rs_usRefCount == 0 || !in_window(slice.rs_ulSecond)) return;
    // The file name is followed only while the guard word is intact. In a damaged head the pointer
    // may lead anywhere, and making a string_view from it reads up to the terminator.
    const char* file = slice.rs_ulReserve == kRawGuard ? slice.rs_szFileName : "";
    visit(
        {module_part(slice.rs_ulInfo), file, slice.rs_ulLineNo, slice.rs_ulUsedLen, slice.data()});
  });
}

void for_each_used_block(const std::function<void(const BlockUsage&)>& visit) {
  for_each_used_block(0, UINT32_MAX, visit);
}

// Only the upper half of `info` counts: a word of 0x00120034 and an info of 0x00560078 give
// 0x00560034.
void replace_module(uint32_t& word, uint32_t info) { word = module_part(info) | sub_id(word); }

}  // namespace

// Groups that are wholly free or wholly used are settled from their counters; only mixed ones are
// walked. That walk sees carved slices alone, so the uncarved rest of a mixed group appears in
// neither count.
PerClass<SliceCounts> count_slices() {
  PerClass<SliceCounts> table{};
  for_each_group(pool->ram, [&table](PageGroupHead& group) {
    SliceCounts& counts = table[group.pg_ucSliceType];
    if (group.pg_ulUsedNum == 0) {
      counts.free += group.pg_ulSliceNum;
    } else if (group.pg_ulUsedNum == group.pg_ulSliceNum) {
      counts.used += group.pg_ulSliceNum;
    } else {
      for_each_slice(group, [&counts](const SliceHead& slice) {
        ++(slice.sh_usRefCount != 0 ? counts.used : counts.free);
      });
    }
  });
  return table;
}

PerClass<uint32_t> count_matching_slices(uint32_t filter) {
  PerClass<uint32_t> counts{};
  // Needed because info_matches takes a filter of 0 to match everything.
  if (filter == 0) return counts;
  for_each_slice(pool->ram, [&](const SliceHead& slice) {
    if (slice.sh_usRefCount != 0 && info_matches(filter, slice.sh_ulInfo)) {
      ++counts[slice.sh_ucSliceType];
    }
  });
  return counts;
}

std::optional<uint32_t> VOS_GetSliceCount(uint32_t size, SliceSelector selector) {
  if (pool->total.get() == 0) return std::nullopt;
  const PerClass<SliceCounts> table = count_slices();
  // A size beyond the largest class has no class to look up and counts as zeros, while the
  // selectors for any size still give their sums.
  const SliceCounts own = size <= kLargestSlice ? table[class_for(size)] : SliceCounts{};
  SliceCounts all;
  for (const SliceCounts& counts : table) all = {all.used + counts.used, all.free + counts.free};
  switch (selector) {
    case SliceSelector::kAll:
      return own.used + own.free;
    case SliceSelector::kUsed:
      return own.used;
    case SliceSelector::kFree:
      return own.free;
    case SliceSelector::kUsedOfAnySize:
      return all.used;
    case SliceSelector::kFreeOfAnySize:
      return all.free;
  }
  return std::nullopt;
}

// The size has to be that of a class: 128 finds slices, 100 gives an empty table, unlike
// VOS_GetSliceCount, which looks up the serving class.
std::vector<ModuleAmount> VOS_SliceCountByModule(uint32_t size) {
  std::vector<ModuleAmount> table;
  for_each_group(pool->ram, [&](PageGroupHead& group) {
    if (group.pg_ulUsedNum == 0 || class_size(group.pg_ucSliceType) != size) return;
    for_each_slice(group, [&table](const SliceHead& slice) {
      if (slice.sh_usRefCount == 0) return;
      add_to_module(table, kSliceCountRows, {module_part(slice.sh_ulInfo), 1});
    });
  });
  return table;
}

std::vector<SubIdCount> VOS_SliceCountBySubId(uint8_t slice_class, uint32_t module) {
  std::vector<SubIdCount> table;
  for_each_slice(pool->ram, [&](const SliceHead& slice) {
    if (slice.sh_ucSliceType != slice_class || module_id(slice.sh_ulInfo) != module) return;
    const uint32_t id = sub_id(slice.sh_ulInfo);
    const auto same = [id](const SubIdCount& row) { return row.sub_id == id; };
    // Without a limit row_for never gives null, so the result can be used unchecked. A sub id has
    // 16 bits, which caps the table at 65536 rows.
    ++row_for(table, SIZE_MAX, {id}, same)->count;
  });
  return table;
}

BlockTotals total_used_raw_slices(const std::function<bool(const RawSliceHead&)>& counts) {
  BlockTotals totals;
  for_each_raw_slice([&](const RawSliceHead& slice) {
    if (slice.rs_usRefCount == 0 || !counts(slice)) return;
    totals.size += slice.rs_ulUsedLen;
    ++totals.count;
  });
  return totals;
}

uint32_t VOS_GetRawUsedBytes() {
  return total_used_raw_slices([](const RawSliceHead&) { return true; }).size;
}

// The two kinds measure differently: used slices count the length asked for, free ones their full
// length. Their sum is therefore not the size of the raw area.
std::optional<uint32_t> VOS_GetRawMemSize(RawSizeKind kind) {
  if (kind == RawSizeKind::kUsed) return VOS_GetRawUsedBytes();
  if (kind != RawSizeKind::kFree) return std::nullopt;
  uint32_t size = 0;
  for_each_raw_slice([&size](const RawSliceHead& slice) {
    if (slice.rs_usRefCount == 0) size += slice.rs_ulLen;
  });
  return size;
}

std::vector<RawModuleUsage> VOS_GetRawMemByModule() {
  std::vector<RawModuleUsage> table;
  for_each_raw_slice([&table](const RawSliceHead& slice) {
    const uint32_t id = module_id(slice.rs_ulInfo);
    const auto same = [id](const RawModuleUsage& row) { return row.module_id == id; };
    if (RawModuleUsage* row = row_for(table, kRawModuleRows, {id}, same)) {
      ++row->count;
      // Adds the full length of the slice, not the length asked for, so these sums can exceed
      // those of VOS_GetRawUsedBytes.
      row->length += slice.rs_ulLen;
    }
  });
  return table;
}

MemoryByModule VOS_GetMemByModule() {
  // Held across all the walks, so that no block is freed or changes hands between two tables. Each
  // walk takes the lock again inside, which relies on PoolLock being re-entrant.
  const PoolLock lock;
  MemoryByModule tables;
  for (uint8_t slice_class = kFirstClass; slice_class <= kLastClass; ++slice_class) {
    tables.slices[slice_class] = VOS_SliceCountByModule(class_size(slice_class));
  }
  tables.raw = VOS_GetRawMemByModule();
  return tables;
}

std::vector<ModuleAmount> VOS_MemBytesByModule() {
  std::vector<ModuleAmount> table;
  for_each_used_block([&table](const BlockUsage& block) {
    add_to_module(table, kModuleBytesRows, {block.module, block.bytes});
  });
  return table;
}

// `module` is the bare id, not shifted: 0x0012 selects blocks whose information word starts with
// 0x0012.
std::vector<BlockUsage> VOS_MemBytesByFileLine(uint32_t module) {
  std::vector<BlockUsage> table;
  for_each_used_block([&](const BlockUsage& block) {
    if (module_id(block.module) == module) add_to_place(table, kFileLineRows, block);
  });
  return table;
}

std::vector<BlockUsage> VOS_MemBytesByAge(uint32_t min_age, uint32_t max_age) {
  std::vector<BlockUsage> table;
  for_each_used_block(min_age, max_age, [&table](const BlockUsage& block) {
    add_to_place(table, kAgeBytesRows, block);
  });
  return table;
}

// Blocks are not sorted by age. RAM slices are visited before raw ones, so 204 slices within the
// window leave no row for a raw slice.
std::vector<BlockUsage> VOS_MemListByAge(uint32_t min_age, uint32_t max_age) {
  std::vector<BlockUsage> table;
  for_each_used_block(min_age, max_age, [&table](const BlockUsage& block) {
    if (table.size() < kAgeListRows) table.push_back(block);
  });
  return table;
}

uint32_t VOS_GetBlkMemFreeArea() {
  const PoolLock lock;
  uint32_t size = 0;
  for (const PhyMemBlock* at = pool->ram.mc_pLastBlock; at; at = at->pb_pPrev) {
    size += at->free_area();
  }
  return size;
}

// These three read running counters and neither walk the pool nor take its lock here.
uint32_t VOS_GetBlkMemUsed() { return pool->slice_bytes.get() + pool->raw_bytes.get(); }
uint32_t VOS_GetBlkMemAvailable() { return pool->available(); }
uint32_t VOS_GetMallocFailCount() { return pool->failures.get(); }

uint32_t VOS_SetSliceModuleId(void* block, uint16_t module) {
  const PoolLock lock;
  SliceHead& slice = *head_before<SliceHead>(block);
  // The type is tested first, since the guard word means something only if a slice head really
  // precedes the block.
  if (type_of(block) != BlockType::kRamSlice || slice.sh_ulSafe != kSliceGuard) return VOS_ERR;
  replace_module(slice.sh_ulInfo, uint32_t{module} << 16);
  return VOS_OK;
}

void VOS_SetMemOwnerInfo(void* block, uint32_t info) {
  const PoolLock lock;
  if (type_of(block) == BlockType::kRamSlice) {
    replace_module(head_before<SliceHead>(block)->sh_ulInfo, info);
  } else if (type_of(block) == BlockType::kRaw) {
    replace_module(head_before<RawSliceHead>(block)->rs_ulInfo, info);
  }
}

// "os/memory/walk.cpp" gives "walk.cpp", but a bare "walk.cpp" gives null, so callers need their
// own fallback. The result points into `path` and lives no longer than it.
const char* VOS_MemFileBaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : nullptr;
}

}  // namespace yrn
