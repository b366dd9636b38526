// Which interface types a command parameter accepts: those whose attribute bits meet the mode, and
// those whose type code is selected one by one. Plain records, for any thread.

#pragma once

#include <array>
#include <cstdint>

namespace yrn {

inline constexpr uint32_t kIfTypeCodes = 64;

struct IF_SELECT_TYPE_S {
  uint32_t ulMode = 0;
  std::array<uint8_t, kIfTypeCodes> aucSelected{};
};

// Each gives 0, or 1 for a null record. The first two select nothing.
uint32_t IF_InitSelectType(IF_SELECT_TYPE_S* selection);
uint32_t IF_ResetSelectType(IF_SELECT_TYPE_S* selection);
// 1 also for a code of kIfTypeCodes or more.
uint32_t IF_SelectType(IF_SELECT_TYPE_S* selection, uint32_t type_code);
// 1 also for a zero mask, which keeps the mode.
uint32_t IF_SetSelectMode(IF_SELECT_TYPE_S* selection, uint32_t mask);
uint32_t IF_CopySelectType(IF_SELECT_TYPE_S* to, const IF_SELECT_TYPE_S* from);

}  // namespace yrn
