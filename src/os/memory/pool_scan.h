// Examines the pool as a whole and keeps a record of the damage, for the checker task to report.
// Nothing in the library turns this on. Any thread may call; the pool lock guards the state.

#pragma once

#include <optional>

#include "os/memory/pool.h"
#include "os/task.h"

namespace yrn {

enum class DamagedPart : uint16_t {
  kRamSlice = 1,
  kSramSlice = 2,
  kRawSlice = 3,
  kGroupHead = 4,
  kRamBlock = 5,
};

// The block that lies below the damage, and has probably caused it.
struct BlockBefore {
  uint32_t info;
  const char* file;
  uint32_t line;
  uint32_t second;
  uint32_t length;
  uint32_t used_length;
};

struct MemErrBuf {
  enum class State : uint32_t { kEmpty, kNew, kReported, kFoundAgain };

  DamagedPart part{};
  const void* address = nullptr;
  uint32_t block_size = 0;
  std::optional<BlockBefore> before;
  TaskId task = 0;
  State state = State::kEmpty;
};

struct SliceChecks {
  bool on = false;
  bool slices = false;  // else only the heads of the groups
  PerClass<bool> classes{};
};

struct PoolScan {
  SliceChecks ram;
  SliceChecks sram;
  bool raw = false;
  bool repair = true;
  std::array<MemErrBuf, 8> records{};

  bool any_on() const { return ram.on || sram.on || raw; }
};
inline constinit Immortal<PoolScan> pool_scan;

// Files a record, unless the same damage is on file. The pool lock is expected.
void VOS_MemErrRecStore(const MemErrBuf& record);

// These give the bits of the damage found, or 0.
inline constexpr uint32_t kHeadDamage = 0x1;
inline constexpr uint32_t kSliceDamage = 0x4;
uint32_t VOS_CheckRamSlices();
uint32_t VOS_CheckSramSlices();

// True when it found damage.
bool VOS_CheckRawSlices();

// Runs the checks that are on, and gives the sum of these.
inline constexpr uint32_t kRamHeadsDamaged = 0x08;
inline constexpr uint32_t kRamSlicesDamaged = 0x10;
inline constexpr uint32_t kSramHeadsDamaged = 0x20;
inline constexpr uint32_t kSramSlicesDamaged = 0x40;
inline constexpr uint32_t kRawSlicesDamaged = 0x80;
uint32_t VOS_MemCheckOnSwitch();

}  // namespace yrn
