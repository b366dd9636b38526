// The INFO task, the information center's worker: it turns items into text and writes the log
// files. It is the first service task to start, and its exit function is the first to run.

#pragma once

#include <cstdint>
#include <string_view>

#include "base/slot.h"
#include "log/info_item.h"
#include "os/kernel/time.h"

namespace yrn {

void IC_TaskEntry();
// Writes the log items still waiting, and releases queues, buffers and the log buffer's semaphore.
void IC_TaskExit();

// The task's steps.

// Sets up every part of the information center: 0, or 1 when the log buffer's semaphore, the
// channels or the queues cannot be had.
uint32_t IC_Init();
// 0 when the item's text was collected or the center is switched off, 1 when it has no description.
uint32_t IC_ProcessInfo(InfoItem item);
// Processes the waiting log items and writes both files.
void IC_FlushFileBuffers();

// While switched off, the center discards every item. IC_Init switches it on.
void set_info_center_enabled(bool enabled);
bool info_center_enabled();

// Registers the information center's handler with the configuration plane: 0, or 1. Filled by
// the start-up, which knows the plane.
inline Slot<uint32_t()> info_center_plane_registration;
inline Slot<void()> info_center_plane_release;

// The console terminal, which is told of items from unknown modules. The library starts none.
inline Slot<void(const char* text)> console_line;

// When the information center started, and the text that announces it.
struct RestartInfo {
  VOS_TM_DATE_S date{};
  VOS_TM_TIME_S time{};
  uint64_t milliseconds = 0;  // of VOS_Tm_MsecSinceStart
  std::string_view text;
};
void IC_MakeRestartInfo();
const RestartInfo& restart_info();

}  // namespace yrn
