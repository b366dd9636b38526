// The operator's views of the pool that come as a text. Nothing in the library calls them. Any
// thread may.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace yrn {

enum class UsageMode : uint32_t {
  kSummary = 1,
  kOneSize = 2,  // lists up to 11 used slices of a size, from a start index on
  kOneOwner = 5,
};

// `subject` is the size, or a filter for info_matches. Empty for an unknown mode.
std::string VOS_SliceUsageReport(UsageMode mode, uint32_t subject = 0, uint32_t start_index = 0);

// The same with the raw slices. The arguments are size and start index, or module id and sub id.
std::string VOS_ShowMemUsage(UsageMode mode, uint32_t first = 0, uint32_t second = 0);

// Appends the largest blocks that can be had now, if the text then stays below 1100 characters.
void VOS_LargestAvailReport(std::string& text);

std::string VOS_MemUtilizationReport();

// Raw slices, used or free. Rows are left out so that the text fits a buffer of `size`.
std::string VOS_ShowRawMemByModule(size_t size);
std::string VOS_ShowRawMemOfModule(uint32_t module, size_t size);

// The per cent of the pool that page groups and raw slices have taken.
uint32_t VOS_MemUsedRatio();

// Found by trying; 0 when not even 1025 bytes can be had.
uint32_t VOS_GetLargestRawBlock();

}  // namespace yrn
