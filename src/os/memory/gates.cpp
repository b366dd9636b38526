/*
 * Decides whether an allocation may go on when the pool runs short, and reports the shortage. Two
 * gates, in bytes of available memory, are derived from the pool's total by set_gates.
 * VOS_MemLevel ranks the available memory against them, and pass_gates_when_short turns that into
 * a yes or no. Flags in the pool keep a report from repeating while they are set.
 */
#include "os/memory/gates.h"

#include <algorithm>
#include <string>

#include "base/format.h"
#include "os/debug_log.h"
#include "os/host_services.h"
#include "os/memory/errors.h"
#include "os/memory/level.h"
#include "os/memory/statistics.h"

namespace yrn {
namespace {

constexpr uint32_t kLargestGate1 = 838860;
constexpr uint32_t kLargestGate2 = 104857;
constexpr uint32_t kGate2Percent = 5;
// Kept as the share still available, while VOS_SetMemGate1Usage takes the share in use. It is
// atomic because that setter holds no lock.
constinit std::atomic<uint32_t> gate1_percent{10};

// At least 1, since the functions below divide by it and a pool under 100 bytes would give 0.
uint32_t one_percent() { return std::max(pool->total.get() / 100, 1U); }

void report_gate(const char* severity, int gate) try {
  // The free figure covers the current physical block alone, not the whole pool.
  const PhyMemBlock* block = pool->ram.mc_pCurBlock;
  VOS_MemUsageReport(format_text(
      "\r\n %s: memory exhausted!! GATE%d detected!\r\n\t Total:%u bytes\r\n\t Free:%u bytes",
      severity, gate, pool->ram.mc_ulTotal, block ? block->free_area() : 0));
} catch (const std::bad_alloc&) {
  // An allocation fails by its result alone.
}

// The modules of the platform itself, whose failures at gate 2 record no error.
bool is_system_module(uint32_t id) {
  return (id >= 0x1 && id <= 0x3) || (id >= 0x7 && id <= 0x9) || (id >= 0x10 && id <= 0x17);
}

void append_module_counts(std::string& text, std::span<const ModuleAmount> counts) {
  constexpr size_t kPerLine = 6;
  constexpr size_t kLongEnough = 1800;
  // The length is checked before a row, so the text may pass the limit by one row. A short last
  // row is filled up with empty pairs: 8 counts give two rows, the second with 4 of them.
  for (size_t first = 0; first < counts.size() && text.size() < kLongEnough; first += kPerLine) {
    for (size_t i = first; i < first + kPerLine; ++i) {
      const ModuleAmount count = i < counts.size() ? counts[i] : ModuleAmount{};
      text += i == first ? "\r\n" : " ";
      text += format_text("(%04x, %4u)", module_id(count.module), count.amount);
    }
  }
}

}  // namespace

// A pool of 1,000,000 bytes gets gates at 100,000 and 50,000. One of 100,000,000 hits both caps
// and gets 838,860 and 104,857.
void set_gates() {
  pool->gate1.set(std::min(one_percent() * gate1_percent, kLargestGate1));
  pool->gate2.set(std::min(one_percent() * kGate2Percent, kLargestGate2));
  VOS_DebugLog_X("BLK mem gate1:[%u], gate2:[%u]", pool->gate1.get(), pool->gate2.get());
}

// Expects that the caller has found memory short, as the first alert goes out at any level above
// gate 2. A probe gets the answer without a report or a changed flag.
bool pass_gates_when_short(uint32_t info) {
  const bool passes = VOS_MemLevel() != MemLevel::kAtGate2;
  if (pool->probing) return passes;
  if (!passes) {
    VOS_MallocFailWarning(info);
    VOS_RebootSystem(info);
  } else if (!std::exchange(pool->gate1_reported, true)) {
    report_gate("ALERT", 1);
  }
  return passes;
}

void VOS_MallocFailWarning(uint32_t info) {
  VOS_DebugLog_X("\r\n Failed to allocate memory(0x%x)", info);
}

// Restarts nothing and returns to the caller: it reports gate 2 once while the flag is set, and
// records the error.
void VOS_RebootSystem(uint32_t info) {
  if (!std::exchange(pool->gate2_reported, true)) report_gate("FATAL", 2);
  if (!is_system_module(module_id(info))) raise_error(kErrBlkExhausted);
}

void VOS_MemUsageReport(std::string_view alert) {
  if (!debug_log_sink()) return;  // spares eight walks over the pool when it is fullest
  std::string text(alert);
  text += format_text("\r\nslot: %u\r\nmemory usage: ", VOS_GetSelfSlot());
  for (uint8_t slice_class = kFirstClass; slice_class <= kLastClass; ++slice_class) {
    text += format_text("\r\ntype %d : ", slice_class);
    append_module_counts(text, VOS_SliceCountByModule(class_size(slice_class)));
    VOS_DebugLog_X("%s", text.c_str());
    // Each class is logged by itself, and the alert goes out with the first.
    text.clear();
  }
}

MemLevel VOS_MemLevel() {
  const uint32_t available = pool->available();
  // Exactly at gate 1 is still enough, but exactly at gate 2 counts as having reached it.
  if (available >= pool->gate1.get()) {
    return available >= kPlentyOfMemory ? MemLevel::kPlenty : MemLevel::kEnough;
  }
  return available > pool->gate2.get() ? MemLevel::kBelowGate1 : MemLevel::kAtGate2;
}

uint32_t VOS_MemAvailable() { return pool->available(); }
uint32_t VOS_MemTotalSize() { return pool->total.get(); }
uint32_t VOS_MemUsedPercent() { return VOS_GetBlkMemUsed() / one_percent(); }
bool VOS_MemIsExhausted() { return pool->available() == 0; }
uint32_t pool_blocks_in_use() { return pool->blocks_in_use.get(); }

bool VOS_MemIsLow() {
  const PoolLock lock;
  return pool->ram.mc_usLow();
}

bool VOS_MemIsProbing() {
  const PoolLock lock;
  return pool->probing;
}

// Where the cap applies the result is higher than the set percentage: 838,860 of 100,000,000 is
// less than one percent and gives 100.
uint32_t VOS_GetMemGate1Usage() { return 100 - pool->gate1.get() / one_percent(); }
uint32_t VOS_GetMemGate2Usage() { return 100 - pool->gate2.get() / one_percent(); }

uint32_t VOS_SetMemGate1Usage(uint32_t usage_percent) {
  // Keeps gate 1 from falling below gate 2, and `usage_percent` from exceeding 100, which would
  // wrap the subtraction below.
  if (usage_percent > VOS_GetMemGate2Usage()) return VOS_ERR;
  // Gate 1 may rise but not fall. At 1,000,000 bytes with the gate at 100,000, a usage of 85 asks
  // for 150,000 and passes, while 95 asks for 50,000 and fails.
  if (one_percent() * (100 - usage_percent) < pool->gate1.get()) return VOS_ERR;
  // The gate itself moves at the next set_gates.
  gate1_percent = 100 - usage_percent;
  return VOS_OK;
}

// Finds the answer by trying: takes and returns one slice per class, going upwards, until one
// fails. Gives 0 if the smallest class fails already.
uint32_t VOS_MemLargestSlice() {
  const Probe probe;
  uint32_t largest = 0;
  for (uint8_t slice_class = kFirstClass; slice_class <= kLastClass; ++slice_class) {
    void* block = VOS_Malloc_X(kMemProbe, class_size(slice_class));
    if (block == nullptr) break;
    VOS_Free_X(block);
    largest = class_size(slice_class);
  }
  return largest;
}

}  // namespace yrn
