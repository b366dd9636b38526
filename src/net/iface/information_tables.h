// The interface layer's two tables of information descriptions and their registration. Constant
// data; the registration runs in the starter's task.

#pragma once

#include <cstdint>
#include <span>

#include "log/info_registry.h"

namespace yrn {

inline constexpr size_t kIfLogItems = 82;
inline constexpr size_t kIfTrapItems = 45;

std::span<const InfoDesc> IF_LogInfoTable();
std::span<const InfoDesc> IF_TrapInfoTable();

// Registers the log table, then the trap table: 0, or 1 after telling the console which failed
// (the trap table is not tried when the log table fails).
uint32_t IF_IcReg();

// The console's texts of a failed registration, English and Chinese.
struct IfRegFailText {
  const char* english;
  const char* chinese;
};
IfRegFailText IF_IcRegFailText(bool traps);

}  // namespace yrn
