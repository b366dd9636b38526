// Runs in the global critical section, which the partition calls hold. To a sanitizer only the head
// words and the bytes that were asked for are there; what is not handed out yet is not.

#include "os/memory/static_partition.h"

#include <memory>
#include <span>

#include "base/bytes.h"
#include "os/memory/errors.h"
#include "os/memory/layout.h"
#include "os/memory/partition_handle.h"
#include "os/memory/poison.h"

namespace yrn {
namespace {

// Stored in front of each block at pointer width. StaticMemCheck compares it later, so a write
// that runs down past a block's start shows up there.
constexpr uintptr_t kBlockWord = 0x0602FA3B;

// One for each block handed out. `block` is the address of the head word, not the one the caller
// got, and `size` counts the head word and the padding too.
struct Record {
  uint8_t* block = nullptr;
  uint32_t size = 0;
  uint32_t owner = kVosInvalid;
};

// At the start of the partition, followed by the records.
struct StaticHead {
  static constexpr uint32_t kMagic = 0x031E2DB6;
  static constexpr MemoryError kNullError = kErrStaticNull;
  static constexpr MemoryError kMagicError = kErrStaticBadMagic;

  uint32_t magic;
  uint32_t record_count;
  std::span<Record> records;
  uint8_t* area_start;
  uint8_t* end;
  // Only moves up, from area_start towards end; everything below it is taken.
  uint8_t* next_free;
};

struct Settings {
  uint32_t size = 0;
  uint32_t records = 0;
};
// static_partition() reads the size from here and StaticMemCreatePt the record count, so
// VOS_SetStaticMemCfg has to run before VOS_StaticMemPtInit.
constinit Settings settings;

uint32_t StaticMemCreatePt(uint8_t* start, uint32_t size, const void*, uint32_t) {
  if (start == nullptr) return raise_error(kErrStaticNull);
  const size_t head_size =
      round_up(sizeof(StaticHead) + settings.records * sizeof(Record), kPartitionAlignment);
  if (size < head_size) return raise_error(kErrStaticTooSmall);
  // Has to come before the writes below, which a sanitizer would report on poisoned memory. The
  // area behind stays poisoned until StaticMemAlloc opens it piece by piece.
  unpoison(start, head_size);
  poison(start + head_size, size - head_size);
  const std::span records(head_at<Record>(start + sizeof(StaticHead)), settings.records);
  std::ranges::uninitialized_value_construct(records);
  new (start) StaticHead{StaticHead::kMagic, 0, records, start + head_size, start + size,
                         start + head_size};
  return VOS_OK;
}

// Both refusals come before the first write, so a failed request changes nothing. A request for 0
// bytes still uses up a record and a head word. Were word and alignment 8 bytes each, 10 bytes
// would take 24: 18, rounded up.
uint32_t StaticMemAlloc(StaticHead& head, uint32_t size, uint32_t owner, uint8_t*& block) {
  if (head.record_count >= head.records.size()) return raise_error(kErrStaticNoRecord);
  const size_t taken = round_up(size_t{size} + kPartitionWord, kPartitionAlignment);
  if (taken > static_cast<size_t>(head.end - head.next_free)) return raise_error(kErrStaticFull);
  // The padding that rounding added stays poisoned, so a sanitizer can notice a block that is
  // overrun into it.
  unpoison(head.next_free, kPartitionWord + size);
  store(head.next_free, kBlockWord);
  block = head.next_free + kPartitionWord;
  head.records[head.record_count++] = {head.next_free, static_cast<uint32_t>(taken), owner};
  head.next_free += taken;
  return VOS_OK;
}

uint32_t StaticMemFree(uint8_t*, uint8_t*, uint32_t) { return raise_error(kErrStaticNoFree); }
uint32_t StaticMemAppendBlock(uint8_t*, MemArea) { return raise_error(kErrStaticNoAppend); }

uint32_t StaticMemCheck(StaticHead& head) {
  for (const Record& record : head.records.first(head.record_count)) {
    if (load<uintptr_t>(record.block) != kBlockWord) return raise_error(kErrStaticDamaged);
  }
  return VOS_OK;
}

uint32_t StaticMemGetPriBlock(StaticHead& head, uint8_t*& start) {
  start = head.area_start;
  return VOS_OK;
}

// The whole area counts as one block, hence index 0 is the only one StaticMemGetBlockInfo accepts.
uint32_t StaticMemGetBlockSum(StaticHead&, uint32_t& count) {
  count = 1;
  return VOS_OK;
}

// Reports the stretch in use, not the whole area: its size plus that of StaticMemGetFreeSize gives
// StaticMemGetTotalSize, which leaves out the head and the records.
uint32_t StaticMemGetBlockInfo(StaticHead& head, uint8_t index, MemArea& area) {
  if (index != 0) return raise_error(kErrStaticBadIndex);
  area = {head.area_start, static_cast<uint32_t>(head.next_free - head.area_start)};
  return VOS_OK;
}

uint32_t StaticMemGetTotalSize(StaticHead& head, uint32_t& size) {
  size = static_cast<uint32_t>(head.end - head.area_start);
  return VOS_OK;
}

uint32_t StaticMemGetFreeSize(StaticHead& head, uint32_t& size) {
  size = static_cast<uint32_t>(head.end - head.next_free);
  return VOS_OK;
}

}  // namespace

void VOS_SetStaticMemCfg(uint32_t size, uint32_t records) {
  settings = {VOS_MemAlignBlock({nullptr, size}).size, records};
}

// The size is copied at the time of the call. Free and AppendBlock go in without by_handle because
// they refuse whatever partition they are given.
MemPtInfo static_partition() {
  return {.name = "Static memory region",
          .size = settings.size,
          .type = PartitionType::kStatic,
          .CreatePt = StaticMemCreatePt,
          .Alloc = by_handle<StaticMemAlloc>,
          .Free = StaticMemFree,
          .AppendBlock = StaticMemAppendBlock,
          .Check = by_handle<StaticMemCheck>,
          .GetPriBlock = by_handle<StaticMemGetPriBlock>,
          .GetBlockSum = by_handle<StaticMemGetBlockSum>,
          .GetBlockInfo = by_handle<StaticMemGetBlockInfo>,
          .GetTotalSize = by_handle<StaticMemGetTotalSize>,
          .GetFreeSize = by_handle<StaticMemGetFreeSize>};
}

uint32_t VOS_StaticMemPtInit() { return VOS_MemPtCreate(static_partition(), nullptr, 0); }

}  // namespace yrn
