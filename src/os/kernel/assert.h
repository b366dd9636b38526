// The router-style diagnostics. Both end in the debug log, which shows nothing.

#pragma once

#include "base/call_site.h"
#include "os/debug_log.h"

namespace yrn {

// Reports a condition that does not hold, with the calling task's name, and gives the condition.
// It never stops the program and records no error.
bool VOS_Assert_X(bool condition, CallSite where = CallSite::here());

// Formats, bounded, in the dialect of VOS_sprintf. An overlong format or an empty result is
// recorded as an error.
template <typename... Args>
void VOS_OutPrintf(const char* format, Args... arguments) {
  ZEP_Log_printf(format, arguments...);
}

}  // namespace yrn
