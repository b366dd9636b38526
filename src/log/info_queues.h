// The INFO task's end of the three queues through which items reach it.

#pragma once

#include <cstdint>

#include "log/info_item.h"
#include "log/info_registry.h"

namespace yrn {

inline constexpr uint32_t kInfoEventTrap = 0x2;
inline constexpr uint32_t kInfoEventLog = 0x4;
inline constexpr uint32_t kInfoEventDebug = 0x8;
inline constexpr uint32_t kInfoEventFlush = 0x10;

// Creates "Trap", "Log" and "Dbx", and lets senders in.
bool open_info_queues();
// Turns senders away, and returns when those already inside have left.
void stop_info_senders();
// Frees what is still waiting.
void delete_info_queues();

uint32_t info_items_waiting(InfoKind kind);
// Empty when none is waiting.
InfoItem take_info_item(InfoKind kind);

void count_received_info();
void count_dropped_info();

// Whether a flush has been requested since this was last asked.
bool take_flush_request();

}  // namespace yrn
