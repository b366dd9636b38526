// The RTP flows that the gateway has announced for compression, in either direction. The CSWM task
// adds them, any sender looks them up, and the SOCK task ages them. Lookups give copies, so a flow
// may go at any time.

#pragma once

#include <cstdint>
#include <optional>

#include "tunnel/manager/tunnel_lock.h"
#include "tunnel/udp/rtp_header.h"

namespace yrn {

// How long a flow outlives its last packet.
void set_rc_session_lifetimes(uint32_t compression_seconds, uint32_t decompression_seconds);

// For a packet to be sent. A hit renews the flow.
std::optional<RtpFlow> CMTM_FindRcSessionByFlow(const RtpFlowKey& key);

// For a packet received. A hit renews the flow; an unknown ID is reported to the gateway, and then
// not again for 5 to 10 seconds.
std::optional<RtpFlow> CMTM_ProcDecompressionId(uint32_t id);

// The gateway's announcements: a flow that this side is to compress, and one that it will compress.
void CMTM_ProcSynCompressionIDMsg(TunnelLock lock, TlvReader tlvs);
void CMTM_ProcSynDecompressionIDMsg(TunnelLock lock, TlvReader tlvs);

// The gateway does not know an ID: that flow goes uncompressed from now on.
void CMTM_ProcDecompressionErrMsg(TlvReader tlvs);

void CMTM_ClearRcSessions();

}  // namespace yrn
