// The statistics summary: one log line with every counter.

#pragma once

#include <cstdint>

namespace yrn {

inline constexpr uint32_t kSummaryPeriodMs = 20000;

// The callback of the summary timer, in the SOCK task. Does nothing while statistics are off.
void Diagnose_ShowStatisticCallBack();

}  // namespace yrn
