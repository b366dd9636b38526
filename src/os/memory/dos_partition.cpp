// Runs in the global critical section, which the partition calls hold. To a sanitizer only the head
// words and the bytes that were asked for are there; free space and the rest of a block are not.

#include "os/memory/dos_partition.h"

#include <algorithm>
#include <memory>

#include "base/bytes.h"
#include "base/format.h"
#include "os/environment.h"
#include "os/global_section.h"
#include "os/memory/dos_head.h"
#include "os/memory/layout.h"
#include "os/memory/partition_handle.h"
#include "os/memory/poison.h"
#include "os/print.h"

namespace yrn {
namespace {

// With max_blocks still at its default of 0, DosMemCreatePt refuses, so VOS_SetDosMemMaxBlocks has
// to run before the partition is created.
struct Settings {
  uint32_t size = 0;
  uint32_t min_block = 0;
  // Sixteen bits keep the index of a descriptor within the two bytes that a head word has for it.
  uint16_t max_blocks = 0;
  DosFit mode = DosFit::kNext;
  uint8_t partition = kDosPartition;
};
constinit Settings settings;

// Pops the spare list, which is chained through `next`. The descriptor still holds its old
// contents, so the caller has to fill in all of it.
uint32_t DosMemTakeDesc(DosHead& head) {
  const uint32_t index = head.first_spare;
  if (index != kNoDescriptor) head.first_spare = head.descriptors[index].next;
  return index;
}

// Makes a spare descriptor a free block behind `previous`. kNoDescriptor when there is none.
uint32_t add_free_block(DosHead& head, MemArea area, uint32_t previous) {
  // When this fails, neither the list nor the counters have been touched, and the caller can carry
  // on without the new block.
  const uint32_t index = DosMemTakeDesc(head);
  if (index == kNoDescriptor) return index;

  // `link` is the place that has to point to the new block: the list head or the `next` of
  // `previous`. Its old value becomes the new block's `next`, so it must be read before it is
  // overwritten below.
  uint32_t& link = previous == kNoDescriptor ? head.first_block : head.descriptors[previous].next;
  head.descriptors[index] = {DosState::kFree, area.start, area.size, previous, link};
  if (link != kNoDescriptor) head.descriptors[link].previous = index;
  link = index;
  unpoison(area.start, kPartitionWord);
  store(area.start, dos_head_word(index));
  poison(area.start + kPartitionWord, area.size - kPartitionWord);
  head.free += area.size - kPartitionWord;
  return index;
}

// If the block before takes this one in, the descriptor at `index` becomes spare, so the second
// join has to start from `previous`. Freeing a block between two free ones thus leaves one block
// and two spare descriptors.
void join_neighbours(DosHead& head, uint32_t index) {
  const uint32_t previous = head.descriptors[index].previous;
  if (previous != kNoDescriptor && join_next_block(head, previous)) index = previous;
  join_next_block(head, index);
}

// Among the blocks from `first` up to `end`.
uint32_t find_fit(const DosHead& head, uint32_t first, uint32_t end, size_t need, DosFit mode) {
  // With free blocks of 64, 32 and 48 bytes and a need of 40, next fit takes the 64, best fit the
  // 48 and worst fit the 64. The comparisons are strict, so among equal sizes the lowest address
  // wins.
  uint32_t chosen = kNoDescriptor;
  for (uint32_t at = first; at != end; at = head.descriptors[at].next) {
    const DosDescriptor& block = head.descriptors[at];
    if (block.state != DosState::kFree || block.size < need) continue;
    if (mode == DosFit::kNext) return at;
    if (chosen == kNoDescriptor ||
        (mode == DosFit::kBest && block.size < head.descriptors[chosen].size) ||
        (mode == DosFit::kWorst && block.size > head.descriptors[chosen].size)) {
      chosen = at;
    }
  }
  return chosen;
}

uint32_t DosMemFindBlock(const DosHead& head, size_t need) {
  // Until the system has started, the configured mode is ignored and the first block that fits is
  // taken.
  const DosFit mode = VOS_IsStarted() ? head.mode : DosFit::kNext;
  if (mode != DosFit::kNext) return find_fit(head, head.first_block, kNoDescriptor, need, mode);
  // Searches from the rover to the end of the list, then from the start up to the rover. A rover
  // of kNoDescriptor makes the first pass empty and the second a full one. Any other rover must be
  // on the list, or the second pass would miss its end and run off the list.
  const uint32_t ahead = find_fit(head, head.rover, kNoDescriptor, need, mode);
  return ahead != kNoDescriptor ? ahead : find_fit(head, head.first_block, head.rover, need, mode);
}

uint32_t DosMemCreatePt(uint8_t* start, uint32_t size, const void* mode, uint32_t flag) {
  if (start == nullptr) return raise_error(kErrDosNull);
  size = VOS_MemAlignBlock({nullptr, size}).size;
  // The floor also guarantees that a remainder of 0 bytes counts as too small to split off in
  // DosMemAlloc.
  const uint32_t min_block = std::max(settings.min_block, kPartitionAlignment);
  const auto head_size = static_cast<uint32_t>(
      round_up(sizeof(DosHead) + settings.max_blocks * sizeof(DosDescriptor), kPartitionAlignment));
  // The sum is made in size_t so that a large minimum block cannot wrap it. A size that leaves
  // exactly min_block after the head is refused too.
  if (size <= size_t{head_size} + min_block || settings.max_blocks == 0) {
    return raise_error(kErrDosTooSmall);
  }

  unpoison(start, size);
  DosHead& head = *new (start) DosHead{.min_block = min_block};
  // Without a flag, or with an unknown mode, the partition keeps the kBest of DosHead.
  if (flag != 0 && mode && load<DosFit>(mode) <= DosFit::kWorst) head.mode = load<DosFit>(mode);
  head.descriptors = {head_at<DosDescriptor>(start + sizeof(DosHead)), settings.max_blocks};
  std::ranges::uninitialized_value_construct(head.descriptors);
  // Runs downwards because the spare list is last in, first out: descriptor 0 ends up on top and
  // goes to the first block.
  for (uint32_t index = settings.max_blocks; index-- > 0;) DosMemReleaseDesc(head, index);

  head.areas[head.area_count++] = {start + head_size, size - head_size};
  head.total = size - head_size;
  head.rover = add_free_block(head, head.areas[0], kNoDescriptor);
  return VOS_OK;
}

uint32_t DosMemAlloc(DosHead& head, uint32_t size, uint32_t owner, uint8_t*& data) {
  // Adding in size_t keeps a request near the 32-bit limit from wrapping round to a small one.
  const size_t need = round_up(std::max<size_t>(size_t{size} + kPartitionWord, head.min_block),
                               kPartitionAlignment);
  const uint32_t index = DosMemFindBlock(head, need);
  if (index == kNoDescriptor) return raise_error(kErrDosFull);

  DosDescriptor& block = head.descriptors[index];
  // Set before the split, so the next search begins behind the remainder, which is reached again
  // after the search has wrapped round.
  head.rover = block.next;
  block.state = DosState::kInUse;
  block.owner = owner;
  // Takes off the whole block; add_free_block gives back what is split off. Taking 64 bytes from a
  // block of 256 lowers `free` by 64 in the end, as the remainder of 192 pays for its own head
  // word.
  head.free -= block.size - kPartitionWord;
  data = block.address + kPartitionWord;
  unpoison(data, size);

  const MemArea rest{block.address + need, static_cast<uint32_t>(block.size - need)};
  // A remainder too small for a block stays with this one. The size is left as it was, so
  // DosMemFree returns the remainder as well.
  if (rest.size < head.min_block) return VOS_OK;
  // Without a spare descriptor the caller still gets its memory, but the block keeps its full
  // size.
  if (add_free_block(head, rest, index) != kNoDescriptor) {
    block.size -= rest.size;
  } else {
    vos_printf("ZANTO_V_DOSMEM warning: DOS mem block touched DOS_MAX_MEM_BLK\n");
  }
  return VOS_OK;
}

uint32_t DosMemFree(DosHead& head, uint8_t* data, uint32_t /*owner*/) {
  // Catches null, and addresses so low that stepping back over the head word would reach zero or
  // wrap.
  if (address_of(data) <= kPartitionWord) return raise_error(kErrDosBadBlock);
  uint8_t* const address = data - kPartitionWord;
  const uint32_t index = dos_index_in(load<uint32_t>(address));
  // The head word gives the index, and the descriptor must point back to the same address. Bytes
  // that merely look like a head word fail here.
  if (index >= head.descriptors.size() || head.descriptors[index].address != address) {
    return raise_error(kErrDosBadBlock);
  }
  DosDescriptor& block = head.descriptors[index];
  // A released descriptor keeps its address, so a second free can pass the check above and is
  // stopped by the state.
  if (block.state != DosState::kInUse && block.state != DosState::kRescued) {
    return raise_error(kErrDosNotInUse);
  }
  block.state = DosState::kFree;
  head.free += block.size - kPartitionWord;
  poison(data, block.size - kPartitionWord);
  join_neighbours(head, index);
  return VOS_OK;
}

// Cuts off what the partition has already, and enters the rest in the table of areas.
uint32_t enter_area(DosHead& head, MemArea& area) {
  MemArea* below = nullptr;
  MemArea* above = nullptr;
  const std::span known_areas = std::span(head.areas).first(head.area_count);
  for (MemArea& known : known_areas) {
    const bool inside = area.start >= known.start && area.end() <= known.end();
    const bool around = area.start <= known.start && area.end() >= known.end();
    if (inside || around) return raise_error(kErrDosBadArea);
    // Touching counts like overlapping, so adjacent areas share one entry.
    if (area.start >= known.start && area.start <= known.end()) {
      area = {known.end(), static_cast<uint32_t>(area.end() - known.end())};
      below = &known;
    } else if (area.end() >= known.start && area.end() <= known.end()) {
      area.size = static_cast<uint32_t>(known.start - area.start);
      above = &known;
    }
  }

  if (below && above) {
    // The sizes must be added before the copy, which closes the gap in the table by moving entries
    // over `above`.
    below->size += area.size + above->size;
    std::copy(above + 1, known_areas.data() + known_areas.size(), above);
    --head.area_count;
  } else if (below) {
    below->size += area.size;
  } else if (above) {
    *above = {area.start, area.size + above->size};
  } else {
    if (area.size < head.min_block) return raise_error(kErrDosBadArea);
    if (head.area_count == head.areas.size()) return raise_error(kErrDosTooManyAreas);
    head.areas[head.area_count++] = area;
  }
  return VOS_OK;
}

uint32_t DosMemAppendBlock(DosHead& head, MemArea area) {
  if (area.start == nullptr) return raise_error(kErrDosNull);
  area = VOS_MemAlignBlock(area);
  if (const uint32_t result = enter_area(head, area); result != VOS_OK) return result;
  // enter_area has cut the area by now, so bytes that the partition already had are not counted
  // twice.
  head.total += area.size;

  // Finds the last block below the area. The list must stay in address order, because joining
  // looks at list neighbours alone.
  uint32_t previous = kNoDescriptor;
  for (uint32_t at = head.first_block;
       at != kNoDescriptor && head.descriptors[at].address < area.start;
       at = head.descriptors[at].next) {
    previous = at;
  }
  const uint32_t index = add_free_block(head, area, previous);
  if (index == kNoDescriptor) return raise_error(kErrDosNoDescriptor);
  join_neighbours(head, index);
  return VOS_OK;
}

uint32_t DosMemGetPriBlock(DosHead& head, uint8_t*& start) {
  if (head.area_count == 0) return raise_error(kErrDosNoArea);
  start = head.areas[0].start;
  return VOS_OK;
}

uint32_t DosMemGetBlockSum(DosHead& head, uint32_t& count) {
  count = head.area_count;
  return VOS_OK;
}

uint32_t DosMemGetBlockInfo(DosHead& head, uint8_t index, MemArea& area) {
  if (index >= head.area_count) return raise_error(kErrDosBadIndex);
  area = head.areas[index];
  return VOS_OK;
}

uint32_t DosMemGetTotalSize(DosHead& head, uint32_t& size) {
  size = head.total;
  return VOS_OK;
}

uint32_t DosMemGetFreeSize(DosHead& head, uint32_t& size) {
  size = head.free;
  return VOS_OK;
}

// Walks the descriptor table and not the list, so blocks come in index order. Sizes include the
// head word and any remainder that was not split off; rescued blocks are left out.
uint32_t show_blocks_of(DosHead& head, uint32_t owner) {
  uint32_t total = 0;
  VOS_ConsolePrintf("PID:%u,Alloced Info:\n", owner);
  for (const DosDescriptor& block : head.descriptors) {
    if (block.state != DosState::kInUse || block.owner != owner) continue;
    VOS_ConsolePrintf("Addr:0x%lx\tSize:0x%x\t", address_of(block.address), block.size);
    total += block.size;
  }
  VOS_ConsolePrintf("\nPID:%u Total Alloced:0x%x\n", owner, total);
  return VOS_OK;
}

}  // namespace

// The block must be off the list already, since `next` is reused here for the spare chain.
void DosMemReleaseDesc(DosHead& head, uint32_t index) {
  DosDescriptor& descriptor = head.descriptors[index];
  if (head.rover == index) head.rover = kNoDescriptor;
  descriptor.state = DosState::kSpare;
  descriptor.next = std::exchange(head.first_spare, index);
}

bool join_next_block(DosHead& head, uint32_t index) {
  DosDescriptor& block = head.descriptors[index];
  const uint32_t absorbed = block.next;
  if (block.state != DosState::kFree || absorbed == kNoDescriptor) return false;
  const DosDescriptor& next = head.descriptors[absorbed];
  // List neighbours need not touch, as there may be a gap between two areas.
  if (next.state != DosState::kFree || next.address != block.end()) return false;

  poison(next.address, kPartitionWord);
  block.size += next.size;
  // Both this and moving the rover must come before the release, which overwrites the absorbed
  // `next` and would reset a rover still pointing there.
  block.next = next.next;
  if (block.next != kNoDescriptor) head.descriptors[block.next].previous = index;
  if (head.rover == absorbed) head.rover = index;
  // The absorbed head word turns into free space, which `free` did not count before.
  head.free += kPartitionWord;
  DosMemReleaseDesc(head, absorbed);
  return true;
}

void VOS_SetDosMemSize(uint32_t size) { settings.size = VOS_MemAlignBlock({nullptr, size}).size; }
void VOS_SetDosMemMinBlock(uint32_t size) { settings.min_block = size; }
void VOS_SetDosMemMaxBlocks(uint16_t count) { settings.max_blocks = count; }

uint32_t VOS_SetDosMemMode(DosFit mode) {
  if (mode > DosFit::kWorst) return VOS_ERR;
  settings.mode = mode;
  return VOS_OK;
}

// CreatePt goes in without by_handle because there is no DosHead yet when it runs.
MemPtInfo dos_partition() {
  return {.name = "Dos memory region",
          .size = settings.size,
          .type = PartitionType::kDos,
          .CreatePt = DosMemCreatePt,
          .Alloc = by_handle<DosMemAlloc>,
          .Free = by_handle<DosMemFree>,
          .AppendBlock = by_handle<DosMemAppendBlock>,
          .Check = by_handle<DosMemCheck>,
          .GetPriBlock = by_handle<DosMemGetPriBlock>,
          .GetBlockSum = by_handle<DosMemGetBlockSum>,
          .GetBlockInfo = by_handle<DosMemGetBlockInfo>,
          .GetTotalSize = by_handle<DosMemGetTotalSize>,
          .GetFreeSize = by_handle<DosMemGetFreeSize>};
}

// The flag of 1 makes DosMemCreatePt read the mode, so the configured kNext applies by default and
// not the kBest of DosHead.
uint32_t VOS_DosMemPtInit() {
  return VOS_MemPtCreate(dos_partition(), &settings.mode, 1, &settings.partition);
}

void DosMemShowPidAlloc(uint32_t owner) {
  // This is not one of the partition calls, so it has to enter the section itself.
  const GlobalSection section;
  by_handle<show_blocks_of>(partition_handle(settings.partition), owner);
}

}  // namespace yrn
