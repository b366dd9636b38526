// The check and repair of a DOS partition. Runs in the global critical section.

#include <utility>
#include <vector>

#include "base/bytes.h"
#include "os/memory/dos_head.h"

namespace yrn {
namespace {

// Whether the block list ends within the table, so that it can be walked.
bool block_list_ends(const DosHead& head) {
  size_t length = 0;
  for (uint32_t at = head.first_block; at != kNoDescriptor; at = head.descriptors[at].next) {
    // The index is tested before the loop reads through it. In a table of 8 descriptors a ninth
    // step proves a cycle.
    if (at >= head.descriptors.size() || ++length > head.descriptors.size()) return false;
  }
  return true;
}

// Stops at the first damaged head word, and restores it if only its index is wrong.
uint32_t MemCheck(DosHead& head) {
  for (uint32_t at = head.first_block; at != kNoDescriptor; at = head.descriptors[at].next) {
    uint8_t* const address = head.descriptors[at].address;
    const auto word = load<uint32_t>(address);
    if (word == dos_head_word(at)) continue;
    // The word is well formed if packing the index found in it gives the same word again. The
    // error is raised even after the restoring, so later heads wait for the next call.
    if (word == dos_head_word(dos_index_in(word))) store(address, dos_head_word(at));
    return raise_error(kErrDosDamaged);
  }
  return VOS_OK;
}

// Each repair tells whether it had anything to do.
template <typename T>
bool correct(T& field, T value) {
  return std::exchange(field, value) != value;
}

bool repair_links(DosHead& head) {
  bool repaired = false;
  uint32_t previous = kNoDescriptor;
  for (uint32_t at = head.first_block; at != kNoDescriptor; at = head.descriptors[at].next) {
    DosDescriptor& block = head.descriptors[at];
    if (block.state > DosState::kRescued) repaired |= correct(block.state, DosState::kRescued);
    // Takes the old `previous` and moves it on to `at` in one step: in the list 4, 7, block 4 gets
    // kNoDescriptor and block 7 gets 4.
    repaired |= correct(block.previous, std::exchange(previous, at));
    if (block.next == kNoDescriptor) break;
    const uint8_t* const next = head.descriptors[block.next].address;
    // Only an overlap is trimmed: a block at 1000 of size 300 with the next at 1200 shrinks to
    // 200. A gap is left alone.
    if (next > block.address && block.end() > next) {
      repaired |= correct(block.size, static_cast<uint32_t>(next - block.address));
    }
  }
  return repaired;
}

bool repair_spare_list(DosHead& head) {
  std::vector<bool> in_block_list(head.descriptors.size());
  for (uint32_t at = head.first_block; at != kNoDescriptor; at = head.descriptors[at].next) {
    in_block_list[at] = true;
  }
  // Starting from the block list makes a descriptor that is in both lists count as a repeat.
  std::vector<bool> listed = in_block_list;
  bool repaired = false;
  for (uint32_t at = head.first_spare; at != kNoDescriptor; at = head.descriptors[at].next) {
    // An index outside the table, a cycle or a shared descriptor condemns the whole spare list. It
    // is emptied, and the loop below rebuilds it from everything outside the block list.
    if (at >= listed.size() || listed[at]) {
      head.first_spare = kNoDescriptor;
      listed = in_block_list;
      repaired = true;
      break;
    }
    listed[at] = true;
  }
  for (auto index = static_cast<uint32_t>(listed.size()); index-- > 0;) {
    // Also catches descriptors lost from both lists: of 5, with 0 and 1 as blocks and 2 spare, 3
    // and 4 are released.
    if (listed[index]) continue;
    DosMemReleaseDesc(head, index);
    repaired = true;
  }
  return repaired;
}

bool repair_blocks_and_sums(DosHead& head) {
  bool repaired = false;
  uint32_t total = 0;
  uint32_t free = 0;
  // Joining comes before adding, as it changes the sizes, and repeats because the grown block may
  // have another to join.
  for (uint32_t at = head.first_block; at != kNoDescriptor; at = head.descriptors[at].next) {
    while (join_next_block(head, at)) repaired = true;
    const DosDescriptor& block = head.descriptors[at];
    total += block.size;
    // The free sum leaves out the head word of each free block, while the total includes it.
    if (block.state == DosState::kFree) free += block.size - kPartitionWord;
  }
  repaired |= correct(head.total, total);
  repaired |= correct(head.free, free);
  return repaired;
}

uint32_t MemInterCheck(DosHead& head) {
  // Links come first, since the later steps rely on the trimmed sizes and back links; the sums
  // come last.
  bool repaired = repair_links(head);
  repaired |= repair_spare_list(head);
  repaired |= repair_blocks_and_sums(head);
  return repaired ? raise_error(kErrDosRepaired) : VOS_OK;
}

}  // namespace

uint32_t DosMemCheck(DosHead& head) {
  // Every later walk follows this list without a bound, so a list that does not end is refused
  // before anything is changed.
  if (!block_list_ends(head)) return raise_error(kErrDosListTooLong);
  const uint32_t result = MemCheck(head);
  return result != VOS_OK ? result : MemInterCheck(head);
}

}  // namespace yrn
