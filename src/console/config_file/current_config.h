// The current configuration: the texts of every visible section, type by type and in each type's
// order, separated by "\r\n#" and ended by "\r\n#\r\nreturn". It runs in the task that asks for
// it, yields now and then, and steps over a section that another task deletes meanwhile.

#pragma once

#include <cstdint>
#include <string_view>

namespace yrn {

inline constexpr uint32_t kCfgTextLimit = 0x80000;  // the whole text, NUL included
inline constexpr uint32_t kCfgTextTooLong = 11;     // it would reach kCfgTextLimit
inline constexpr uint32_t kCfgTextFull = 12;        // it would reach the caller's maximum
inline constexpr uint32_t kCfgWalkFailed = 1;
inline constexpr uint32_t kCfgLengthUnknown = 0xFFFFFFFF;

inline constexpr std::string_view kSectionSeparator = "\r\n#";
inline constexpr std::string_view kConfigEnd = "\r\n#\r\nreturn";

// A NUL-terminated text in a caller's buffer of `maximum` bytes, with its length kept.
struct CfmText {
  char* data;
  uint32_t length;
  uint32_t maximum;
};

// Appends the text: 0 (also for null); 12 when the length would reach the maximum, 11 when it
// would reach 0x80000. Nothing is appended then.
uint32_t CFM_AppendText(CfmText& buffer, const char* text);

// Appends the whole current configuration: 0, 11, 12 or 1 when the walk fails.
uint32_t CFM_BuildCfgText(CfmText& buffer);

// The most that CFM_BuildCfgText would append, or kCfgLengthUnknown.
uint32_t CFM_CalcCfgLen();

// Whether a section type has configuration to show: 0 when it has, 1 when not, or the error of a
// build-run function.
uint32_t CFM_IsCfgTypeEmpty(uint32_t index);

inline constexpr int32_t kNoCfgType = -1;
// A section type for "display current-configuration configuration WORD". By prefix: the one type
// with configuration named exactly so, else the one that the word begins; exactly: the first of
// that name. Case-blind; kNoCfgType when none is chosen.
int32_t CFM_FindCfgType(std::string_view word, bool by_prefix);
// 1 when the word chooses no type, else 0.
uint32_t CFM_CheckCfgType(std::string_view word);

}  // namespace yrn
