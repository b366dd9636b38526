// The bookkeeping at the start of a DOS partition. It is kept apart from the blocks, which carry
// only the index of their descriptor. Guarded by the global critical section.

#pragma once

#include <array>
#include <span>

#include "os/memory/dos_partition.h"
#include "os/memory/errors.h"

namespace yrn {

inline constexpr uint32_t kNoDescriptor = 0xFFFFFFFF;

enum class DosState : uint32_t {
  kFree = 0,
  kInUse = 1,
  kRescued = 2,  // its state was damaged, so it counts as in use
  kSpare = 3,
};

struct DosDescriptor {
  DosState state = DosState::kSpare;
  uint8_t* address = nullptr;  // of the head word
  uint32_t size = 0;           // with the head word
  uint32_t previous = kNoDescriptor;
  uint32_t next = kNoDescriptor;
  uint32_t owner = kVosInvalid;

  uint8_t* end() const { return address + size; }
};

struct DosHead {
  static constexpr uint32_t kMagic = 0xE4A371D9;
  static constexpr MemoryError kNullError = kErrDosNull;
  static constexpr MemoryError kMagicError = kErrDosBadMagic;

  uint32_t magic = kMagic;
  DosFit mode = DosFit::kBest;
  uint32_t min_block = 0;
  uint32_t area_count = 0;
  std::array<MemArea, 10> areas{};
  uint32_t total = 0;
  uint32_t free = 0;  // without the head words
  uint32_t first_spare = kNoDescriptor;
  uint32_t first_block = kNoDescriptor;  // the list runs through all areas by address
  uint32_t rover = kNoDescriptor;        // where the next-fit search begins
  std::span<DosDescriptor> descriptors;
};

// A block begins with 'A', its index in two bytes, and 'Z'.
constexpr uint32_t dos_head_word(uint32_t index) { return 0x5A000041 + (index << 8); }
constexpr uint32_t dos_index_in(uint32_t head_word) { return (head_word >> 8) & 0xFFFF; }

void DosMemReleaseDesc(DosHead& head, uint32_t index);

// Lets a free block take in the next one if that is free and touches it.
bool join_next_block(DosHead& head, uint32_t index);

// Checks the head words, then checks and repairs the lists. Gives 0, kErrDosDamaged,
// kErrDosListTooLong or kErrDosRepaired.
uint32_t DosMemCheck(DosHead& head);

}  // namespace yrn
