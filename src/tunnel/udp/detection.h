// Proves that the UDP channel gets through, with a packet from the tunnel's address to itself that
// the gateway sends back. The CMTM task does so at login; the CSWM task does it again after a
// resume or on a new socket, and takes all the answers. The state is guarded by the tunnel lock.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "tunnel/manager/tunnel_lock.h"

namespace yrn {

// Looks at the addresses and ports only. Any thread.
bool CMTM_JudgeUdpDetectPackage(ByteView packet);

// Whether detect packets take the UDP channel even in TLS mode. Any thread.
bool udp_redetection_marked();

// Opens the UDP connection and sends up to six packets. Gives 0 once one is answered, and 1 after 7
// seconds or when the tunnel is ending. The lock is given up while it waits.
uint32_t CMTM_UdpDetect(TunnelLock& lock);

// False for a packet that is not an answer, and goes on its way.
bool CMTM_ProcUdpDetectResponsePackage(ByteView packet);

// Start a resume detection: after the TLS connection was resumed, and on a change of UDP socket.
void redetect_udp(const TunnelLock& lock);
void CMTM_API_SetUdpDetectStatus();

// After each poll pass: sends a packet a second while a resume detection is unanswered, and takes
// the tunnel to TLS mode after thirteen.
void CMTM_API_UdpResumeDetect();

// Stops a detection that is under way.
void CMTM_ResetUdpDetect(const TunnelLock& lock);

// The same, and leaves nothing for the next tunnel.
void forget_udp_detection(const TunnelLock& lock);

}  // namespace yrn
