// The interface message table: English texts and their Chinese twins, row for row. The first rows
// describe the types and their numbers; rows 49-51 double as the separator codes of a parsed
// name. Constant data; any thread may read it.

#pragma once

#include <cstdint>
#include <string_view>

namespace yrn {

inline constexpr uint32_t kIfMsgRows = 207;

// Rows that other code names.
inline constexpr uint32_t kIfMsgSubIfNumber = 39;
inline constexpr uint32_t kIfMsgSlotNumber = 40;
inline constexpr uint32_t kIfMsgAdaptorNumber = 41;
inline constexpr uint32_t kIfMsgEnd = 48;  // "<cr>"
inline constexpr uint32_t kIfSepChannel = 49;
inline constexpr uint32_t kIfSepSubIf = 50;
inline constexpr uint32_t kIfSepSlot = 51;
inline constexpr uint32_t kIfMsgWrongParameters = 129;
inline constexpr uint32_t kIfMsgNoSuchInterface = 131;
inline constexpr uint32_t kIfMsgNoSubIfUnderProtocol = 146;
inline constexpr uint32_t kIfMsgTimeslotRange = 159;
inline constexpr uint32_t kIfMsgDefaultDescription = 187;  // "%s": the interface's name

// The constant-ifindex texts: the settings display, the mode set, the switch that is off.
inline constexpr uint32_t kIfMsgConstSwitch = 42;
inline constexpr uint32_t kIfMsgConstSubMode = 43;
inline constexpr uint32_t kIfMsgConstNextSubMode = 44;
inline constexpr uint32_t kIfMsgConstMaxNumber = 45;
inline constexpr uint32_t kIfMsgConstModeSet = 46;
inline constexpr uint32_t kIfMsgConstNeedsSwitch = 47;

struct IfMessage {
  std::string_view english;
  std::string_view chinese;  // UTF-8 here; to_gbk makes what leaves the system
};

// An empty pair for a row of kIfMsgRows or above.
IfMessage IF_Message(uint32_t row);

}  // namespace yrn
