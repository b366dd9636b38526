// Traceroute: UDP probes with a growing time to live, and the ICMP reports that they earn. Runs in
// the DIAG task.

#pragma once

#include <cstdint>

#include "diagnostics/report.h"

namespace yrn {

// The address is in host order.
void Diagnose_Traceroute(uint32_t address, const DiagnoseReport& report);

}  // namespace yrn
