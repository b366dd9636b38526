/*
 * Prints the state of damaged memory on the console for a post-mortem look. The damage dumps first
 * decode a slice head field by field, then show the raw bytes around the damage. Those raw ranges
 * are cut to the physical block they lie in before VOS_DumpMemHex turns them into lines. All text
 * ends up in VOS_MemDumpOutput, formatted pieces by way of a fixed buffer in VOS_MemDumpPrintf.
 */
#include "os/memory/dump.h"

#include <algorithm>
#include <cstdarg>
#include <string>

#include "base/format.h"
#include "os/memory/pool.h"
#include "os/task.h"

namespace yrn {
namespace {

// A dump reads what is poisoned, and what other threads own.
__attribute__((no_sanitize("address", "thread"))) uint8_t read_any_byte(const uint8_t* address) {
  // Volatile makes the compiler perform this very read, although the byte may change at the same
  // time.
  return *static_cast<const volatile uint8_t*>(address);
}

// Passing null for %s is undefined, so a missing name prints as nothing.
const char* file_or_nothing(const char* file) { return file ? file : ""; }

// Up to `length` bytes below and from an address, as far as its physical block reaches.
void dump_before(const char* title, const uint8_t* end, size_t length) {
  VOS_MemDumpOutput(title);
  const PhyMemBlock* block = physical_block_of(end);
  // With `end` 100 bytes into its block, a length of 256 shrinks to 100. Outside any physical
  // block it becomes 0, and just the title and a line end are printed.
  length = block ? std::min<size_t>(length, end - block->pb_ulStart) : 0;
  VOS_DumpMemHex(end - length, length);
}

void dump_from(const char* title, const uint8_t* start, size_t length) {
  VOS_MemDumpOutput(title);
  const PhyMemBlock* block = physical_block_of(start);
  // Counts the bytes from `start` to the end of the block: 24 are left at offset 1000 of a block
  // of 1024.
  const size_t room = block ? block->pb_ulStart + block->pb_ulSize - start : 0;
  VOS_DumpMemHex(start, std::min(length, room));
}

// The difference is signed, so an `end` below `start` gives 0 and not a huge length. That happens
// when the damage lies inside the previous head, before its data. A distance of 1500 with a limit
// of 1024 gives 1024.
size_t bytes_between(const uint8_t* start, const uint8_t* end, ptrdiff_t most) {
  return std::clamp<ptrdiff_t>(end - start, 0, most);
}

}  // namespace

void VOS_MemDumpPrintf(const char* format, ...) {
  // A buffer on the stack lets this work without taking memory from the heap that is being
  // examined.
  std::array<char, 2048> text{};
  va_list arguments;
  va_start(arguments, format);
  VOS_vnsprintf(text.data(), text.size(), format, arguments);
  va_end(arguments);
  VOS_MemDumpOutput(text.data());
}

// The text is passed as an argument and not as the format, so percent signs found in dumped memory
// print as they are.
void VOS_MemDumpOutput(const char* text) { VOS_ConsolePrintf("%s", text); }

// The strings of a line may need the heap. If that fails, the dump stops there and the caller
// carries on.
void VOS_DumpMemHex(const uint8_t* start, size_t length) try {
  constexpr size_t kPerLine = 16;
  for (size_t line = 0; line < length; line += kPerLine) {
    std::string digits;
    std::string characters;
    // The last line may be short: 20 bytes give one line of 16 and one of 4.
    for (size_t i = line; i < std::min(length, line + kPerLine); ++i) {
      const uint8_t byte = read_any_byte(start + i);
      digits += format_text("%02X ", byte);
      characters += byte >= ' ' && byte <= '~' ? static_cast<char>(byte) : '.';
    }
    // Sixteen bytes at three characters make 48, so the padding keeps the character column aligned
    // on a short line.
    VOS_MemDumpPrintf("\r\n%016lX:  %-48s %s", address_of(start + line), digits.c_str(),
                      characters.c_str());
  }
  VOS_MemDumpOutput("\r\n");
} catch (const std::bad_alloc&) {
  // A free may dump, and destructors free.
}

void VOS_DumpTaskStack(uintptr_t frame) {
  if (frame == 0) return;
  // Outside a task there is no name to ask for, and the text below stands in for it.
  const char* name = VOS_GetCurrentTaskID() == kNoTask ? nullptr : VOS_GetCurrentTaskName();
  VOS_MemDumpPrintf("\r\nTask name : %s \r\n", name ? name : "INTR or OS task");
  VOS_MemDumpOutput("Func Callstack :\r\n");
  VOS_DumpMemHex(reinterpret_cast<const uint8_t*>(frame), 512);
}

void VOS_DumpSliceHead(SliceHead* slice) {
  if (slice == nullptr) return VOS_MemDumpOutput("\r\nCan't get any slice head infomation \r\n");
  const FreeWords& words = slice->free_words();
  // The file name is followed only while the guard word is intact, because in an overwritten head
  // the pointer could lead anywhere. The other fields are printed as plain values, so damaged ones
  // do no harm. The precision limits the name to 127 characters.
  VOS_MemDumpPrintf(
      "\r\n  Slice head start address : 0x%016lx\r\n"
      "  sh_ulSafe         : %u\r\n"
      "  sh_pPageGroupHead : 0x%016lx\r\n"
      "  sh_usRefCount     : %u\r\n"
      "  sh_usUsedLen      : %u\r\n"
      "  sh_ulInfo         : 0x%08x\r\n"
      "  sh_szFileName     : %.127s\r\n"
      "  sh_ulLineNo       : %u\r\n"
      "  sh_ulSecond       : %u\r\n"
      "  sh_usReserve      : 0x%04x\r\n"
      "  sh_ucSliceType    : %u\r\n"
      "  sh_ucType         : %u\r\n"
      "  sh_ulFreeSafe1    : 0x%08x\r\n"
      "  sh_pNextFree      : 0x%016lx\r\n"
      "  sh_pPreFree       : 0x%016lx\r\n"
      "  sh_ulFreeSafe2    : 0x%08x\r\n\r\n",
      address_of(slice), slice->sh_ulSafe.get(), address_of(slice->sh_pPageGroupHead),
      slice->sh_usRefCount, slice->sh_usUsedLen, slice->sh_ulInfo,
      file_or_nothing(slice->sh_ulSafe == kSliceGuard ? slice->sh_szFileName : nullptr),
      slice->sh_ulLineNo, slice->sh_ulSecond, slice->sh_usReserve, slice->sh_ucSliceType,
      static_cast<unsigned>(slice->sh_ucType), words.sh_ulFreeSafe1.get(),
      address_of(words.sh_pNextFree), address_of(words.sh_pPreFree), words.sh_ulFreeSafe2.get());
}

void VOS_DumpRawSliceHead(const RawSliceHead* slice) {
  if (slice == nullptr) {
    return VOS_MemDumpOutput("\r\nCan't get any raw slice head infomation \r\n");
  }
  // The task name is four characters packed in one word without a terminator, hence the %.4s
  // below.
  const auto owner = std::bit_cast<std::array<char, 4>>(slice->rs_chTaskName.get());
  // As with the other slice head, an intact guard word is the condition for following the file
  // name pointer.
  VOS_MemDumpPrintf(
      "\r\n  Raw Slice head start address : 0x%016lx\r\n"
      "  rs_ulReserve;     : 0x%08x\r\n"
      "  rs_chTaskName     : %.4s\r\n"
      "  rs_ulUsedLen      : %u\r\n"
      "  rs_ulInfo         : 0x%08x\r\n"
      "  rs_szFileName     : %.127s\r\n"
      "  rs_ulLineNo       : %u\r\n"
      "  rs_ulSecond       : %u\r\n"
      "  rs_ulLen          : %u\r\n"
      "  rs_pNextFree;     : 0x%016lx\r\n"
      "  rs_pNext          : 0x%016lx\r\n"
      "  rs_pAlignHead     : 0x%016lx\r\n"
      "  rs_usRefCount     : %u\r\n"
      "  rs_ucReserve      : 0x%02x\r\n"
      "  rs_ucType         : 0x%08x\r\n",
      address_of(slice), slice->rs_ulReserve.get(), owner.data(), slice->rs_ulUsedLen,
      slice->rs_ulInfo,
      file_or_nothing(slice->rs_ulReserve == kRawGuard ? slice->rs_szFileName : nullptr),
      slice->rs_ulLineNo, slice->rs_ulSecond, slice->rs_ulLen, address_of(slice->rs_pNextFree),
      address_of(slice->rs_pNext), address_of(slice->rs_pAlignHead), slice->rs_usRefCount,
      slice->rs_ucReserve, static_cast<unsigned>(slice->rs_ucType));
}

void VOS_SliceBorderDump(SliceHead* previous, const uint8_t* damage) {
  // A block that starts at or above the damage cannot have run over into it, so its head would
  // mislead.
  if (previous == nullptr || address_of(previous) >= address_of(damage)) {
    return VOS_MemDumpOutput(
        "\r\nSlice memory cross the border !!!but can't get any infomation:\r\n");
  }
  VOS_MemDumpOutput("\r\nSlice Memory cross the border!!!\r\n\r\nPrevious Slice Head Info :");
  VOS_DumpSliceHead(previous);
  // Shows the start of the previous body and, below, the 256 bytes just before the damage. In a
  // body of 3000 bytes the middle is left out; in one of 200 bytes the two dumps overlap.
  dump_from("\r\nPrevious Slice body content (Max 1024B):", previous->data(),
            bytes_between(previous->data(), damage, 1024));
  dump_before("\r\nCurrent Slice head prevous (256B) :", damage, 256);
  dump_from("\r\nCurrent Slice head content (256B) :", damage, 256);
}

void VOS_RawBorderDump(RawSliceHead* previous, const uint8_t* damage) {
  // The same condition as in VOS_SliceBorderDump, compared as numbers because the two pointers
  // need not belong to one object.
  if (previous == nullptr || address_of(previous) >= address_of(damage)) {
    return VOS_MemDumpOutput(
        "\r\nRaw Memory  cross the border !!!but can't get any infomation:\r\n");
  }
  VOS_MemDumpOutput("\r\nRaw Memory cross the border!!!\r\n\r\nPrevious Slice Head Info :");
  VOS_DumpRawSliceHead(previous);
  dump_from("\r\nPrevious Slice body content (Max 512B):", previous->data(),
            bytes_between(previous->data(), damage, 512));
  // For raw memory both the body and the stretch before the damage are limited to 512 bytes.
  dump_before("\r\nCurrent Slice head prevous (512B)  :", damage, 512);
  dump_from("\r\nCurrent Slice head content (256B):", damage, 256);
}

void dump_rewritten_slice(SliceHead& slice) {
  VOS_MemDumpOutput("\r\nSlice Memory is rewritten!!!:\r\n\r\nCurrent Slice head Info :");
  VOS_DumpSliceHead(&slice);
  // Repeats the head as raw bytes, since the decoded fields alone may not show what kind of data
  // was written over it.
  dump_from("\r\nCurrent Slice head content  :", start_of(&slice), sizeof(FreeAnchor));
  dump_before("\r\nCurrent Slice head prevous (256B) :", start_of(&slice), 256);
  dump_from("\r\nCurrent Slice body content (256B):", slice.data(), 256);
}

}  // namespace yrn
