// The error numbers of the memory module, each with the severity under which it is reported.

#pragma once

#include "os/error.h"

namespace yrn {

// Pairs a number with its severity so that a place that raises an error cannot report it under the
// wrong one.
struct MemoryError {
  // The groups below start 0x32 apart, at 0x300, 0x332, 0x364 and 0x396 in the low digits. That
  // leaves room for 50 numbers in a group before it runs into the next.
  uint32_t number;
  Severity severity;

  // Lets an error be returned or compared as a plain result without being reported; reporting
  // takes a call of raise_error.
  constexpr operator uint32_t() const { return number; }  // NOLINT(google-explicit-constructor)
};

// Reports and records the error, and gives its number.
inline uint32_t raise_error(MemoryError error, CallSite where = CallSite::here()) {
  // `where` is a default argument, so it is made at the call of this overload. Handing it on keeps
  // the caller's place in the report instead of this line.
  return raise_error(error.number, error.severity, where);
}

// The partition table.
inline constexpr MemoryError kErrMemStaticInit{0x20000300, Severity::kFailure};
inline constexpr MemoryError kErrMemDosInit{0x20000301, Severity::kFailure};
inline constexpr MemoryError kErrMemBadArgument{0x20000304, Severity::kFailure};
inline constexpr MemoryError kErrMemTableFull{0x20000305, Severity::kMisuse};
inline constexpr MemoryError kErrMemNoArea{0x20000308, Severity::kMisuse};
inline constexpr MemoryError kErrMemNoOperation{0x2000030A, Severity::kMisuse};
inline constexpr MemoryError kErrMemNoDosPartition{0x2000030B, Severity::kMisuse};

// The static partition.
inline constexpr MemoryError kErrStaticNull{0x20000332, Severity::kMisuse};
inline constexpr MemoryError kErrStaticTooSmall{0x20000333, Severity::kFailure};
inline constexpr MemoryError kErrStaticBadMagic{0x20000334, Severity::kFailure};
inline constexpr MemoryError kErrStaticNoRecord{0x20000335, Severity::kRefusal};
inline constexpr MemoryError kErrStaticFull{0x20000336, Severity::kMisuse};
inline constexpr MemoryError kErrStaticNoFree{0x20000337, Severity::kMisuse};
inline constexpr MemoryError kErrStaticNoAppend{0x20000338, Severity::kMisuse};
inline constexpr MemoryError kErrStaticDamaged{0x20000339, Severity::kFailure};
inline constexpr MemoryError kErrStaticBadIndex{0x2000033A, Severity::kMisuse};

// The DOS partition.
inline constexpr MemoryError kErrDosNull{0x20000364, Severity::kMisuse};
// Also raised when the maximum number of blocks is still 0, whatever the size.
inline constexpr MemoryError kErrDosTooSmall{0x20000365, Severity::kFailure};
inline constexpr MemoryError kErrDosBadMagic{0x20000366, Severity::kFailure};
// No single free block is large enough. The free bytes together may still exceed the request when
// they are scattered.
inline constexpr MemoryError kErrDosFull{0x20000367, Severity::kMisuse};
// The pointer does not lead to a head word whose descriptor points back to it.
inline constexpr MemoryError kErrDosBadBlock{0x20000368, Severity::kMisuse};
// The descriptor matches but is free or spare, as after a second free.
inline constexpr MemoryError kErrDosNotInUse{0x2000036A, Severity::kFailure};
// The area lies within a known one or covers one, or it stands alone and is smaller than the
// minimum block.
inline constexpr MemoryError kErrDosBadArea{0x2000036B, Severity::kFailure};
// Concerns areas that stand alone; one that touches a known area extends its entry and needs no
// new one.
inline constexpr MemoryError kErrDosTooManyAreas{0x2000036C, Severity::kFailure};
// Raised when an area is appended. An allocation that finds no descriptor for its remainder
// succeeds with a warning instead.
inline constexpr MemoryError kErrDosNoDescriptor{0x2000036D, Severity::kRefusal};
inline constexpr MemoryError kErrDosNoArea{0x2000036E, Severity::kFailure};
inline constexpr MemoryError kErrDosBadIndex{0x2000036F, Severity::kMisuse};
inline constexpr MemoryError kErrDosDamaged{0x20000370, Severity::kFailure};
inline constexpr MemoryError kErrDosRepaired{0x20000371, Severity::kRefusal};
inline constexpr MemoryError kErrDosListTooLong{0x20000372, Severity::kRefusal};

// Block memory.
inline constexpr MemoryError kErrBlkBadOffer{0x20000396, Severity::kFailure};
inline constexpr MemoryError kErrBlkAllocFailed{0x20000397, Severity::kFailure};
inline constexpr MemoryError kErrBlkFreeFailed{0x20000398, Severity::kFailure};
inline constexpr MemoryError kErrBlkNoAppend{0x20000399, Severity::kMisuse};
inline constexpr MemoryError kErrBlkNoBlock{0x2000039A, Severity::kFailure};
inline constexpr MemoryError kErrBlkBadIndex{0x2000039B, Severity::kMisuse};
inline constexpr MemoryError kErrBlkBadGroup{0x2000039C, Severity::kRefusal};
inline constexpr MemoryError kErrBlkBadFreeSlice{0x2000039D, Severity::kRefusal};
inline constexpr MemoryError kErrBlkBadRawSlice{0x2000039E, Severity::kRefusal};
// Recorded at gate 2 for modules outside the platform's own.
inline constexpr MemoryError kErrBlkExhausted{0x2000039F, Severity::kRefusal};
inline constexpr MemoryError kErrBlkBadArgument{0x200003A0, Severity::kFailure};
inline constexpr MemoryError kErrBlkRewritten{0x200003A1, Severity::kFailure};
inline constexpr MemoryError kErrBlkNullPointer{0x200003A2, Severity::kFailure};
inline constexpr MemoryError kErrBlkNotAllocated{0x200003A3, Severity::kFailure};

}  // namespace yrn
