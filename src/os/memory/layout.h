// What lies in the pool's memory. A physical block is a run of pages:
//
//   | page group | page group | ...   free area   ... | raw slice | raw slice |
//   ^ aligned start           ^ page top              ^ raw bottom
//
// Page groups grow upward and are cut into slices of one size class; raw slices, which serve the
// larger requests, grow downward. The byte in front of every block's data names its kind.

#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "os/memory/allocate.h"
#include "os/memory/poison.h"

namespace yrn {

inline constexpr uint32_t kPageSize = 4256;

// Class c holds 2^c bytes.
inline constexpr uint8_t kFirstClass = 5;
inline constexpr uint8_t kLastClass = 12;
inline constexpr uint32_t kLargestSlice = 1U << kLastClass;

template <typename T>
using PerClass = std::array<T, kLastClass + 1>;

constexpr bool is_slice_class(uint32_t value) {
  return value >= kFirstClass && value <= kLastClass;
}
constexpr uint32_t class_size(uint8_t slice_class) { return 1U << slice_class; }
constexpr uint8_t class_for(size_t size) {
  return size <= class_size(kFirstClass) ? kFirstClass
                                         : static_cast<uint8_t>(std::bit_width(size - 1));
}

enum class BlockType : uint8_t {
  kRamSlice = 1,
  kSramSlice = 2,
  kRaw = 3,
  kMini = 4,
  kAlignedRaw = 0x83,
};

inline constexpr uint32_t kSliceGuard = 0xEFEFEFEF;
inline constexpr uint32_t kFreeGuard = 0xBAD0BAD0;
inline constexpr uint32_t kGroupMark = 0xABABABAB;
inline constexpr uint32_t kGroupMagic = 0x21504748;
inline constexpr uint32_t kRawGuard = 0xBCBCBCBC;
// The start of every head that stays poisoned.
inline constexpr size_t kGuardSpan = 8;

// A reference count that marks a block as not allocated, like 0.
inline constexpr uint16_t kBadRefCount = 50000;
constexpr bool is_allocated(uint16_t count) { return count != 0 && count != kBadRefCount; }

template <typename T>
constexpr T round_up(T value, size_t multiple) {
  return static_cast<T>((value + multiple - 1) / multiple * multiple);
}

inline uintptr_t address_of(const void* place) { return reinterpret_cast<uintptr_t>(place); }
inline uint8_t* start_of(void* head) { return static_cast<uint8_t*>(head); }
template <typename Head>
Head* head_at(void* place) {
  return static_cast<Head*>(place);
}
template <typename Head>
Head* head_before(void* data) {
  return head_at<Head>(data) - 1;
}
inline BlockType type_of(void* data) { return peek<BlockType>(start_of(data) - 1); }

struct PageGroupHead;
struct SliceHead;

// The start of a free slice's data.
struct FreeWords {
  Unwatched<uint32_t> sh_ulFreeSafe1;
  Unwatched<SliceHead*> sh_pNextFree;
  Unwatched<SliceHead*> sh_pPreFree;
  Unwatched<uint32_t> sh_ulFreeSafe2;

  bool guarded() const { return sh_ulFreeSafe1 == kFreeGuard && sh_ulFreeSafe2 == kFreeGuard; }
  void guard() {
    sh_ulFreeSafe1 = kFreeGuard;
    sh_ulFreeSafe2 = kFreeGuard;
  }
};
static_assert(sizeof(FreeWords) <= class_size(kFirstClass));

struct SliceHead {
  Unwatched<uint32_t> sh_ulSafe;
  PageGroupHead* sh_pPageGroupHead;
  uint16_t sh_usRefCount;
  uint16_t sh_usUsedLen;
  uint32_t sh_ulInfo;
  const char* sh_szFileName;
  uint32_t sh_ulLineNo;
  uint32_t sh_ulSecond;
  uint32_t padding;
  uint16_t sh_usReserve;
  uint8_t sh_ucSliceType;
  BlockType sh_ucType;

