#include "packet/low_memory.h"

#include <atomic>

#include "os/host_services.h"
#include "os/memory/level.h"

namespace yrn {
namespace {

constexpr uint64_t kPacketPercent = 15;
constexpr uint64_t kCapturePercent = 20;
constexpr uint64_t kBacklogPercent = 40;
constexpr uint64_t kNewConnectionPercent = 20;

// Kept apart from the setting, which the application can still change when it no longer counts.
constinit std::atomic<uint64_t> pool_bytes{0};

}  // namespace

uint32_t share_of_pool(uint64_t percent) {
  return static_cast<uint32_t>(pool_bytes.load(std::memory_order_relaxed) * percent / 100);
}

void init_low_memory_thresholds() { pool_bytes = uint64_t{memory_size_megabytes()} << 20; }

uint64_t pool_size_bytes() { return pool_bytes.load(std::memory_order_relaxed); }

uint32_t packet_memory_threshold() { return share_of_pool(kPacketPercent); }
uint32_t capture_memory_threshold() { return share_of_pool(kCapturePercent); }

bool Diagnose_IsMemoryLow(uint32_t threshold) { return VOS_MemAvailable() < threshold; }

bool is_memory_tight() { return Diagnose_IsMemoryLow(share_of_pool(kBacklogPercent)); }

bool is_memory_short_for_new_connections() {
  return Diagnose_IsMemoryLow(share_of_pool(kNewConnectionPercent));
}

}  // namespace yrn
