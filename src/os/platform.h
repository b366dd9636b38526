// Small services of the platform to the tunnel: sleeps, the working directory, window messages.

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/slot.h"

namespace yrn {

void VOS_Sleep(uint32_t seconds);
// Sleeps whole milliseconds, and at least one.
void VOS_USleep(uint32_t microseconds);

// Keeps the first 511 characters; null does nothing.
void VOS_SetWorkingDir(const char* path);
std::string VOS_GetWorkingDir();

std::optional<std::string> VOS_GetComputerName();

// What the statistics summary shows as the host's free memory, which is not measured.
constexpr uint32_t VOS_GetSysFreeMemKB() { return 0; }

// Posts a message whose parameters are the window itself and `word`: 0, or 1 and a log line.
uint32_t VOS_PostWindowMessage(uintptr_t window, uint32_t message, int32_t word);

// Delivers window messages, giving 0 or an error number. Linux has no windows, so it is empty and
// every post fails.
inline Slot<int32_t(uintptr_t window, uint32_t message, uintptr_t first, int32_t second)>
    window_message_sink;

// WriteErrLog and WriteLogEx, for the layers below the log.
inline Slot<void(const char*)> platform_error_log;
inline Slot<void(const char*)> platform_notice_log;

}  // namespace yrn