  uint8_t* data() { return start_of(this + 1); }
  FreeWords& free_words() { return *head_at<FreeWords>(data()); }
};
static_assert(sizeof(SliceHead) == 48 && offsetof(SliceHead, sh_ucType) == sizeof(SliceHead) - 1);

constexpr uint32_t BlkSlotSize(uint8_t slice_class) {
  return class_size(slice_class) + sizeof(SliceHead);
}

inline constexpr uint32_t kGroupHeadSize = 112;

struct PageGroupHead {
  Unwatched<uint32_t> pg_ulMark;
  Unwatched<uint32_t> pg_ulMagic;
  PageGroupHead* pg_pNextFree;  // the next parked group of the class
  PageGroupHead* pg_pNext;      // the next older group
  uint8_t* pg_pCarve;           // the first slot never handed out
  uint32_t pg_ulSliceNum;
  uint32_t pg_ulUsedNum;
  uint16_t pg_usPages;
  uint8_t pg_ucSliceType;
  // The group's free slices stand together in the free list of the class.
  SliceHead* pg_pFirstFree;
  SliceHead* pg_pLastFree;

  uint32_t size() const { return pg_usPages * kPageSize; }
  uint32_t slot_size() const { return BlkSlotSize(pg_ucSliceType); }
  uint8_t* first_slot() { return start_of(this) + kGroupHeadSize; }
  uint8_t* end() { return start_of(this) + size(); }
};
static_assert(sizeof(PageGroupHead) <= kGroupHeadSize);
static_assert(kGroupHeadSize + BlkSlotSize(kLastClass) <= kPageSize);
static_assert(kPageSize % kPoolAlignment == 0 && kGroupHeadSize % kPoolAlignment == 0);

struct RawAlignHead;

struct RawSliceHead {
  Unwatched<uint32_t> rs_ulReserve;
  Unwatched<uint32_t> rs_chTaskName;  // four characters
  uint32_t rs_ulUsedLen;
  uint32_t rs_ulInfo;
  const char* rs_szFileName;
  uint32_t rs_ulLineNo;
  uint32_t rs_ulSecond;
  RawSliceHead* rs_pNextFree;
  RawSliceHead* rs_pNext;  // the slice below this one
  RawAlignHead* rs_pAlignHead;
  uint32_t rs_ulLen;
  uint16_t rs_usRefCount;
  uint8_t rs_ucReserve;
  BlockType rs_ucType;

  uint8_t* data() { return start_of(this + 1); }
  uint8_t* end() { return data() + rs_ulLen; }
  uint32_t size() const { return sizeof(RawSliceHead) + rs_ulLen; }
};
static_assert(sizeof(RawSliceHead) == 64 &&
              offsetof(RawSliceHead, rs_ucType) == sizeof(RawSliceHead) - 1);

// In front of an aligned block inside a raw slice. It has only the block's alignment.
struct [[gnu::packed]] RawAlignHead {
  RawSliceHead* slice;
  uint32_t size;
  uint16_t padding;
  uint8_t alignment;
  BlockType type;
};
static_assert(sizeof(RawAlignHead) == 16 && offsetof(RawAlignHead, type) == 15);

struct MiniBlockHead {
  Unwatched<uint16_t> distance;  // from the start of the page
  std::array<uint8_t, 4> padding;
  Unwatched<uint8_t> references;
  Unwatched<BlockType> type;

  uint8_t* data() { return start_of(this + 1); }
};
static_assert(sizeof(MiniBlockHead) == 8 && offsetof(MiniBlockHead, type) == 7);

// The start of a 4096-byte block that is cut into mini blocks of one class.
struct MiniPageHead {
  MiniBlockHead* first_free;
  uint32_t block_count;
  uint32_t used_count;
  uint8_t mini_class;
  std::array<char, 3> tag;
  // Among the pages of the class that have a free block.
  MiniPageHead* next;
  MiniPageHead* previous;
};

}  // namespace yrn
