// The constant interface type table: the sixteen known types with their attributes, number
// ranges and help rows, and the slot layout of the names that have slot levels. Constant data;
// any thread may read it.

#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace yrn {

// Attribute bits of a type row.
inline constexpr uint32_t kIfTypeLogical = 0x2;  // no slot level in its names
inline constexpr uint32_t kIfTypeHasSubIf = 0x4;
inline constexpr uint32_t kIfTypeVirtual = 0x8;  // made by configuration, not found on a board
inline constexpr uint32_t kIfTypeController = 0x20;
inline constexpr uint32_t kIfTypeInterface = 0x40;

struct IfNumberRange {
  uint32_t min;
  uint32_t max;
  uint32_t size;
};

struct IF_TYPE_INFO_S {
  std::array<char, 32> szFullName;
  std::array<char, 32> szShortName;
  uint32_t ulTypeCode;  // indexes the selection flags; not unique
  uint32_t ulAttribute;
  IfNumberRange stIfNumber;
  IfNumberRange stSubIfNumber;
  IfNumberRange stChanNumber;
  uint32_t ulTypeText;  // rows of the interface message table
  uint32_t ulNumberText;
  uint32_t ulChanText;
};

struct IF_SLOT_LAYOUT_S {
  std::span<const IF_SLOT_LAYOUT_S> children;  // indexed by slot number; empty below the last
  uint32_t ulSize;
  uint32_t ulHelpRow;
};

struct IF_TYPE_TABLE_S {
  uint32_t ulMaxSlotLevel;
  const IF_SLOT_LAYOUT_S* pstSlotLayout;
  uint32_t ulTypeNum;
  uint32_t ulRootSize;
  std::span<const IF_TYPE_INFO_S> pstTypeInfo;
};

// Row indexes of the table.
enum class IfTypeRow : uint32_t {
  kAsync = 0,
  kAtm,
  kBri,
  kConsole,
  kE1,
  kEthernet,
  kGroupE,
  kInLoopBack,
  kSerial,
  kPos,
  kVirtualTemplate,
  kVirtualEthernet,
  kGigabitEthernet,
  kAux,
  kNull,
  kLoopBack,
};
inline constexpr uint32_t kIfTypeRows = 16;

// Bound at compile time, so a name parses from the first moment on.
const IF_TYPE_TABLE_S& if_type_table();
const IF_TYPE_INFO_S& if_type_row(IfTypeRow row);

}  // namespace yrn
