// The trace of the OS layer. It goes nowhere, and is not even formatted, until someone fills the
// sink; the library never does, but a test or a debugging session can.

#pragma once

#include <cstdint>
#include <string_view>

#include "base/slot.h"

namespace yrn {

Slot<void(std::string_view text)>& debug_log_sink();

// Texts are cut at 2047 characters. A null format is ignored.
[[gnu::format(printf, 1, 2)]] void VOS_DebugLog_X(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void OSAL_Printf(const char* format, ...);

// Formats in the dialect of VOS_sprintf. A format of more than 800 characters, or one that gives
// no text, is recorded as an error and replaced by a notice. Gives 0.
uint32_t ZEP_Log_printf(const char* format, ...);

}  // namespace yrn
