// The platform's sscanf. Integers are stored in 32 bits (16 with 'h'), also with 'l'; floating and
// unknown conversions are ignored and take no argument.

#pragma once

#include <bitset>
#include <cstdarg>
#include <cstdint>

namespace yrn {

// Give the number of items assigned, or -1 when the input ends before the first conversion.
// VOS_sscanf also gives -1 for a null input or format.
int32_t VOS_sscanf(const char* input, const char* format, ...);
int32_t VOS_MiniVsscanf(const char* input, const char* format, va_list arguments);

using ScanSet = std::bitset<256>;

// Reads the members of a scan set from just behind its '[', and gives the format behind its ']'.
const char* VOS_MiniScanSet(ScanSet& members, const char* format);

}  // namespace yrn
