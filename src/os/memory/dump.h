// What the pool prints on the console when it finds damage.

#pragma once

#include "os/memory/layout.h"

namespace yrn {

// The text is cut at 2047 characters.
[[gnu::format(printf, 1, 2)]] void VOS_MemDumpPrintf(const char* format, ...);
void VOS_MemDumpOutput(const char* text);

// Lines of 16 bytes, in hexadecimal and as characters.
void VOS_DumpMemHex(const uint8_t* start, size_t length);

// The calling task's name and the 512 bytes of its stack from `frame` up. Not under the pool lock.
void VOS_DumpTaskStack(uintptr_t frame);

// The rest expect the pool lock, and read nothing outside the physical block.

void VOS_DumpSliceHead(SliceHead* slice);
void VOS_DumpRawSliceHead(const RawSliceHead* slice);

// `previous` is the block that probably ran over into the head at `damage`.
void VOS_SliceBorderDump(SliceHead* previous, const uint8_t* damage);
void VOS_RawBorderDump(RawSliceHead* previous, const uint8_t* damage);

void dump_rewritten_slice(SliceHead& slice);

}  // namespace yrn
