// Who holds what in the RAM of the pool. Any thread may ask; most answers cost a walk over the
// whole pool with its lock held. A table's rows stand in the order in which their keys were met,
// and rows beyond its limit are dropped.

#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "os/memory/layout.h"

namespace yrn {

constexpr uint32_t module_id(uint32_t info) { return info >> 16; }
constexpr uint32_t module_part(uint32_t info) { return info & 0xFFFF0000; }
constexpr uint32_t sub_id(uint32_t info) { return info & 0xFFFF; }

// A filter names a module (with a low half of 0), a sub id (with a high half of 0) or a whole word.
// A filter of 0 matches everything.
constexpr bool info_matches(uint32_t filter, uint32_t info) {
  return (module_part(filter) == 0 || module_part(filter) == module_part(info)) &&
         (sub_id(filter) == 0 || sub_id(filter) == sub_id(info));
}

// ---- Slices

struct SliceCounts {
  uint32_t used = 0;
  uint32_t free = 0;
};
// A group without a used slice counts as free to its end, carved or not.
PerClass<SliceCounts> count_slices();

// The used slices whose information word matches. Here a filter of 0 counts nothing.
PerClass<uint32_t> count_matching_slices(uint32_t filter);

enum class SliceSelector : uint16_t { kAll, kUsed, kFree, kUsedOfAnySize, kFreeOfAnySize };
// Counts the class that serves `size`. Nothing without a pool or for an unknown selector.
std::optional<uint32_t> VOS_GetSliceCount(uint32_t size, SliceSelector selector);
inline auto VOS_GetSliceNum(uint32_t size) { return VOS_GetSliceCount(size, SliceSelector::kAll); }
inline auto VOS_GetSliceUsedNum(uint32_t size) {
  return VOS_GetSliceCount(size, SliceSelector::kUsed);
}
inline auto VOS_GetSliceFreeNum(uint32_t size) {
  return VOS_GetSliceCount(size, SliceSelector::kFree);
}

struct ModuleAmount {
  uint32_t module = 0;  // module id << 16
  uint32_t amount = 0;
};
// The used slices of exactly this size; at most 256 rows.
std::vector<ModuleAmount> VOS_SliceCountByModule(uint32_t size);

struct SubIdCount {
  uint32_t sub_id = 0;
  uint32_t count = 0;
};
// Free slices count for their last owner.
std::vector<SubIdCount> VOS_SliceCountBySubId(uint8_t slice_class, uint32_t module);

// ---- Raw slices

struct BlockTotals {
  uint32_t size = 0;  // as asked for
  uint32_t count = 0;
};
BlockTotals total_used_raw_slices(const std::function<bool(const RawSliceHead&)>& counts);

uint32_t VOS_GetRawUsedBytes();

enum class RawSizeKind : uint32_t { kFree = 3, kUsed = 4 };
std::optional<uint32_t> VOS_GetRawMemSize(RawSizeKind kind);

struct RawModuleUsage {
  uint32_t module_id = 0;
  uint32_t count = 0;
  uint32_t length = 0;
};
// Free slices count for their last owner; at most 100 rows.
std::vector<RawModuleUsage> VOS_GetRawMemByModule();

// ---- Used blocks of both kinds. A slice counts with the size of its class.

struct MemoryByModule {
  PerClass<std::vector<ModuleAmount>> slices;
  std::vector<RawModuleUsage> raw;
};
MemoryByModule VOS_GetMemByModule();

// At most 255 rows.
std::vector<ModuleAmount> VOS_MemBytesByModule();

struct BlockUsage {
  uint32_t module = 0;  // module id << 16
  std::string_view file;
  uint32_t line = 0;
  uint32_t bytes = 0;
  const void* data = nullptr;  // of the first block of the row
};
// A row for each place in the source; at most 170 and 255 rows.
std::vector<BlockUsage> VOS_MemBytesByFileLine(uint32_t module);
std::vector<BlockUsage> VOS_MemBytesByAge(uint32_t min_age, uint32_t max_age);
// A row for each block; at most 204.
std::vector<BlockUsage> VOS_MemListByAge(uint32_t min_age, uint32_t max_age);

// ---- The pool as a whole

// The bytes that neither page groups nor raw slices have taken.
uint32_t VOS_GetBlkMemFreeArea();
uint32_t VOS_GetBlkMemUsed();
uint32_t VOS_GetBlkMemAvailable();
// Allocations that failed for damage or for want of room, the gates' refusals not counted.
uint32_t VOS_GetMallocFailCount();
inline uint32_t VOS_GetMallocFailCount2() { return VOS_GetMallocFailCount(); }

// ---- Handing a block to another module. The sub id stays.

// 0, or 1 for anything but an intact RAM slice.
uint32_t VOS_SetSliceModuleId(void* block, uint16_t module);
// Leaves all but RAM slices and unaligned raw slices alone.
void VOS_SetMemOwnerInfo(void* block, uint32_t info);

// What follows the last '/', or null.
const char* VOS_MemFileBaseName(const char* path);

}  // namespace yrn
