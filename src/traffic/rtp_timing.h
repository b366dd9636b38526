// Measures how long a voice packet takes through the library, by following one RTP packet at a time
// in each direction. Any thread may call. Each call tests the statistics switch itself, and gives 0
// when it moved the measurement on, else 1. Ports are in host order.

#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace yrn {

// Inbound: a datagram arrives on the UDP channel; its IP packet enters the stack; the CSWM task is
// done with the datagram; yrn_recvfrom returns a payload.
uint32_t Diagnose_API_RecordInitRecvTimeOfPacket();
uint32_t Diagnose_API_RecordSeqOfRecvRtp(ByteView ip_packet);
uint32_t Diagnose_API_ResumeInitStateForRecvRtp();
uint32_t Diagnose_API_RecordEndTimeOfRecvRTP(ByteView payload, uint16_t source_port);

// Outbound: yrn_sendto is called; an IP packet leaves the stack; it is queued on the UDP channel,
// or else dropped.
uint32_t Diagnose_API_RecordInitSendTimeOfRTP(ByteView payload, uint16_t destination_port);
uint32_t Diagnose_API_CheckSeqOfSendRtp(ByteView ip_packet);
uint32_t Diagnose_API_RecordEndSendTimeofRTP();
uint32_t Diagnose_API_ResumeInitStateForSendRtp();

// Abandons both measurements.
void reset_rtp_timing();

// Signalling travels beside the voice packets and is not timed.
bool Diagnose_IsSipPort(uint16_t port);

}  // namespace yrn
