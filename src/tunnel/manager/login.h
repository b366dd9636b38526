// From an accepted creation to the online report. The CMTM task connects and sends the register
// request, the CSWM task takes the answer, and in UDP mode the CMTM task then tries the channel.
// Every failure ends in an offline report. Results are 0 or 1.

#pragma once

#include <cstdint>

#include "tunnel/manager/tunnel_lock.h"

namespace yrn {

// Blocks until the register request is queued.
uint32_t run_login(LoginId login);

void CMTM_ProcTunnelRegisterResponseMsg(TunnelLock lock, const TunnelMsgHdr& header,
                                        TlvReader tlvs);

// Blocks for up to 7 seconds, and falls back to TLS when UDP does not get through.
uint32_t run_login_detection(LoginId login);

}  // namespace yrn
