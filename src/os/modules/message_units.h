// The pool of equal units in which messages live. A message takes a run of them. Each run starts
// with a guard word, and that of the next unit marks its end.

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "os/modules/messages.h"

namespace yrn {

enum class UnitStatus : uint32_t { kFree, kAllocated, kSent, kReceived, kBad, kContinuation };

struct MessageUnit {
  UnitStatus status = UnitStatus::kFree;
  uint64_t stamp = 0;         // the CPU tick of the allocation
  TaskId receiver = kNoTask;  // the last task that took the message off a queue
};

// The caller of these holds the global section.

// False without memory.
bool MSG_UnitsInit();
std::span<MessageUnit> MSG_GetUnitTable();
inline UnitStatus MSG_GetUnitStatus(uint32_t unit) { return MSG_GetUnitTable()[unit].status; }
inline uint64_t MSG_GetUnitStamp(uint32_t unit) { return MSG_GetUnitTable()[unit].stamp; }

uint64_t units_for_length(uint32_t data_length);

// The first unit of a run of `count`, with both guards written.
std::optional<uint32_t> MSG_AllocUnits(uint32_t count);
void MSG_FreeUnits(uint32_t first);

// Nothing for a pointer that is not to the header in a unit.
std::optional<uint32_t> MSG_UnitIndex(const VOS_MSG_HEAD_S* message);
VOS_MSG_HEAD_S& message_in_unit(uint32_t unit);

bool start_guard_intact(uint32_t first);
bool end_guard_intact(uint32_t first);

// These take the section themselves.

uint32_t MSG_GetFreeUnitNum();
uint32_t MSG_GetUsedPercent();

// 0, or kMsgNull for a pointer that is no message.
uint32_t MSG_ModifyMsgStatus(const VOS_MSG_HEAD_S* message, UnitStatus status);

// Prints a warning if more than the configured share of the units is in use.
void MSG_CheckOverload();

// Frees bad units and corrects the free count, provided that at least 100 units are free.
void MSG_CheckUnits();

// Frees up to `limit` messages whose guard is damaged, and lists their stamps. It looks at the
// whole pool or at the next window of it. 0, or kMsgBadRecycleRequest if no window is configured.
enum class RecycleScope { kNextWindow, kWholePool };
inline constexpr uint32_t kMsgBadRecycleRequest = 0x20001009;
uint32_t MSG_RecycleUnits(uint32_t limit, RecycleScope scope, std::vector<uint64_t>& stamps);

// Prints on the console. The argument is a PID, or an age in seconds.
enum class MessageReport { kUsage, kBadUnits, kFromSender, kToReceiver, kOlderThan };
void MSG_ShowMsgInfo(MessageReport kind, uint32_t argument = 0);

}  // namespace yrn
