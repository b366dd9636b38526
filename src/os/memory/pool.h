// The state of block memory, for the files of this folder. One recursive lock guards all of it and
// every head; no other lock is taken inside. The gauges can also be read without it.

#pragma once

#include <atomic>
#include <mutex>
#include <span>

#include "host/brief_mutex.h"
#include "host/immortal.h"
#include "os/memory/layout.h"

namespace yrn {

// What the pool allocates for itself.
inline constexpr uint32_t kMemMiniPage = 0x100102;
inline constexpr uint32_t kMemProbe = 0x101000;

struct PhyMemBlock {
  PhyMemBlock* pb_pNext;  // of the same type
  PhyMemBlock* pb_pPrev;
  uint8_t* pb_ulStart;
  uint32_t pb_ulSize;
  uint8_t* pb_ulAlignStart;
  uint32_t pb_ulPages;
  uint8_t* pb_ulPageTop;
  uint8_t* pb_ulRawBottom;
  BlockType pb_usType;
  bool from_system;  // else it is the host's, and not ours to free

  uint8_t* pages_end() const { return pb_ulAlignStart + size_t{pb_ulPages} * kPageSize; }
  uint32_t free_area() const { return static_cast<uint32_t>(pb_ulRawBottom - pb_ulPageTop); }
};

struct BlkClassStat {
  uint32_t slices;  // carved
  uint32_t free;    // on the free list or in parked groups
  uint32_t OutFPage;
  uint32_t InFPage;
  uint32_t OutPSwap;
  uint32_t InPSwap;
  uint32_t Malloc;
  uint32_t Fail;
  uint32_t InFree;
};

// Stands before the first slice of a free list.
struct FreeAnchor {
  SliceHead head;
  FreeWords words;
};

struct BlkMemCtrl {
  uint8_t* mc_ulAreaStart;
  PageGroupHead* mc_pGroupList;  // the newest group, which is also the highest
  PhyMemBlock* mc_pCurBlock;     // gives page groups
  PhyMemBlock* mc_pLastBlock;    // gives raw slices
  PerClass<FreeAnchor> mc_apFreeHead;
  PerClass<PageGroupHead*> mc_apCarveGroup;
  PerClass<PageGroupHead*> mc_apFreeGroup;  // parked: entirely free, and off the free list
  PerClass<uint32_t> mc_aulGroupPages;
  uint32_t mc_ulTotal;
  uint32_t mc_ulPageUsed;
  uint32_t mc_ulRawUsed;
  PerClass<BlkClassStat> mc_astStat;

  // What neither page groups nor raw slices have taken.
  uint32_t untaken() const { return mc_ulTotal - mc_ulPageUsed - mc_ulRawUsed; }
  // While this holds, a page group is given up as soon as it is empty.
  bool mc_usLow() const { return untaken() < 30'000'000; }

  // Whether a pointer read from the pool can be followed as a group, or as a slice.
  bool holds(const PageGroupHead* group) const {
    return is_in_area(group) && group <= mc_pGroupList && group->pg_ulMagic == kGroupMagic;
  }
  bool holds(const SliceHead* slice) const {
    return is_in_area(slice) && address_of(slice) < address_of(mc_pGroupList->pg_pCarve);
  }

 private:
  bool is_in_area(const void* head) const {
    return mc_pGroupList != nullptr && address_of(head) >= address_of(mc_ulAreaStart) &&
           address_of(head) % kPoolAlignment == 0;
  }
};

struct RawArea {
  RawSliceHead* top;   // the chain runs down from here through rs_pNext
  RawSliceHead* tail;  // both are null while there is no raw slice
  RawSliceHead* free_list;
  RawSliceHead* rover;  // where the free list is being sorted
  uint32_t Malloc;
  uint32_t Fail;
  uint32_t InFree;
  uint32_t InSliceTimes;
  uint32_t OutSliceTimes;

  bool holds(const RawSliceHead* slice) const {
    return slice != nullptr && slice >= tail && slice <= top &&
           address_of(slice) % kPoolAlignment == 0;
  }
};

// Mini class k holds k steps.
inline constexpr uint32_t kMiniStep = 8;
inline constexpr uint8_t kFirstMiniClass = 2;
inline constexpr uint8_t kLastMiniClass = 32;

struct MiniClass {
  MiniPageHead* pages_with_room;
  uint32_t block_count;
  uint32_t used_count;
};

// Written under the pool lock, so a change needs no locked instruction.
class Gauge {
 public:
  uint32_t get() const { return value_.load(std::memory_order_relaxed); }
  void set(uint32_t value) { value_.store(value, std::memory_order_relaxed); }
  void add(uint32_t amount) { set(get() + amount); }
  void subtract(uint32_t amount) { set(get() - amount); }

 private:
  std::atomic<uint32_t> value_{0};
};

inline constexpr size_t kMaxPhysicalBlocks = 20;

// All zero until the pool is built, and again after its memory has gone back.
struct Pool {
  Gauge total;
  Gauge slice_bytes;  // allocated slices, and the heads of all page groups
  Gauge raw_bytes;
  Gauge blocks_in_use;
  Gauge failures;
  Gauge gate1;
  Gauge gate2;
  // Each gate reports once, until memory has been plentiful again.
  bool gate1_reported = false;
  bool gate2_reported = false;
  bool probing = false;
  bool raw_fallback = false;  // the last request for a slice found no page group

  BlkMemCtrl ram{};
  BlkMemCtrl sram{};
  RawArea raw{};
  std::array<MiniClass, kLastMiniClass + 1> mini{};
  std::array<PhyMemBlock, kMaxPhysicalBlocks> block_table{};
  uint32_t block_count = 0;

  std::span<PhyMemBlock> blocks() { return std::span(block_table).first(block_count); }
  BlkMemCtrl& control(BlockType type) { return type == BlockType::kSramSlice ? sram : ram; }
  uint32_t available() const {
    const uint32_t used = slice_bytes.get() + raw_bytes.get();
    const uint32_t all = total.get();
    return used < all ? all - used : 0;
  }
};

inline constinit Immortal<Pool> pool;
inline constinit Immortal<BriefMutex<std::recursive_mutex>> pool_mutex;

class PoolLock {
 public:
  [[nodiscard]] PoolLock() { pool_mutex->lock(); }
  PoolLock(const PoolLock&) = delete;
  PoolLock& operator=(const PoolLock&) = delete;
  ~PoolLock() { pool_mutex->unlock(); }
};

// The physical block around an address, or null.
PhyMemBlock* physical_block_of(const void* address);

// The time with which blocks are stamped, and in which their age is counted.
uint32_t block_time();

// One allocation on its way through the pool.
struct BlockRequest {
  uint32_t info;
  size_t size;
  const char* file;
  uint32_t line;
};

}  // namespace yrn
