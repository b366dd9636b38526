// Ping: four echo requests through the stack. Runs in the DIAG task.

#pragma once

#include <cstdint>

#include "diagnostics/report.h"

namespace yrn {

// The address is in host order; `size` counts the data bytes and is at least YRN_PING_MIN_SIZE.
void Diagnose_Ping(uint32_t address, uint32_t size, const DiagnoseReport& report);

}  // namespace yrn
