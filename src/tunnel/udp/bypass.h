// How a bypass session comes about: each side asks the other, through the gateway, for its LAN
// endpoint, probes that endpoint directly, and keeps probing while the path is in use. Runs in the
// CSWM task, and takes the global section.

#pragma once

#include "base/bytes.h"
#include "host/socket.h"

namespace yrn {

// After each poll pass: sends the requests and probes that are due.
void CMTM_API_ScanBypassSession();

// Each gives false for a packet that is not of its kind, and goes on its way.
bool CMTM_ProcGetDstRealIpPackage(ByteView packet);
bool CMTM_ProcBypassUdpDetectPackage(ByteView packet, HostEndpoint source);

}  // namespace yrn
