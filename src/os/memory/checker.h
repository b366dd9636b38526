// The memory checker: the switches of the scans in pool_scan.h, and the task MemC, which reports
// what they find. Nothing in the library turns it on.

#pragma once

#include <string>
#include <string_view>

#include "base/slot.h"
#include "os/task.h"

namespace yrn {

enum class CheckAction : uint32_t { kOn = 0, kOff = 1 };
enum class CheckTarget : uint32_t { kRam = 1, kSram = 2, kRaw = 3, kAll = 15 };

// The detail for RAM and SRAM is one of these, or a size class.
inline constexpr uint32_t kCheckHeadsOnly = 1;
inline constexpr uint32_t kCheckEveryClass = 2;

// The first check switched on starts the task and installs the task-switch hook, which scans after
// `task` (0: any task) has run; the last one switched off undoes both. 0, or 1 for a bad argument.
uint32_t VOS_MemCheckSet(CheckAction action, CheckTarget target, uint32_t detail = 0,
                         TaskId task = 0);

std::string VOS_MemCheckShowStatus();

// One pass of the task: reports the new records, and forgets those that were not found again.
void report_memory_damage();

// Every switch off and no record.
void reset_memory_checker();

// Where the reports go.
inline constinit Slot<void(std::string_view text)> memory_warning_slot;

}  // namespace yrn
