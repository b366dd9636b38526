#include "os/modules/message_units.h"

#include <algorithm>

#include "base/bytes.h"
#include "os/config.h"
#include "os/cpu_ticks.h"
#include "os/global_section.h"
#include "os/modules/partition_array.h"
#include "os/print.h"

namespace yrn {
namespace {

constexpr uint32_t kGuard = 0xA1D538FB;
constexpr uint32_t kOverhead = sizeof kGuard + sizeof(VOS_MSG_HEAD_S);

struct UnitPool {
  std::span<MessageUnit> units;
  std::span<uint8_t> memory;  // one unit more, for the end guard of a message in the last
  uint32_t unit_size = 1;
  uint32_t header_offset = 0;
  uint32_t free_count = 0;
  uint32_t allocation_rover = 0;
  uint32_t recycle_rover = 0;
};
constinit UnitPool pool;

uint32_t unit_count() { return static_cast<uint32_t>(pool.units.size()); }

uint8_t* start_of(uint32_t unit) { return &pool.memory[size_t{unit} * pool.unit_size]; }

void write_guard(uint32_t unit) { store(start_of(unit), kGuard); }

uint32_t unit_size_for(uint32_t typical_length) {
  for (const uint32_t size : {64, 128}) {
    if (typical_length <= size - kOverhead) return size;
  }
  return 256;
}

uint32_t end_of_run(uint32_t first) {
  uint32_t end = first + 1;
  while (end < unit_count() && pool.units[end].status == UnitStatus::kContinuation) ++end;
  return end;
}

std::optional<uint32_t> find_free_run(uint32_t from, uint32_t count) {
  uint32_t length = 0;
  for (uint32_t unit = from; unit < unit_count(); ++unit) {
    length = pool.units[unit].status == UnitStatus::kFree ? length + 1 : 0;
    if (length == count) return unit + 1 - count;
  }
  return std::nullopt;
}

}  // namespace

bool MSG_UnitsInit() {
  const VosConfig& config = vos_config();
  const uint32_t count = config.message_units;
  const uint32_t size = unit_size_for(config.typical_message_length);
  const auto units = partition_array<MessageUnit>(kStaticPartition, count);
  const auto memory = partition_array<uint8_t>(kStaticPartition, size_t{count + 1} * size);
  if (units.empty() || memory.empty()) return false;

  pool = {.units = units,
          .memory = memory,
          .unit_size = size,
          .header_offset = uint32_t{sizeof kGuard} + config.message_head_reserve,
          .free_count = count};
  for (uint32_t unit = 0; unit <= count; ++unit) write_guard(unit);
  return true;
}

std::span<MessageUnit> MSG_GetUnitTable() { return pool.units; }

uint64_t units_for_length(uint32_t data_length) {
  const uint64_t bytes = pool.header_offset + sizeof(VOS_MSG_HEAD_S) + data_length;
  return (bytes + pool.unit_size - 1) / pool.unit_size;
}

std::optional<uint32_t> MSG_AllocUnits(uint32_t count) {
  if (count == 0) return std::nullopt;
  auto first = find_free_run(pool.allocation_rover, count);
  if (!first) first = find_free_run(0, count);
  if (!first) return std::nullopt;

  std::ranges::fill(pool.units.subspan(*first, count), MessageUnit{UnitStatus::kContinuation});
  pool.units[*first] = {UnitStatus::kAllocated, OSAL_GetCpuTick()};
  write_guard(*first);
  write_guard(*first + count);
  pool.allocation_rover = *first + count;
  pool.free_count -= count;
  return first;
}

void MSG_FreeUnits(uint32_t first) {
  const uint32_t end = end_of_run(first);
  for (uint32_t unit = first; unit < end; ++unit) {
    if (pool.units[unit].status != UnitStatus::kFree) ++pool.free_count;
    pool.units[unit].status = UnitStatus::kFree;
    write_guard(unit);
  }
}

std::optional<uint32_t> MSG_UnitIndex(const VOS_MSG_HEAD_S* message) {
  const uintptr_t offset = reinterpret_cast<uintptr_t>(message) - pool.header_offset -
                           reinterpret_cast<uintptr_t>(pool.memory.data());
  if (offset % pool.unit_size != 0 || offset / pool.unit_size >= unit_count()) return std::nullopt;
  return static_cast<uint32_t>(offset / pool.unit_size);
}

VOS_MSG_HEAD_S& message_in_unit(uint32_t unit) {
  return *reinterpret_cast<VOS_MSG_HEAD_S*>(start_of(unit) + pool.header_offset);
}

bool start_guard_intact(uint32_t first) { return load<uint32_t>(start_of(first)) == kGuard; }

bool end_guard_intact(uint32_t first) { return start_guard_intact(end_of_run(first)); }

uint32_t MSG_GetFreeUnitNum() {
  const GlobalSection section;
  return pool.free_count;
}

uint32_t MSG_GetUsedPercent() {
  const GlobalSection section;
  return pool.units.empty() ? 0 : (unit_count() - pool.free_count) * 100 / unit_count();
}

uint32_t MSG_ModifyMsgStatus(const VOS_MSG_HEAD_S* message, UnitStatus status) {
  const GlobalSection section;
  const auto unit = MSG_UnitIndex(message);
  if (!unit) return raise_error(kMsgNull, Severity::kFailure);
  pool.units[*unit].status = status;
  return VOS_OK;
}

void MSG_CheckOverload() {
  const GlobalSection section;
  if (unit_count() - pool.free_count > vos_config().message_overload_percent * unit_count() / 100) {
    vos_printf("\r\nWARNING ! The Message units are overloading! \r\n");
  }
}

void MSG_CheckUnits() {
  constexpr uint32_t kLeastFree = 100;
  constexpr uint32_t kMessageModule = 0x20000400;
  constexpr uint16_t kReportWrongFreeCount = 0x4101;
  const GlobalSection section;
  if (pool.free_count < kLeastFree) return;

  for (uint32_t unit = 0; unit < unit_count(); ++unit) {
    const UnitStatus status = pool.units[unit].status;
    if (status != UnitStatus::kBad && status <= UnitStatus::kContinuation) continue;
    report_error(kMsgWrongStatus, Severity::kFailure);
    MSG_FreeUnits(unit);
  }
  const auto counted = std::ranges::count(pool.units, UnitStatus::kFree, &MessageUnit::status);
  if (counted != pool.free_count) VOS_ReportError(kMessageModule, kReportWrongFreeCount);
  pool.free_count = static_cast<uint32_t>(counted);
}

uint32_t MSG_RecycleUnits(uint32_t limit, RecycleScope scope, std::vector<uint64_t>& stamps) {
  const GlobalSection section;
  const bool windowed = scope == RecycleScope::kNextWindow;
  const uint32_t first = windowed ? pool.recycle_rover : 0;
  const uint32_t count =
      windowed ? std::min(vos_config().message_recycle_window, unit_count()) : unit_count();
  if (count == 0) return kMsgBadRecycleRequest;

  stamps.clear();
  for (uint32_t step = 0; step < count && stamps.size() < limit; ++step) {
    const uint32_t unit = (first + step) % unit_count();
    if (pool.units[unit].status == UnitStatus::kContinuation || start_guard_intact(unit)) continue;
    stamps.push_back(pool.units[unit].stamp);
    MSG_FreeUnits(unit);
  }
  if (windowed) pool.recycle_rover = (first + count) % unit_count();
  return VOS_OK;
}

}  // namespace yrn
