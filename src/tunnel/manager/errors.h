// The tunnel's error codes: which the gateway's results become, and how each reads in the log.

#pragma once

#include <cstdint>

#include "base/call_site.h"
#include "tunnel/manager/context.h"

namespace yrn {

int32_t CMTM_AdaptErrCode(MmtpResult result);

// The code as a status callback receives it.
int32_t CMTM_AdaptCallbackErrCode(int32_t error);

void CMTM_WriteTunnelStatusLog(TunnelStatus status, int32_t error,
                               CallSite where = CallSite::here());

}  // namespace yrn
