// The manager's half of a resume: the link makes the TLS connection anew and asks the gateway for
// the old session. Runs in the CSWM task.

#pragma once

#include "tunnel/manager/tunnel_lock.h"

namespace yrn {

// The TLS connection broke: the tunnel is connecting. Ignored once the tunnel is ending.
void begin_resume();

// Brings the tunnel back online, or ends it when the gateway refuses or names another address.
void CMTM_ProcTunnelResumeResponseMsg(TunnelLock lock, const TunnelMsgHdr& header, TlvReader tlvs);

}  // namespace yrn
